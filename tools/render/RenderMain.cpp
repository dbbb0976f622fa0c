// Offline host: renders an audio file through the Velmora VST3 the way a host
// would, a block at a time from the input file to the output file, with
// parameter settings from the command line, and reports the levels in and out
// and the latency that the plug-in reported. --list prints the parameters.
#include "DemoDrumLoopBuffer.h"
#include "NonFiniteSamples.h"
#include "ParameterIds.h"
#include "ParameterUnits.h"
#include "RenderOptions.h"
#include "RunningLevels.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <memory>

namespace
{
// The texts of a choice or switch; none for a parameter that takes numbers.
juce::StringArray choiceTexts(juce::AudioProcessorParameter& parameter)
{
    juce::StringArray texts;
    const int steps = parameter.getNumSteps();
    if (parameter.isDiscrete() && steps > 1 && steps <= 64)
        for (int i = 0; i < steps; ++i)
            texts.add(parameter.getText(static_cast<float>(i) / static_cast<float>(steps - 1), 64));
    return texts;
}

// A choice or switch by one of its texts (any case; a switch also by on/off,
// true/false, yes/no, 1/0), anything else by a number in the plug-in's own text
// form.
bool valueFromText(juce::AudioProcessorParameter& parameter, const juce::String& text,
                   float& normalised, juce::String& error)
{
    const auto texts = choiceTexts(parameter);
    if (!texts.isEmpty())
    {
        int index = texts.indexOf(text, true);
        if (index < 0 && texts.size() == 2)
        {
            if (juce::StringArray{"off", "false", "no", "0"}.contains(text, true))
                index = 0;
            else if (juce::StringArray{"on", "true", "yes", "1"}.contains(text, true))
                index = 1;
        }
        if (index < 0)
        {
            error = "takes one of " + texts.joinIntoString(", ") + ", not \"" + text + "\"";
            return false;
        }
        normalised = static_cast<float>(index) / static_cast<float>(texts.size() - 1);
        return true;
    }

    if (text.isEmpty() || !text.containsOnly("0123456789+-.eE") ||
        !text.containsAnyOf("0123456789"))
    {
        error = "takes a number, not \"" + text + "\"";
        return false;
    }
    normalised = parameter.getValueForText(text);
    return true;
}

int fail(const juce::String& message)
{
    std::cerr << "velmora_render: " << message << "\n";
    return 1;
}

// The plug-in's parameter by its ID: the VST3 host lists them in the plug-in's
// own order, under numbers of the VST3 interface rather than these IDs.
juce::AudioProcessorParameter* parameterById(juce::AudioPluginInstance& plugin,
                                             const juce::String& id)
{
    const auto& parameters = plugin.getParameters();
    for (size_t i = 0; i < ParameterIds::all.size(); ++i)
        if (id == ParameterIds::all[i] && static_cast<int>(i) < parameters.size())
            return parameters[static_cast<int>(i)];
    return nullptr;
}

// One line per parameter, in the host's order: ID, name, range or choices,
// default and unit, each in the plug-in's own value texts.
void printParameters(juce::AudioPluginInstance& plugin)
{
    struct Row
    {
        juce::String id, name, values, defaultValue, unit;
    };
    std::vector<Row> rows{{"ID", "name", "range or choices", "default", "unit"}};
    for (const auto* id : ParameterIds::all)
    {
        auto* parameter = parameterById(plugin, id);
        if (parameter == nullptr)
            continue;
        const auto texts = choiceTexts(*parameter);
        const auto values =
            texts.isEmpty() ? parameter->getText(0.0f, 64) + " to " + parameter->getText(1.0f, 64)
                            : texts.joinIntoString(", ");
        const juce::String quoted =
            juce::String(id).containsChar(' ') ? "\"" + juce::String(id) + "\"" : juce::String(id);
        rows.push_back({quoted, parameter->getName(64), values,
                        parameter->getText(parameter->getDefaultValue(), 64),
                        ParameterUnits::of(id)});
    }

    size_t widths[4] = {};
    for (const auto& row : rows)
    {
        const juce::String cells[] = {row.id, row.name, row.values, row.defaultValue};
        for (size_t c = 0; c < 4; ++c)
            widths[c] = std::max(widths[c], static_cast<size_t>(cells[c].length()));
    }
    std::cout << "Velmora parameters; set them with --set <ID>=<value>:\n";
    for (const auto& row : rows)
        std::cout << "  " << row.id.paddedRight(' ', static_cast<int>(widths[0]) + 2)
                  << row.name.paddedRight(' ', static_cast<int>(widths[1]) + 2)
                  << row.values.paddedRight(' ', static_cast<int>(widths[2]) + 2)
                  << row.defaultValue.paddedRight(' ', static_cast<int>(widths[3]) + 2) << row.unit
                  << "\n";
}

// Where the audio comes from: a file, read a block at a time, or the demo loop.
class Source
{
public:
    virtual ~Source() = default;
    virtual int numChannels() const = 0;
    virtual juce::int64 numFrames() const = 0;
    // Fills channels 0 .. numChannels() - 1 of `block` with frames from `position`.
    virtual bool read(juce::AudioBuffer<float>& block, int numFrames, juce::int64 position) = 0;
};

class FileSource final : public Source
{
public:
    explicit FileSource(std::unique_ptr<juce::AudioFormatReader> r) : reader(std::move(r)) {}
    int numChannels() const override { return static_cast<int>(std::min(2u, reader->numChannels)); }
    juce::int64 numFrames() const override { return reader->lengthInSamples; }
    bool read(juce::AudioBuffer<float>& block, int frames, juce::int64 position) override
    {
        return reader->read(&block, 0, frames, position, true, numChannels() > 1);
    }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
};

class BufferSource final : public Source
{
public:
    explicit BufferSource(juce::AudioBuffer<float> b) : buffer(std::move(b)) {}
    int numChannels() const override { return buffer.getNumChannels(); }
    juce::int64 numFrames() const override { return buffer.getNumSamples(); }
    bool read(juce::AudioBuffer<float>& block, int frames, juce::int64 position) override
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            block.copyFrom(ch, 0, buffer, ch, static_cast<int>(position), frames);
        return true;
    }

private:
    juce::AudioBuffer<float> buffer;
};

