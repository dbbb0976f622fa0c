// Offline host: renders a WAV file through the Velmora VST3 the way a host
// would, with parameter settings from the command line, and reports the levels
// in and out and the latency that the plug-in reported.
#include "DemoDrumLoopBuffer.h"
#include "NonFiniteSamples.h"
#include "ParameterIds.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>
#include <memory>

namespace
{
// A choice or switch by one of its texts (any case; a switch also by on/off,
// true/false, yes/no, 1/0), anything else by a number in the plug-in's own text
// form.
bool valueFromText(juce::AudioProcessorParameter& parameter, const juce::String& text,
                   float& normalised, juce::String& error)
{
    const int steps = parameter.getNumSteps();
    if (parameter.isDiscrete() && steps > 1 && steps <= 64)
    {
        juce::StringArray texts;
        for (int i = 0; i < steps; ++i)
            texts.add(parameter.getText(static_cast<float>(i) / static_cast<float>(steps - 1), 64));
        int index = texts.indexOf(text, true);
        if (index < 0 && steps == 2)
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
        normalised = static_cast<float>(index) / static_cast<float>(steps - 1);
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

juce::String decibels(float gain)
{
    return juce::String(juce::Decibels::gainToDecibels(gain, -120.0f), 1).paddedLeft(' ', 8);
}

// A channel that holds a sample that is not finite shows "non-finite" instead of
// levels: the framework's peak reading skips such samples.
juce::String levelsLine(const char* what, const juce::AudioBuffer<float>& b, int start, int length)
{
    juce::String line = juce::String(what).paddedRight(' ', 10);
    for (int ch = 0; ch < 2; ++ch)
    {
        const int channel = std::min(ch, b.getNumChannels() - 1);
        const float* samples = b.getReadPointer(channel);
        if (findNonFiniteSamples(&samples, 1, start, length).any())
            return line + "  non-finite samples";
    }
    for (int ch = 0; ch < 2; ++ch)
        line << decibels(b.getMagnitude(std::min(ch, b.getNumChannels() - 1), start, length));
    for (int ch = 0; ch < 2; ++ch)
        line << decibels(b.getRMSLevel(std::min(ch, b.getNumChannels() - 1), start, length));
    return line;
}

// Reads up to two channels of an audio file.
bool readInput(const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate,
               juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName() + " as audio";
        return false;
    }
    if (reader->lengthInSamples <= 0 || reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = file.getFullPathName() + " is empty or too long";
        return false;
    }
    const int channels = static_cast<int>(std::min(2u, reader->numChannels));
    buffer.setSize(channels, static_cast<int>(reader->lengthInSamples));
    reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, channels > 1);
    sampleRate = reader->sampleRate;
    return true;
}

bool writeOutput(const juce::File& file, const juce::AudioBuffer<float>& buffer, int start,
                 int length, double sampleRate, juce::String& error)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(buffer.getNumChannels()), 32, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write a WAV file at " + juce::String(sampleRate) + " Hz";
        return false;
    }
    static_cast<void>(stream.release()); // the writer owns it now
    return writer->writeFromAudioSampleBuffer(buffer, start, length);
}

