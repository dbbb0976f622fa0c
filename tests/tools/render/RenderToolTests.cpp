// Runs the built render tool on the built VST3 as a user does and reads back what
// it wrote: the output file against the whole file rendered in memory through
// the same plug-in (how the tool rendered before it streamed) and against the
// input's timing, its report, its parameter list, its progress and its errors.
#include "ParameterIds.h"
#include "ParameterUnits.h"
#include "TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace
{
struct Run
{
    int status = -1;
    juce::String out, err;
};

// The tool with `arguments` (already quoted for the shell); stdout and stderr
// go to files, so that stderr is not a terminal, unless `onTerminal` runs it
// under script(1), which gives it one.
Run runTool(const juce::String& arguments, bool onTerminal = false)
{
    // Random names: test processes run side by side, and a name that is free when
    // one looks may be taken by another before it writes.
    const juce::TemporaryFile outTemp(".txt");
    const juce::TemporaryFile errTemp(".txt");
    const auto& outFile = outTemp.getFile();
    const auto& errFile = errTemp.getFile();
    const juce::String tool = juce::String("\"") + VELMORA_RENDER_TOOL + "\" " + arguments;
    const juce::String command = onTerminal ? "script -qec " + tool.quoted('\'') +
                                                  " /dev/null > \"" + outFile.getFullPathName() +
                                                  "\" 2> \"" + errFile.getFullPathName() + "\""
                                            : tool + " > \"" + outFile.getFullPathName() +
                                                  "\" 2> \"" + errFile.getFullPathName() + "\"";
    Run run;
    const int raw = std::system(command.toRawUTF8());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = outFile.loadFileAsString();
    run.err = errFile.loadFileAsString();
    return run;
}

juce::String quoted(const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

juce::AudioBuffer<float> readWav(const juce::File& file, double* sampleRate = nullptr)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer(static_cast<int>(reader->numChannels),
                                    static_cast<int>(reader->lengthInSamples));
    reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, true);
    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;
    return buffer;
}

void writeWav(const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
              int bits)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(buffer.getNumChannels()), bits, {}, 0));
    ASSERT_NE(writer, nullptr);
    static_cast<void>(stream.release());
    ASSERT_TRUE(writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples()));
}

// The whole input in one buffer through the plug-in, the latency's worth of
// silence after it and as much dropped from the start: the render as the tool
// did it before it streamed, kept here as the reference.
juce::AudioBuffer<float> renderInMemory(juce::AudioBuffer<float> input, double sampleRate,
                                        int blockSize,
                                        const std::vector<std::pair<int, juce::String>>& settings)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat(new juce::VST3PluginFormat());
    juce::OwnedArray<juce::PluginDescription> found;
    formats.getFormat(0)->findAllTypesForFile(found, VELMORA_VST3_BUNDLE);
    juce::String error;
    auto plugin = formats.createPluginInstance(*found.getFirst(), sampleRate, blockSize, error);
    if (input.getNumChannels() == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add(juce::AudioChannelSet::mono());
        mono.outputBuses.add(juce::AudioChannelSet::mono());
        static_cast<void>(plugin->setBusesLayout(mono));
    }
    for (const auto& [index, text] : settings)
    {
        auto* parameter = plugin->getParameters()[index];
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(parameter->getValueForText(text));
        parameter->endChangeGesture();
    }

    const int length = input.getNumSamples();
    juce::AudioBuffer<float> output(plugin->getTotalNumOutputChannels(), length);
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        output.copyFrom(ch, 0, input, std::min(ch, input.getNumChannels() - 1), 0, length);

    plugin->setRateAndBufferSizeDetails(sampleRate, blockSize);
    plugin->prepareToPlay(sampleRate, blockSize);
    juce::MidiBuffer midi;
    auto process = [&](int start, int count)
    {
        for (int offset = start; offset < start + count; offset += blockSize)
        {
            juce::AudioBuffer<float> block(output.getArrayOfWritePointers(),
                                           output.getNumChannels(), offset,
                                           std::min(blockSize, start + count - offset));
            plugin->processBlock(block, midi);
        }
    };
    process(0, length);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    const int latency = std::max(0, plugin->getLatencySamples());
    output.setSize(output.getNumChannels(), length + latency, true, true);
    process(length, latency);
    plugin->releaseResources();

    juce::AudioBuffer<float> compensated(output.getNumChannels(), length);
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        compensated.copyFrom(ch, 0, output, ch, latency, length);
    return compensated;
}

int indexOf(const char* id)
{
    for (size_t i = 0; i < ParameterIds::all.size(); ++i)
        if (juce::String(id) == ParameterIds::all[i])
            return static_cast<int>(i);
    return -1;
}

