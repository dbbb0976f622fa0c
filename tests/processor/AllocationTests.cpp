#include "AllocationCount.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
constexpr int maxBlock = 512;

const test::Settings defaults{};
const test::Settings busy{
    {ParameterIds::lowCutFrequency, 60.0f}, {ParameterIds::sidechainOn, 1.0f},
    {ParameterIds::autoGain, 1.0f},         {ParameterIds::limit, 1.0f},
    {ParameterIds::dryShare, 35.0f},        {ParameterIds::inputGain, 9.0f},
    {ParameterIds::threshold, 14.0f},       {ParameterIds::outputGain, -4.0f}};

// Sizes past the prepared maximum, which a host may send all the same: they go
// through in prepared-size pieces, the last one shorter or not.
const int oversizedBlocks[] = {maxBlock + 1, 2 * maxBlock, 3 * maxBlock, 3 * maxBlock + 1,
                               5 * maxBlock};
constexpr int longestBlock = 5 * maxBlock;

// Processes one block of every size from 0 to the prepared maximum, then the
// oversized ones, and returns the number of allocations made inside processBlock.
long allocationsOverAllBlockSizes(GuipluginAudioProcessor& p, juce::AudioBuffer<float>& signal)
{
    juce::MidiBuffer midi;
    long total = 0;
    auto run = [&](int n)
    {
        juce::AudioBuffer<float> block(signal.getArrayOfWritePointers(), signal.getNumChannels(), 0,
                                       n);
        AllocationCount counter;
        p.processBlock(block, midi);
        total += counter.stop();
    };
    for (int n = 0; n <= maxBlock; ++n)
        run(n);
    for (const int n : oversizedBlocks)
        run(n);
    return total;
}
} // namespace

TEST(AudioThread, AllocatesNothingForAnyBlockSizeAtAnyFactor)
{
    for (const bool mono : {false, true})
        for (const auto* settings : {&defaults, &busy})
            for (int index = 0; index < 4; ++index)
            {
                SCOPED_TRACE(testing::Message() << (mono ? "mono" : "stereo") << ", index " << index
                                                << (settings == &busy ? ", busy" : ", defaults"));
                GuipluginAudioProcessor p;
                if (mono)
                    test::setMono(p);
                test::apply(p, *settings);
                test::set(p, ParameterIds::oversampling, static_cast<float>(index));
                test::prepare(p, 48000.0, maxBlock);

                auto signal = test::drumSignal(mono ? 1 : 2, longestBlock, 48000.0);
                EXPECT_EQ(allocationsOverAllBlockSizes(p, signal), 0);
            }
}

TEST(AudioThread, AllocatesNothingWhenTheFactorOrTheSettingsChangeMidStream)
{
    GuipluginAudioProcessor p;
    test::prepare(p, 44100.0, maxBlock);
    auto signal = test::drumSignal(2, maxBlock, 44100.0);
    juce::MidiBuffer midi;

    const test::Settings changes[] = {
        {{ParameterIds::oversampling, 3.0f}},
        {{ParameterIds::sidechainOn, 1.0f}, {ParameterIds::lowCutFrequency, 80.0f}},
        {{ParameterIds::oversampling, 1.0f}, {ParameterIds::autoGain, 1.0f}},
        {{ParameterIds::oversampling, 2.0f},
         {ParameterIds::limit, 1.0f},
         {ParameterIds::dryShare, 100.0f}},
        {{ParameterIds::oversampling, 0.0f}, {ParameterIds::lowCutFrequency, 20.0f}},
        {{ParameterIds::oversampling, 3.0f}, {ParameterIds::inputGain, -20.0f}},
    };
    long total = 0;
    for (const auto& change : changes)
    {
        test::apply(p, change);
        for (int n : {maxBlock, 17, 0, 256})
        {
            juce::AudioBuffer<float> block(signal.getArrayOfWritePointers(), 2, 0, n);
            AllocationCount counter;
            p.processBlock(block, midi);
            total += counter.stop();
        }
    }
    EXPECT_EQ(total, 0);
}

// The host's bypass: blocks of every size, up to twice the prepared one, go to
// the two calls in turns of three, so that toggles fall in and out of fades;
// the factor changes on the way. Then the oversized blocks, through both.
TEST(AudioThread, AllocatesNothingWhileBypassedOrWhenTheBypassToggles)
{
    for (const bool mono : {false, true})
        for (int index = 0; index < 4; ++index)
        {
            SCOPED_TRACE(testing::Message() << (mono ? "mono" : "stereo") << ", index " << index);
            GuipluginAudioProcessor p;
            if (mono)
                test::setMono(p);
            test::set(p, ParameterIds::oversampling, static_cast<float>(index));
            test::prepare(p, 48000.0, maxBlock);

            auto signal = test::drumSignal(mono ? 1 : 2, longestBlock, 48000.0);
            juce::MidiBuffer midi;
            long total = 0;
            auto run = [&](int n, bool bypassed)
            {
                juce::AudioBuffer<float> block(signal.getArrayOfWritePointers(),
                                               signal.getNumChannels(), 0, n);
                AllocationCount counter;
                if (bypassed)
                    p.processBlockBypassed(block, midi);
                else
                    p.processBlock(block, midi);
                total += counter.stop();
            };
            for (int n = 0; n <= maxBlock * 2; ++n)
            {
                if (n == maxBlock)
                    test::set(p, ParameterIds::oversampling, static_cast<float>((index + 1) % 4));
                run(n, (n / 3) % 2 == 1);
            }
            // Each oversized block through each call, the one before it through
            // the other: a toggle at every block.
            for (const int n : oversizedBlocks)
                for (const bool bypassed : {true, false})
                    run(n, bypassed);
            EXPECT_EQ(total, 0);
        }
}

namespace
{
float* volatile escapedBlock = nullptr;
int* volatile escapedObject = nullptr;
} // namespace

TEST(AudioThread, CounterSeesTheFrameworksAllocations)
{
    // Guards the test itself: both allocation routes must be counted. The
    // pointers escape, or the compiler may leave out an allocation that is freed
    // unused.
    AllocationCount throughMalloc;
    juce::HeapBlock<float> block(1000);
    escapedBlock = block.get();
    EXPECT_EQ(throughMalloc.stop(), 1);

    AllocationCount throughNew;
    auto owned = std::make_unique<int>(3);
    escapedObject = owned.get();
    EXPECT_EQ(throughNew.stop(), 1);
}