// Opens an audio file; up to two of its channels are used.
std::unique_ptr<Source> openInput(const juce::File& file, double& sampleRate, juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName() + " as audio";
        return nullptr;
    }
    if (reader->lengthInSamples <= 0 || reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = file.getFullPathName() + " is empty or too long";
        return nullptr;
    }
    sampleRate = reader->sampleRate;
    return std::make_unique<FileSource>(std::move(reader));
}

// A 32-bit float WAV file, written as the blocks come.
std::unique_ptr<juce::AudioFormatWriter> openOutput(const juce::File& file, double sampleRate,
                                                    int numChannels, juce::String& error)
{
    if (file.isDirectory())
    {
        error = "cannot write " + file.getFullPathName() + ": it is a folder";
        return nullptr;
    }
    // The stream appends, so a regular file (or a link to one) is replaced. The
    // header is written last, over the start of the file, so nothing else (a
    // device such as /dev/null, a pipe) is a place for it; nor is it deleted.
    struct stat status
    {
    };
    if (stat(file.getFullPathName().toRawUTF8(), &status) == 0)
    {
        if (!S_ISREG(status.st_mode))
        {
            error = "cannot write " + file.getFullPathName() + ": it is not a regular file";
            return nullptr;
        }
        file.deleteFile();
    }
    file.getParentDirectory().createDirectory();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
    {
        error =
            "cannot write " + file.getFullPathName() + ": " + stream->getStatus().getErrorMessage();
        return nullptr;
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(numChannels), 32, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write a WAV file at " + juce::String(sampleRate) + " Hz";
        return nullptr;
    }
    static_cast<void>(stream.release()); // the writer owns it now
    return writer;
}

juce::String decibels(float gain)
{
    return juce::String(juce::Decibels::gainToDecibels(gain, -120.0f), 1).paddedLeft(' ', 8);
}

juce::String levelsHeader(int numChannels)
{
    return numChannels == 1 ? "  levels (dBFS)     peak     RMS\n"
                            : "  levels (dBFS)   peak L  peak R   RMS L   RMS R\n";
}

// A stream that holds a sample that is not finite shows "non-finite" instead of
// levels: a level reading passes over such samples.
juce::String levelsLine(const char* what, const RunningLevels& levels)
{
    juce::String line = "  " + juce::String(what).paddedRight(' ', 10);
    if (levels.nonFiniteSamples().any())
        return line + "  non-finite samples\n";
    for (int ch = 0; ch < levels.numChannels(); ++ch)
        line << decibels(levels.peak(ch));
    for (int ch = 0; ch < levels.numChannels(); ++ch)
        line << decibels(levels.rms(ch));
    return line + "\n";
}

