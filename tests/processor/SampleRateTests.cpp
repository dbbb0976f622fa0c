#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// A 1 kHz sine at -12 dBFS on both channels: below the default threshold, so the
// compressor stays idle and the level shows the filters and oversamplers alone.
// Returns the output's RMS in dB over its second half, or NaN when any output
// sample is not finite.
double idleSineLevelDb(double rate, int factorIndex)
{
    GuipluginAudioProcessor p;
    test::set(p, ParameterIds::oversampling, static_cast<float>(factorIndex));
    test::prepare(p, rate, 512);

    const int n = static_cast<int>(rate * 0.6);
    juce::AudioBuffer<float> b(2, n);
    const double amplitude = test::decibelsToGain(-12.0);
    for (int i = 0; i < n; ++i)
    {
        const auto x = static_cast<float>(
            amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate));
        b.setSample(0, i, x);
        b.setSample(1, i, x);
    }
    test::processInBlocks(p, b, 512);

    double sum = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
        {
            const double y = b.getSample(ch, i);
            if (!std::isfinite(y))
                return std::numeric_limits<double>::quiet_NaN();
            if (i >= n / 2)
                sum += y * y;
        }
    const int summed = n - n / 2;
    return 10.0 * std::log10(sum / summed / 2.0);
}
} // namespace

// Before, the default settings gave NaN within milliseconds wherever the engine
// ran between about 15 and 30 kHz (and at 8 and 16 kHz), and from 1.4 MHz of
// engine rate on the output was boosted by 5 to 8 dB or turned into NaN.
TEST(SampleRates, EveryRateAndFactorGivesTheLevelOf48kHz)
{
    const double reference = idleSineLevelDb(48000.0, 0);
    ASSERT_NEAR(reference, -15.01, 0.05); // -12 dBFS peak is -15.01 dB RMS

    for (const double rate : {22050.0, 24000.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0,
                              176400.0, 192000.0, 384000.0})
        for (int index = 0; index < 4; ++index)
        {
            const double level = idleSineLevelDb(rate, index);
            EXPECT_NEAR(level, reference, 0.25) << rate << " Hz, os index " << index;
        }
}

// A host that prepares at a rate that is no rate gets silence, bypassed or not,
// and a later preparation at a real rate plays as usual. Before, -48 kHz gave a
// finite signal hundreds of dB above full scale, and the engine came out of it
// with envelopes that kept the next 48 kHz preparation up to 18 dB too quiet.
TEST(SampleRates, ARateThatIsNotFiniteAndPositiveGivesSilence)
{
    const double unusable[] = {-48000.0,
                               0.0,
                               -0.0,
                               std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()};
    for (const double badRate : unusable)
        for (const bool bypassed : {false, true})
            for (int index = 0; index < 4; ++index)
            {
                SCOPED_TRACE(testing::Message() << badRate << " Hz, os index " << index
                                                << (bypassed ? ", bypassed" : ""));
                GuipluginAudioProcessor p;
                test::set(p, ParameterIds::oversampling, static_cast<float>(index));
                test::prepare(p, badRate, 512);

                auto b = test::sineSignal(2, 48 * 512, 48000.0, 1000.0, -6.0);
                juce::MidiBuffer midi;
                for (int start = 0; start < b.getNumSamples(); start += 512)
                {
                    juce::AudioBuffer<float> block(b.getArrayOfWritePointers(), 2, start, 512);
                    if (bypassed)
                        p.processBlockBypassed(block, midi);
                    else
                        p.processBlock(block, midi);
                }
                float peak = 0.0f;
                bool finite = true;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < b.getNumSamples(); ++i)
                    {
                        finite = finite && std::isfinite(b.getSample(ch, i));
                        peak = std::max(peak, std::abs(b.getSample(ch, i)));
                    }
                EXPECT_TRUE(finite);
                EXPECT_EQ(peak, 0.0f) << juce::Decibels::gainToDecibels(peak, -1000.0f) << " dBFS";

                // Prepared again at a real rate, it plays at the usual level.
                test::prepare(p, 48000.0, 512);
                auto again = test::sineSignal(2, 28800, 48000.0, 1000.0, -12.0);
                test::processInBlocks(p, again, 512);
                const double rms = again.getRMSLevel(0, 14400, 14400);
                EXPECT_NEAR(juce::Decibels::gainToDecibels(rms), -15.01, 0.25);
            }
}
