#pragma once

#include "DemoDrumLoop.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace DemoDrumLoop
{
// `seconds` of the loop as a stereo buffer, for the programs built on the
// framework.
inline juce::AudioBuffer<float> renderBuffer(double sampleRate, double seconds)
{
    const int frames = framesIn(sampleRate, seconds);
    juce::AudioBuffer<float> buffer(2, frames);
    render(sampleRate, buffer.getWritePointer(0), buffer.getWritePointer(1), frames);
    return buffer;
}
} // namespace DemoDrumLoop
