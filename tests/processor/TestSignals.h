#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <initializer_list>

// Test signals shared by the in-process tests, the reference renderer and the
// host tests, so that all of them feed the plug-in the same samples.
namespace test
{
// A deterministic, drum-like test signal: decaying low thumps and noise bursts
// over a quiet tone, different on the two channels, with peaks near full scale.
inline juce::AudioBuffer<float> drumSignal(int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> b(numChannels, numSamples);
    juce::Random random(1234);
    const int beat = static_cast<int>(sampleRate * 0.25);
    for (int i = 0; i < numSamples; ++i)
    {
        const int inBeat = i % beat;
        const double t = inBeat / sampleRate;
        const bool accent = (i / beat) % 2 == 0;
        const double kick = accent ? 0.9 * std::exp(-t * 18.0) *
                                         std::sin(2.0 * juce::MathConstants<double>::pi *
                                                  (55.0 + 90.0 * std::exp(-t * 30.0)) * t)
                                   : 0.0;
        const double noise =
            (random.nextFloat() * 2.0f - 1.0f) * (accent ? 0.15 : 0.6) * std::exp(-t * 40.0);
        const double tone =
            0.05 * std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * i / sampleRate);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const double pan = ch == 0 ? 1.0 : 0.7;
            b.setSample(ch, i, static_cast<float>(kick + noise * pan + tone * (ch == 0 ? 1 : -1)));
        }
    }
    return b;
}

inline juce::AudioBuffer<float> constantSignal(int numChannels, int numSamples,
                                               std::initializer_list<float> perChannel)
{
    juce::AudioBuffer<float> b(numChannels, numSamples);
    int ch = 0;
    for (float v : perChannel)
    {
        if (ch >= numChannels)
            break;
        juce::FloatVectorOperations::fill(b.getWritePointer(ch++), v, numSamples);
    }
    return b;
}

} // namespace test