void process(juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, int start,
             int length, int blockSize)
{
    juce::MidiBuffer midi;
    for (int offset = start; offset < start + length; offset += blockSize)
    {
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                       offset, std::min(blockSize, start + length - offset));
        plugin.processBlock(block, midi);
        midi.clear();
    }
}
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
        std::cerr << (problem.isEmpty() ? "" : "velmora_render: " + problem + "\n\n")
                  << RenderOptions::usage();
        return problem.isEmpty() ? 0 : 2;
    }
    const auto& options = *parsed;

    juce::AudioPluginFormatManager pluginFormats;
    pluginFormats.addFormat(new juce::VST3PluginFormat());
    juce::OwnedArray<juce::PluginDescription> found;
    pluginFormats.getFormat(0)->findAllTypesForFile(found, options.plugin.getFullPathName());
    if (found.isEmpty())
        return fail("no VST3 plug-in found at " + options.plugin.getFullPathName());

    juce::AudioBuffer<float> input;
    double sampleRate = 48000.0;
    juce::String error;
    juce::String source;
    if (options.input)
    {
        if (!readInput(*options.input, input, sampleRate, error))
            return fail(error);
        source = options.input->getFullPathName();
    }
    else
    {
        input = DemoDrumLoop::renderBuffer(sampleRate, options.demoSeconds);
        source = "demo drum loop";
    }

    auto plugin =
        pluginFormats.createPluginInstance(*found.getFirst(), sampleRate, options.blockSize, error);
    if (plugin == nullptr)
        return fail("cannot load the plug-in: " + error);

    if (input.getNumChannels() == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add(juce::AudioChannelSet::mono());
        mono.outputBuses.add(juce::AudioChannelSet::mono());
        if (!plugin->setBusesLayout(mono))
        {
            input.setSize(2, input.getNumSamples(), true);
            input.copyFrom(1, 0, input, 0, 0, input.getNumSamples());
        }
    }

    // The VST3 host lists the plug-in's parameters in the plug-in's own order.
    const auto& parameters = plugin->getParameters();
    juce::StringArray settingLines;
    for (const auto& setting : options.settings)
    {
        const auto& id = setting.first;
        const auto& text = setting.second;
        const auto* known = std::find_if(ParameterIds::all.begin(), ParameterIds::all.end(),
                                         [&](const char* candidate) { return id == candidate; });
        if (known == ParameterIds::all.end())
        {
            juce::StringArray ids;
            for (const auto* candidate : ParameterIds::all)
                ids.add(juce::String("\"") + candidate + "\"");
            return fail("no parameter \"" + id + "\"; the IDs are " + ids.joinIntoString(", "));
        }
        auto* parameter = parameters[static_cast<int>(known - ParameterIds::all.begin())];
        float normalised = 0.0f;
        if (!valueFromText(*parameter, text, normalised, error))
            return fail(id + " " + error);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(normalised);
        parameter->endChangeGesture();
        settingLines.add(id + " (" + parameter->getName(64) +
                         ") = " + parameter->getCurrentValueAsText());
    }

    const int length = input.getNumSamples();
    juce::AudioBuffer<float> output(plugin->getTotalNumOutputChannels(), length);
    output.clear();
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        output.copyFrom(ch, 0, input, std::min(ch, input.getNumChannels() - 1), 0, length);

    plugin->setRateAndBufferSizeDetails(sampleRate, options.blockSize);
    plugin->prepareToPlay(sampleRate, options.blockSize);
    process(*plugin, output, 0, length, options.blockSize);

    // A latency change reaches the host through the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    const int latency = std::max(0, plugin->getLatencySamples());

    // Like a host with delay compensation: run the latency's worth of silence
    // through and drop as much from the start.
    output.setSize(output.getNumChannels(), length + latency, true, true);
    process(*plugin, output, length, latency, options.blockSize);
    plugin->releaseResources();

    if (!writeOutput(options.output, output, latency, length, sampleRate, error))
        return fail(error);

    std::cout << "Velmora offline render\n"
              << "  plug-in   " << options.plugin.getFullPathName() << " ("
              << found.getFirst()->name << " " << found.getFirst()->version << " by "
              << found.getFirst()->manufacturerName << ")\n"
              << "  input     " << source << ", " << juce::String(length / sampleRate, 2) << " s, "
              << sampleRate << " Hz, " << input.getNumChannels() << " channel(s)\n";
    if (settingLines.isEmpty())
        std::cout << "  settings  defaults\n";
    for (int i = 0; i < settingLines.size(); ++i)
        std::cout << (i == 0 ? "  settings  " : "            ") << settingLines[i] << "\n";
    std::cout << "  latency   " << latency << " samples ("
              << juce::String(1000.0 * latency / sampleRate, 2) << " ms), compensated\n"
              << "  levels (dBFS)   peak L  peak R   RMS L   RMS R\n"
              << "  " << levelsLine("in", input, 0, length) << "\n"
              << "  " << levelsLine("out", output, latency, length) << "\n"
              << "  output    " << options.output.getFullPathName() << "\n";

    // Audio that is not all numbers is a fault of the plug-in, never a level.
    const auto broken = findNonFiniteSamples(output.getArrayOfReadPointers(),
                                             output.getNumChannels(), latency, length);
    if (broken.any())
    {
        std::cerr << "velmora_render: FAILED: the output holds " << broken.count
                  << " samples that are not finite numbers (NaN or infinite), the first in "
                  << "channel " << broken.firstChannel + 1 << " at "
                  << juce::String((broken.firstSample - latency) / sampleRate, 4) << " s\n";
        return 3;
    }
    return 0;
}
