// Feeds arbitrary bytes to the processor's state restore, the way hosts, old
// sessions and preset files do. Nothing may crash, hang or run out of memory; a
// blob that the parameter state cannot take as a tree must leave the state as it
// was, and so must a tree of any other type than this plug-in's; whatever is
// restored must leave every parameter inside its range, with exactly its value in
// the tree, and still process audio.
#include "GuipluginAudioProcessor.h"
#include "IsolatedHome.h"
#include "ParameterIds.h"
#include "ProcessorTestSupport.h"
#include "StateBlobGuard.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

// libFuzzer's entry points.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace
{
struct Harness
{
    Harness()
    {
        processor.setRateAndBufferSizeDetails(48000.0, 64);
        processor.prepareToPlay(48000.0, 64);
    }

    IsolatedHome home;
    juce::ScopedJuceInitialiser_GUI framework;
    GuipluginAudioProcessor processor;
    juce::AudioBuffer<float> block{2, 64};
    juce::MidiBuffer midi;
};

Harness* harness = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    harness = new Harness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return 0;
    auto& p = harness->processor;
    const auto before = test::stateOf(p);

    p.setStateInformation(data, static_cast<int>(size));

    const bool takeable = size > 0 && StateBlobGuard::isSafeToParse(data, size) &&
                          juce::ValueTree::readFromData(data, size).hasType("Velmora");
    if (!takeable && test::stateOf(p) != before)
        std::abort();

    const auto& tree = p.getValueTreeState().state;
    for (const auto* id : ParameterIds::all)
    {
        auto* parameter = p.getValueTreeState().getParameter(id);
        const float v = p.getValueTreeState().getRawParameterValue(id)->load();
        const auto& range = parameter->getNormalisableRange();
        if (!(v >= range.start && v <= range.end))
            std::abort();

        // The tree holds exactly what the parameter holds, once, as a number, so
        // that a state saved now restores the same value.
        int entries = 0;
        for (const auto& child : tree)
        {
            if (child.getProperty("id").toString() != id)
                continue;
            const auto& value = child.getProperty("value");
            const bool number =
                value.isDouble() || value.isInt() || value.isInt64() || value.isBool();
            if (!number || static_cast<double>(value) != static_cast<double>(v))
                std::abort();
            ++entries;
        }
        if (entries != 1)
            std::abort();
    }

    harness->block.clear();
    harness->block.setSample(0, 0, 0.5f);
    p.processBlock(harness->block, harness->midi);
    return 0;
}
