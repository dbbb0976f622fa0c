#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cstddef>

namespace test
{
// The latency, in whole samples at the host's rate, of the framework's stereo
// half-band IIR oversampler with `stages` doubling stages (none for 0): what the
// processor must report at each oversampling choice.
inline int oversamplerLatency(int stages)
{
    if (stages == 0)
        return 0;
    juce::dsp::Oversampling<float> os(2, static_cast<std::size_t>(stages),
                                      juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                      true, false);
    return static_cast<int>(os.getLatencyInSamples());
}
} // namespace test
