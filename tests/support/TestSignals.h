#pragma once

#include "DemoDrumLoop.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <initializer_list>
#include <vector>

// Test signals shared by the in-process tests, the reference renderer and the
// host tests, so that all of them feed the plug-in the same samples.
namespace test
{
// The demo drum loop (kicks, snares and hats, different on the two channels,
// peaks at 0.95); one channel is the loop's left.
inline juce::AudioBuffer<float> drumSignal(int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> b(numChannels, numSamples);
    std::vector<float> right;
    float* rightChannel = nullptr;
    if (numChannels > 1)
    {
        rightChannel = b.getWritePointer(1);
    }
    else
    {
        right.resize(static_cast<size_t>(numSamples));
        rightChannel = right.data();
    }
    DemoDrumLoop::render(sampleRate, b.getWritePointer(0), rightChannel, numSamples);
    for (int ch = 2; ch < numChannels; ++ch)
        b.copyFrom(ch, 0, b, ch % 2, 0, numSamples);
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

// A sine of `frequency` Hz with a peak of `peakDb` dBFS, the same on every channel.
inline juce::AudioBuffer<float> sineSignal(int numChannels, int numSamples, double sampleRate,
                                           double frequency, double peakDb)
{
    juce::AudioBuffer<float> b(numChannels, numSamples);
    const double amplitude = std::pow(10.0, peakDb / 20.0);
    const double step = 2.0 * 3.14159265358979323846 * frequency / sampleRate;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = static_cast<float>(amplitude * std::sin(step * i));
        for (int ch = 0; ch < numChannels; ++ch)
            b.setSample(ch, i, x);
    }
    return b;
}
} // namespace test
