// Renders the host tests' signal through the processor in-process, so that the
// host tests can compare what the built bundles produce with it.
//
//   velmora_processor_reference_render <output file> <block size> [index=value]...
//
// Values are plain parameter values. Writes the two output channels one after the other as raw
// 32-bit floats and prints the latency that the processor reported.
#include "BlockProcessing.h"
#include "GuipluginAudioProcessor.h"
#include "IsolatedHome.h"
#include "TestSignals.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: " << argv[0] << " <output file> <block size> [index=value]...\n";
        return 2;
    }

    const IsolatedHome home;
    const juce::ScopedJuceInitialiser_GUI framework;

    const juce::File output(juce::String::fromUTF8(argv[1]));
    const int blockSize = juce::String(argv[2]).getIntValue();
    constexpr double rate = 48000.0;

    GuipluginAudioProcessor processor;
    for (int i = 3; i < argc; ++i)
    {
        const juce::String setting(argv[i]);
        const int index = setting.upToFirstOccurrenceOf("=", false, false).getIntValue();
        const float value = setting.fromFirstOccurrenceOf("=", false, false).getFloatValue();
        auto* parameter =
            dynamic_cast<juce::RangedAudioParameter*>(processor.getParameters()[index]);
        if (parameter == nullptr)
            return 2;
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }

    processor.setRateAndBufferSizeDetails(rate, blockSize);
    processor.prepareToPlay(rate, blockSize);

    auto signal = test::drumSignal(2, static_cast<int>(rate), rate);
    test::processInBlocks(processor, signal, blockSize);

    output.deleteFile();
    juce::FileOutputStream out(output);
    if (!out.openedOk())
        return 1;
    for (int ch = 0; ch < 2; ++ch)
        out.write(signal.getReadPointer(ch),
                  sizeof(float) * static_cast<size_t>(signal.getNumSamples()));
    std::cout << processor.getLatencySamples() << "\n";
    return 0;
}
