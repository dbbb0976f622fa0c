#pragma once

#include <atomic>
#include <cstddef>

// One channel's meter reading, peak then RMS, as linear amplitudes. The level
// meter is handed the address of `peak` and reads two consecutive floats, so the
// layout is part of the contract: two lock-free floats, nothing around them.
struct MeterLevels
{
    std::atomic<float> peak{0.0f};
    std::atomic<float> rms{0.0f};
};

static_assert(std::atomic<float>::is_always_lock_free);
static_assert(sizeof(std::atomic<float>) == sizeof(float));
static_assert(sizeof(MeterLevels) == 2 * sizeof(float));
static_assert(offsetof(MeterLevels, peak) == 0 && offsetof(MeterLevels, rms) == sizeof(float));