class RenderTool : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp, not a name that is merely free now: other test processes make
        // their folders at the same moment.
        auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                           .getChildFile("render-tool-test-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = juce::File(pattern);
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::String plugin() const
    {
        return juce::String("--plugin \"") + VELMORA_VST3_BUNDLE + "\" ";
    }

    juce::File folder;
};

struct StreamCase
{
    const char* what;
    int channels;
    double sampleRate;
    int frames;
    int blockSize;
    std::vector<std::pair<const char*, const char*>> settings;
};
} // namespace

// The streamed file holds, sample for sample, what the whole-file render makes:
// the same blocks reach the plug-in, the latency is dropped at the start and
// made up at the end, a block at a time.
TEST_F(RenderTool, StreamedOutputIsTheInMemoryRenderSampleForSample)
{
    const StreamCase cases[] = {
        {"stereo, default settings", 2, 48000.0, 48000, 512, {}},
        {"stereo at 8x, a last block shorter than the latency",
         2,
         48000.0,
         3 * 512 + 3,
         512,
         {{"os", "8x"}, {"knob6", "18"}, {"drive power", "On"}}},
        {"mono at 4x, odd blocks",
         1,
         44100.0,
         20011,
         37,
         {{"os", "4x"}, {"knob6", "24"}, {"comp power", "On"}}},
        {"stereo at 2x, blocks of one frame", 2, 96000.0, 2000, 1, {{"os", "2x"}}},
        {"stereo at 8x, blocks larger than the file",
         2,
         48000.0,
         300,
         4096,
         {{"os", "8x"}, {"filter power", "On"}, {"knob2", "3"}, {"knob7", "30"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto input = test::drumSignal(c.channels, c.frames, c.sampleRate);
        const auto inFile = folder.getChildFile("in.wav");
        writeWav(inFile, input, c.sampleRate, 32);
        const auto outFile = folder.getChildFile("out.wav");

        juce::String arguments = plugin() + "--in " + quoted(inFile) + " --out " + quoted(outFile) +
                                 " --block " + juce::String(c.blockSize);
        std::vector<std::pair<int, juce::String>> settings;
        for (const auto& [id, text] : c.settings)
        {
            arguments << " --set \"" << id << "=" << text << "\"";
            settings.emplace_back(indexOf(id), text);
        }
        const auto run = runTool(arguments);
        ASSERT_EQ(run.status, 0) << run.out << run.err;

        const auto expected = renderInMemory(readWav(inFile), c.sampleRate, c.blockSize, settings);
        double writtenRate = 0.0;
        const auto written = readWav(outFile, &writtenRate);
        EXPECT_EQ(writtenRate, c.sampleRate);
        ASSERT_EQ(written.getNumChannels(), c.channels);
        ASSERT_EQ(written.getNumSamples(), c.frames);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.frames; ++i)
                ASSERT_EQ(written.getSample(ch, i), expected.getSample(ch, i))
                    << "channel " << ch << ", frame " << i;
    }
}

// The report shows the channels the file has: one column each for peak and RMS
// of a mono file, left and right of a stereo one.
TEST_F(RenderTool, ReportsTheLevelsOfTheChannelsTheFileHas)
{
    for (const int channels : {1, 2})
    {
        SCOPED_TRACE(channels);
        juce::AudioBuffer<float> input(channels, 4800);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                input.setSample(ch, i, (ch == 0 ? 0.5f : 0.25f) * (i % 2 == 0 ? 1.0f : -1.0f));
        const auto inFile = folder.getChildFile("levels.wav");
        writeWav(inFile, input, 48000.0, 32);

        const auto run = runTool(plugin() + "--in " + quoted(inFile) + " --out " +
                                 quoted(folder.getChildFile("levels-out.wav")));
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        juce::String header, in;
        for (const auto& line : juce::StringArray::fromLines(run.out))
        {
            if (line.trimStart().startsWith("levels"))
                header = line;
            if (line.trimStart().startsWith("in "))
                in = line;
        }
        auto columns = [](const juce::String& line)
        {
            juce::StringArray words;
            words.addTokens(line, " ", "");
            words.removeEmptyStrings();
            return words;
        };
        const auto inColumns = columns(in);
        const auto headerColumns = columns(header.fromFirstOccurrenceOf(")", false, false));
        if (channels == 1)
        {
            EXPECT_EQ(inColumns, juce::StringArray({"in", "-6.0", "-6.0"})) << run.out;
            EXPECT_EQ(headerColumns, juce::StringArray({"peak", "RMS"})) << run.out;
            EXPECT_TRUE(run.out.contains("1 channel(s)")) << run.out;
        }
        else
        {
            EXPECT_EQ(inColumns, juce::StringArray({"in", "-6.0", "-12.0", "-6.0", "-12.0"}))
                << run.out;
            EXPECT_EQ(headerColumns,
                      juce::StringArray({"peak", "L", "peak", "R", "RMS", "L", "RMS", "R"}))
                << run.out;
        }
    }
}

// --list names every parameter by the ID that --set takes (quoted where it has
// a blank), with its name, range or choices, default and unit, and renders
// nothing.
TEST_F(RenderTool, ListsEveryParameterWithRangeDefaultAndUnit)
{
    const auto outFile = folder.getChildFile("not-written.wav");
    const auto run = runTool(plugin() + "--list --out " + quoted(outFile));
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_FALSE(outFile.exists());

    struct Row
    {
        const char* id;
        const char* name;
        const char* values;
        const char* defaultValue;
    };
    const Row rows[] = {
        {"knob2", "Sidechain Gain", "0.00 to 4.00", "1.50"},
        {"knob3", "Sidechain Freq", "20 to 200", "60"},
        {"knob4", "Sidechain Q", "0.000 to 1.000", "0.000"},
        {"knob5", "Locut Freq", "20.0 to 100.0", "20.0"},
        {"knob6", "Threshold", "0.000 to 30.000", "0.000"},
        {"knob7", "wet/dry", "0.0000 to 100.0000", "0.0000"},
        {"knob8", "Knob8", "0.0000 to 100.0000", "100.0000"},
        {"knob9", "Input Gain", "-48.0 to 24.0", "0.0"},
        {"knob10", "Output Gain", "-48.0 to 24.0", "0.0"},
        {"\"filter power\"", "Sidechain  on/off", "Off, On", "Off"},
        {"\"drive power\"", "AutoGain on/off", "Off, On", "Off"},
        {"\"comp power\"", "CompLimit Switch", "Off, On", "Off"},
        {"os", "OverSampling", "1x, 2x, 4x, 8x", "1x"},
    };
    ASSERT_EQ(std::size(rows), ParameterIds::all.size());
    const auto lines = juce::StringArray::fromLines(run.out);
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE(row.id);
        juce::String line;
        for (const auto& candidate : lines)
            if (candidate.trim().startsWith(juce::String(row.id) + " "))
                line = candidate;
        ASSERT_TRUE(line.isNotEmpty()) << run.out;
        // The columns in order, each followed by at least two blanks.
        juce::String rest =
            line.trim().fromFirstOccurrenceOf(juce::String(row.id) + "  ", false, false);
        for (const char* cell : {row.name, row.values, row.defaultValue})
        {
            rest = rest.trimStart();
            ASSERT_TRUE(rest.startsWith(juce::String(cell) + "  ") || rest == juce::String(cell))
                << "expected \"" << cell << "\" in: " << line;
            rest = rest.substring(juce::String(cell).length());
        }
        EXPECT_EQ(rest.trim(), juce::String(ParameterUnits::of(ParameterIds::all[i]))) << line;
    }
    // The units a user looks for, as the window shows them.
    for (const auto& [id, unit] : {std::pair{"knob3", "Hz"},
                                   {"knob5", "Hz"},
                                   {"knob6", "dB"},
                                   {"knob7", "%"},
                                   {"knob9", "dB"},
                                   {"knob10", "dB"}})
        EXPECT_STREQ(ParameterUnits::of(id), unit) << id;
}

// Progress goes to a terminal only; a log or a pipe gets the report alone.
TEST_F(RenderTool, ShowsProgressOnATerminalOnly)
{
    const auto outFile = folder.getChildFile("progress.wav");
    const auto arguments = plugin() + "--seconds 2 --out " + quoted(outFile);

    const auto quiet = runTool(arguments);
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    EXPECT_FALSE(quiet.out.contains("rendering"));

    const auto shown = runTool(arguments, true);
    ASSERT_EQ(shown.status, 0) << shown.out << shown.err;
    EXPECT_TRUE(shown.out.contains("rendering") && shown.out.contains("100% (2.0 of 2.0 s)"))
        << shown.out;
    EXPECT_TRUE(shown.out.contains("Velmora offline render")) << shown.out;
}

// Bad command lines, missing or unreadable files and places that cannot take
// the output end with a message that names the problem and a status that is
// not 0, and leave no output behind.
TEST_F(RenderTool, ExplainsBadOptionsAndFilesAndExitsWithAnError)
{
    const auto notAudio = folder.getChildFile("notes.txt");
    ASSERT_TRUE(notAudio.replaceWithText("not audio"));
    const auto outFile = folder.getChildFile("out.wav");
    const auto out = " --out " + quoted(outFile);
    const auto pipe = folder.getChildFile("pipe.wav");
    ASSERT_EQ(mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        juce::String arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {plugin() + "--frobnicate 1" + out, 2, "unknown option --frobnicate"},
        {plugin() + "--block 0" + out, 2, "--block needs a size from 1 to 65536"},
        {plugin() + "--seconds 601" + out, 2, "--seconds needs a length from above 0 to 600"},
        {plugin() + "--set knob6" + out, 2, "--set needs <parameter ID>=<value>"},
        {plugin() + out + " --in", 2, "missing value after --in"},
        {plugin() + "--set knob1=3" + out, 1, "no parameter \"knob1\""},
        {plugin() + "--set os=3x" + out, 1, "os takes one of 1x, 2x, 4x, 8x, not \"3x\""},
        {plugin() + "--set knob6=loud" + out, 1, "knob6 takes a number, not \"loud\""},
        {plugin() + "--in " + quoted(notAudio) + out, 1, "as audio"},
        {plugin() + "--in " + quoted(folder.getChildFile("missing.wav")) + out, 1, "as audio"},
        {"--plugin " + quoted(folder.getChildFile("none.vst3")) + out, 1,
         "no VST3 plug-in found at"},
        {plugin() + "--seconds 1 --out " + quoted(folder), 1, "it is a folder"},
        {plugin() + "--seconds 1 --out " + quoted(notAudio.getChildFile("x.wav")), 1,
         "cannot write"},
        // Not a regular file (as a device would be): a tool that deleted it to
        // write its own would, run by root on /dev/null, break the machine.
        {plugin() + "--seconds 1 --out " + quoted(pipe), 1, "it is not a regular file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        const auto run = runTool(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_TRUE(run.err.contains(c.message)) << run.err;
        EXPECT_FALSE(outFile.exists());
    }
    EXPECT_EQ(notAudio.loadFileAsString(), "not audio");
    struct stat status
    {
    };
    EXPECT_TRUE(stat(pipe.getFullPathName().toRawUTF8(), &status) == 0 && S_ISFIFO(status.st_mode))
        << "the pipe was replaced";
}

// The output keeps the input's timing: all dry, the plug-in passes the input
// through the oversampler's filters alone, so the file written must hold, frame
// for frame, the input through those filters with their latency taken off the
// start, a mono file as a stereo one, whatever the host's block size. (The
// input starts with silence, which the gain stages' fade-in leaves as it is.)
TEST_F(RenderTool, AllDryOutputLinesUpWithTheInput)
{
    constexpr double sampleRate = 48000.0;
    constexpr int lead = 4800;
    constexpr int frames = 24000;
    for (const int channels : {2, 1})
        for (int stages = 1; stages <= 3; ++stages)
        {
            const int blockSize = channels == 2 ? 512 : 100;
            SCOPED_TRACE(testing::Message() << channels << " channel(s), " << (1 << stages)
                                            << "x, blocks of " << blockSize);
            juce::AudioBuffer<float> input(channels, frames);
            input.clear();
            const auto drums = test::drumSignal(channels, frames - lead, sampleRate);
            for (int ch = 0; ch < channels; ++ch)
                input.copyFrom(ch, lead, drums, ch, 0, frames - lead);
            const auto inFile = folder.getChildFile("timing.wav");
            writeWav(inFile, input, sampleRate, 32);
            const auto outFile = folder.getChildFile("timing-out.wav");

            const auto run =
                runTool(plugin() + "--in " + quoted(inFile) + " --out " + quoted(outFile) +
                        " --block " + juce::String(blockSize) +
                        " --set knob7=100 --set os=" + juce::String(1 << stages) + "x");
            ASSERT_EQ(run.status, 0) << run.out << run.err;

            juce::dsp::Oversampling<float> oversampler(
                static_cast<size_t>(channels), static_cast<size_t>(stages),
                juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
            const int latency = static_cast<int>(oversampler.getLatencyInSamples());
            ASSERT_GT(latency, 0);
            juce::AudioBuffer<float> expected(channels, frames + latency);
            expected.clear();
            for (int ch = 0; ch < channels; ++ch)
                expected.copyFrom(ch, 0, input, ch, 0, frames);
            oversampler.initProcessing(static_cast<size_t>(frames + latency));
            juce::dsp::AudioBlock<float> block(expected);
            oversampler.processSamplesUp(block);
            oversampler.processSamplesDown(block);

            const auto written = readWav(outFile);
            ASSERT_EQ(written.getNumChannels(), channels);
            ASSERT_EQ(written.getNumSamples(), frames);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < frames; ++i)
                    ASSERT_EQ(written.getSample(ch, i), expected.getSample(ch, i + latency))
                        << "channel " << ch << ", frame " << i;
        }
}