// Shows how far the render is, on one line that it rewrites, a few times a
// second at most; only on a terminal, so that logs and pipes stay clean.
class Progress
{
public:
    Progress(juce::int64 total, double rate)
        : totalFrames(total), sampleRate(rate), shown(isatty(STDERR_FILENO) != 0)
    {
    }

    void update(juce::int64 done)
    {
        if (!shown)
            return;
        const auto now = juce::Time::getMillisecondCounter();
        if (now - lastUpdate < 200 && done < totalFrames)
            return;
        lastUpdate = now;
        const double percent = 100.0 * static_cast<double>(done) / static_cast<double>(totalFrames);
        std::cerr << "\rrendering " << juce::String(juce::roundToInt(percent)).paddedLeft(' ', 3)
                  << "% (" << juce::String(static_cast<double>(done) / sampleRate, 1) << " of "
                  << juce::String(static_cast<double>(totalFrames) / sampleRate, 1) << " s)"
                  << std::flush;
    }

    void finish()
    {
        if (shown)
            std::cerr << "\r" << juce::String().paddedRight(' ', 60) << "\r" << std::flush;
    }

private:
    juce::int64 totalFrames;
    double sampleRate;
    bool shown;
    juce::uint32 lastUpdate = 0;
};
} // namespace

int main(int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));
    const auto [parsed, problem] = RenderOptions::parse(args);
    if (!parsed)
    {
        if (problem.isEmpty())
        {
            std::cout << RenderOptions::usage(args);
            return 0;
        }
        std::cerr << "velmora_render: " << problem << "\n\n" << RenderOptions::usage(args);
        return 2;
    }
    const auto& options = *parsed;

    juce::AudioPluginFormatManager pluginFormats;
    pluginFormats.addFormat(new juce::VST3PluginFormat());
    juce::OwnedArray<juce::PluginDescription> found;
    pluginFormats.getFormat(0)->findAllTypesForFile(found, options.plugin.getFullPathName());
    if (found.isEmpty())
        return fail("no VST3 plug-in found at " + options.plugin.getFullPathName());

    std::unique_ptr<Source> input;
    double sampleRate = 48000.0;
    juce::String error;
    juce::String sourceName;
    // The parameters do not depend on the input; --list reads none.
    if (options.input && !options.listParameters)
    {
        input = openInput(*options.input, sampleRate, error);
        if (input == nullptr)
            return fail(error);
        sourceName = options.input->getFullPathName();
    }
    else if (!options.listParameters)
    {
        input = std::make_unique<BufferSource>(
            DemoDrumLoop::renderBuffer(sampleRate, options.demoSeconds));
        sourceName = "demo drum loop";
    }

    auto plugin =
        pluginFormats.createPluginInstance(*found.getFirst(), sampleRate, options.blockSize, error);
    if (plugin == nullptr)
        return fail("cannot load the plug-in: " + error);

    if (options.listParameters)
    {
        printParameters(*plugin);
        return 0;
    }

    // A mono file runs through the plug-in in mono where it takes mono, else on
    // both channels of a stereo bus.
    if (input->numChannels() == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add(juce::AudioChannelSet::mono());
        mono.outputBuses.add(juce::AudioChannelSet::mono());
        static_cast<void>(plugin->setBusesLayout(mono));
    }

    juce::StringArray settingLines;
    for (const auto& setting : options.settings)
    {
        const auto& id = setting.first;
        const auto& text = setting.second;
        auto* parameter = parameterById(*plugin, id);
        if (parameter == nullptr)
        {
            juce::StringArray ids;
            for (const auto* candidate : ParameterIds::all)
                ids.add(juce::String("\"") + candidate + "\"");
            return fail("no parameter \"" + id + "\"; the IDs are " + ids.joinIntoString(", ") +
                        " (--list describes them)");
        }
        float normalised = 0.0f;
        if (!valueFromText(*parameter, text, normalised, error))
            return fail(id + " " + error);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(normalised);
        parameter->endChangeGesture();
        settingLines.add(id + " (" + parameter->getName(64) +
                         ") = " + parameter->getCurrentValueAsText());
    }

    const int length = static_cast<int>(input->numFrames());
    const int blockSize = options.blockSize;
    const int outputChannels = plugin->getTotalNumOutputChannels();
    auto writer = openOutput(options.output, sampleRate, outputChannels, error);
    if (writer == nullptr)
        return fail(error);

    plugin->setRateAndBufferSizeDetails(sampleRate, blockSize);
    plugin->prepareToPlay(sampleRate, blockSize);

    // One block of the input, spread over the plug-in's channels (a mono file
    // on both of a stereo bus), processed in place.
    juce::AudioBuffer<float> inputBlock(input->numChannels(), blockSize);
    juce::AudioBuffer<float> block(outputChannels, blockSize);
    juce::MidiBuffer midi;
    RunningLevels inputLevels(input->numChannels());
    RunningLevels outputLevels(outputChannels);
    auto processNext = [&](int frames)
    {
        juce::AudioBuffer<float> part(block.getArrayOfWritePointers(), outputChannels, 0, frames);
        plugin->processBlock(part, midi);
        midi.clear();
    };

    // Like a host with delay compensation, the first `latency` samples out are
    // dropped and as much silence is run through after the input. The plug-in
    // settles its latency on the first block; a change reaches the host through
    // the message thread.
    int latency = -1;
    int toDrop = 0;
    bool written = true;
    auto keep = [&](int frames)
    {
        const int dropped = std::min(toDrop, frames);
        toDrop -= dropped;
        const int kept = frames - dropped;
        if (kept <= 0)
            return;
        outputLevels.add(block.getArrayOfReadPointers(), dropped, kept);
        written = written && writer->writeFromAudioSampleBuffer(block, dropped, kept);
    };

    Progress progress(length, sampleRate);
    for (int offset = 0; offset < length && written; offset += blockSize)
    {
        const int frames = std::min(blockSize, length - offset);
        if (!input->read(inputBlock, frames, offset))
            return fail("cannot read " + sourceName + " at " +
                        juce::String(offset / sampleRate, 2) + " s");
        inputLevels.add(inputBlock.getArrayOfReadPointers(), 0, frames);
        for (int ch = 0; ch < outputChannels; ++ch)
            block.copyFrom(ch, 0, inputBlock, std::min(ch, input->numChannels() - 1), 0, frames);

        processNext(frames);
        if (latency < 0)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
            latency = std::max(0, plugin->getLatencySamples());
            toDrop = latency;
        }
        keep(frames);
        progress.update(offset + frames);
    }
    for (int offset = 0; offset < latency && written; offset += blockSize)
    {
        const int frames = std::min(blockSize, latency - offset);
        block.clear();
        processNext(frames);
        keep(frames);
    }
    progress.finish();

    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    const int finalLatency = std::max(0, plugin->getLatencySamples());
    plugin->releaseResources();
    written = written && writer->flush();
    writer.reset();
    if (!written)
        return fail("cannot write " + options.output.getFullPathName() + " (is the disk full?)");
    if (finalLatency != latency)
        return fail("the plug-in's latency changed from " + juce::String(latency) + " to " +
                    juce::String(finalLatency) + " samples during the render");

    std::cout << "Velmora offline render\n"
              << "  plug-in   " << options.plugin.getFullPathName() << " ("
              << found.getFirst()->name << " " << found.getFirst()->version << " by "
              << found.getFirst()->manufacturerName << ")\n"
              << "  input     " << sourceName << ", " << juce::String(length / sampleRate, 2)
              << " s, " << sampleRate << " Hz, " << input->numChannels() << " channel(s)\n";
    if (settingLines.isEmpty())
        std::cout << "  settings  defaults\n";
    for (int i = 0; i < settingLines.size(); ++i)
        std::cout << (i == 0 ? "  settings  " : "            ") << settingLines[i] << "\n";
    std::cout << "  latency   " << latency << " samples ("
              << juce::String(1000.0 * latency / sampleRate, 2) << " ms), compensated\n";
    if (inputLevels.numChannels() == outputLevels.numChannels())
        std::cout << levelsHeader(outputChannels) << levelsLine("in", inputLevels)
                  << levelsLine("out", outputLevels);
    else
        std::cout << levelsHeader(inputLevels.numChannels()) << levelsLine("in", inputLevels)
                  << levelsHeader(outputChannels) << levelsLine("out", outputLevels);
    std::cout << "  output    " << options.output.getFullPathName() << "\n";

    // Audio that is not all numbers is a fault of the plug-in, never a level.
    const auto& broken = outputLevels.nonFiniteSamples();
    if (broken.any())
    {
        std::cerr << "velmora_render: FAILED: the output holds " << broken.count
                  << " samples that are not finite numbers (NaN or infinite), the first in "
                  << "channel " << broken.firstChannel + 1 << " at "
                  << juce::String(broken.firstSample / sampleRate, 4) << " s\n";
        return 3;
    }
    return 0;
}
