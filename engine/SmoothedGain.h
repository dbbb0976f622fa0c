#pragma once

#include "OnePoleSmoother.h"

// A linear gain target and the 20 ms glide that follows it.
template <typename SampleType> struct SmoothedGain
{
    SampleType value = SampleType(1);
    OnePoleSmoother<SampleType> smoother{SampleType(1), SampleType(20),
                                         TimeConstants<SampleType>::settleLog};

    // The gain for the current frame.
    SampleType process() noexcept { return smoother.process(value); }
};
