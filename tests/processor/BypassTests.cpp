#include "BypassSession.h"
#include "OversamplerLatency.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

// The host's bypass as the framework delivers it: blocks go to
// processBlockBypassed instead of processBlock while the host bypasses.
namespace
{
using test::rate;

// Deep enough into the sine for the processed signal to differ clearly from the
// input: a switch between the two without a fade is heard.
constexpr float bypassThreshold = 18.0f;

using MeterReadings = std::array<float, 9>;

MeterReadings meterReadings(const GuipluginAudioProcessor& p)
{
    return {p.gainReductionLevel.load(),   p.inputLevelsLeft.peak.load(),
            p.inputLevelsLeft.rms.load(),  p.inputLevelsRight.peak.load(),
            p.inputLevelsRight.rms.load(), p.outputLevelsLeft.peak.load(),
            p.outputLevelsLeft.rms.load(), p.outputLevelsRight.peak.load(),
            p.outputLevelsRight.rms.load()};
}

struct BypassRender
{
    juce::AudioBuffer<float> output;
    // Reported, and shown, after each block.
    std::vector<int> latencies;
    std::vector<MeterReadings> meters;
};

struct BypassPlay
{
    int index = 0;
    int nextIndex = 0;
    bool mono = false;
};

// Plays `input` through a new processor, bypassing where the schedule says (or
// never), the factor switched to `nextIndex` at the schedule's factor change.
BypassRender playSession(const test::BypassSchedule& schedule, const BypassPlay& how,
                         const juce::AudioBuffer<float>& input, bool switchBypass)
{
    GuipluginAudioProcessor p;
    if (how.mono)
        test::setMono(p);
    test::set(p, ParameterIds::oversampling, static_cast<float>(how.index));
    test::set(p, ParameterIds::threshold, bypassThreshold);
    test::prepare(p, rate, 512);

    BypassRender s{input, {}, {}};
    juce::MidiBuffer midi;
    test::playWithBypass(
        s.output, schedule,
        [&](juce::AudioBuffer<float>& block, bool bypassed)
        {
            if (bypassed && switchBypass)
                p.processBlockBypassed(block, midi);
            else
                p.processBlock(block, midi);
            s.latencies.push_back(p.getLatencySamples());
            s.meters.push_back(meterReadings(p));
        },
        [&](int block)
        {
            if (block == schedule.factorChangeBlock)
                test::set(p, ParameterIds::oversampling, static_cast<float>(how.nextIndex));
        });
    return s;
}

juce::AudioBuffer<float> bypassSine(bool mono, int numSamples)
{
    return test::sineSignal(mono ? 1 : 2, numSamples, rate, 1000.0, -6.0);
}

void expectKeepsTimeAndFades(const test::BypassFindings& f)
{
    EXPECT_EQ(f.delays, f.latencies);
    for (const double ratio : f.stepRatios)
        EXPECT_LE(ratio, 1.5) << testing::PrintToString(f.stepRatios);
    EXPECT_EQ(f.changedSamples, 0);
}
} // namespace

// At every factor, in stereo and mono, with the factor changed once while
// bypassed: the bypassed output is the input delayed by the latency reported
// then, a toggle steps no more than the signal does elsewhere, the output away
// from a toggle is that of a session never bypassed, and the meters hold still
// while bypassed and show what they would have shown once the bypass ends.
TEST(HostBypass, DelaysByTheLatencyCrossfadesAndHoldsTheMetersAtEachFactor)
{
    for (const bool mono : {false, true})
        for (int index = 0; index < 4; ++index)
        {
            const BypassPlay how{index, (index + 1) % 4, mono};
            SCOPED_TRACE(testing::Message() << (mono ? "mono" : "stereo") << ", os index " << index
                                            << ", then " << how.nextIndex);
            test::BypassSchedule schedule;
            schedule.factorChangeBlock = 140;
            const auto input = bypassSine(mono, schedule.length());

            const auto toggled = playSession(schedule, how, input, true);
            const auto never = playSession(schedule, how, input, false);

            // The latency reported for each bypassed stretch is the one it shows.
            const int before = toggled.latencies[100];
            const int after = toggled.latencies[150];
            EXPECT_EQ(before, test::oversamplerLatency(index));
            EXPECT_EQ(after, test::oversamplerLatency(how.nextIndex));
            expectKeepsTimeAndFades(
                test::examineBypass(input, toggled.output, never.output, schedule, before, after));

            int held = -1;
            for (int block = 0; block < schedule.numBlocks; ++block)
            {
                if (!schedule.bypassedAt(block))
                {
                    EXPECT_EQ(toggled.meters[static_cast<size_t>(block)],
                              never.meters[static_cast<size_t>(block)])
                        << "block " << block;
                    held = block;
                }
                else
                {
                    ASSERT_GE(held, 0);
                    EXPECT_EQ(toggled.meters[static_cast<size_t>(block)],
                              toggled.meters[static_cast<size_t>(held)])
                        << "block " << block;
                }
            }
        }
}

// Host blocks shorter than the latency, single samples, blocks larger than
// prepared (run in pieces), and a toggle back while the fade is under way.
TEST(HostBypass, KeepsTimeAtAnyBlockSizeAndWhenToggledBackMidFade)
{
    constexpr int length = 48000;
    for (const int blockSize : {1, 3, 5, 64, 700})
        for (int index = 0; index < 4; ++index)
        {
            SCOPED_TRACE(testing::Message() << blockSize << "-sample blocks, os index " << index);
            test::BypassSchedule schedule;
            schedule.blockSize = blockSize;
            schedule.numBlocks = length / blockSize;
            // On, off again 150 samples later (or a block, if longer), then on and
            // off for longer stretches.
            const int first = 9600 / blockSize;
            schedule.toggleBlocks = {first, first + std::max(1, 150 / blockSize), 20000 / blockSize,
                                     36000 / blockSize};
            const BypassPlay how{index, index, false};
            const auto input = bypassSine(false, schedule.length());

            const auto toggled = playSession(schedule, how, input, true);
            const auto never = playSession(schedule, how, input, false);
            const int latency = test::oversamplerLatency(index);
            expectKeepsTimeAndFades(test::examineBypass(input, toggled.output, never.output,
                                                        schedule, latency, latency));
        }
}
