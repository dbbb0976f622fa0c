#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A short stereo drum loop synthesised in code (kick, snare, hats), loud enough
// for the compressor to work on. Deterministic: the same rate and length give
// the same samples.
namespace DemoDrumLoop
{
// Two bars at 110 BPM, repeated to fill the given number of seconds.
juce::AudioBuffer<float> render(double sampleRate, double seconds);
} // namespace DemoDrumLoop
