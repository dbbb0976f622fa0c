#pragma once

#include <cmath>

// The time rule shared by every smoother and envelope of the engine.
//
// All constants are single-precision literals on purpose: the double
// instantiation widens them (0.001f is 0.0010000000474974513) rather than using
// the nearest double, so both instantiations follow the same numbers.
template <typename SampleType> struct TimeConstants
{
    // Residue 0.01 after T: "settled to 99 %". Deliberately -4.605, not ln 0.01.
    static constexpr SampleType settleLog = static_cast<SampleType>(-4.605f);
    // Residue 0.367 after T: a classic RC time constant as used by the envelopes.
    static constexpr SampleType rcLog = static_cast<SampleType>(-1.0023935f);
    static constexpr SampleType msToSeconds = static_cast<SampleType>(0.001f);
};

// coefficient = 1 - exp(L / ((T * 0.001) * fs)), evaluated in SampleType in this
// exact order; 0 ms means "jump at once". A NaN time falls through to the formula.
template <typename SampleType>
inline SampleType onePoleCoefficient(SampleType timeMs, SampleType sampleRate,
                                     SampleType timeConstantLog) noexcept
{
    if (timeMs == SampleType(0))
        return SampleType(1);

    const SampleType steps = (timeMs * TimeConstants<SampleType>::msToSeconds) * sampleRate;
    return SampleType(1) - std::exp(timeConstantLog / steps);
}
