#pragma once

#include "OnePoleCoefficient.h"

#include <cmath>
#include <cstring>

// Glides toward a target and lands exactly on it once the glide stalls.
template <typename SampleType> class OnePoleSmoother
{
public:
    explicit OnePoleSmoother(SampleType initialValue = SampleType(0),
                             SampleType glideTimeMs = SampleType(500),
                             SampleType timeLog = TimeConstants<SampleType>::settleLog) noexcept
        : timeMs(glideTimeMs), current(initialValue), timeConstantLog(timeLog)
    {
        updateCoefficient();
    }

    virtual ~OnePoleSmoother() = default;
    OnePoleSmoother(const OnePoleSmoother&) = default;
    OnePoleSmoother& operator=(const OnePoleSmoother&) = default;

    virtual void setSampleRate(SampleType fs) noexcept
    {
        sampleRate = fs;
        updateCoefficient();
    }

    void updateCoefficient() noexcept
    {
        coefficient = onePoleCoefficient(timeMs, sampleRate, timeConstantLog);
        // Anything but the current value, so a value at rest never snaps merely
        // because the coefficient was recomputed.
        previous = (current == SampleType(0)) ? SampleType(1) : -current;
    }

    SampleType process(SampleType target) noexcept
    {
        const SampleType next = (target - current) * coefficient + current;

        // A step that lands on the value held before the last one means the glide
        // has stalled (or is toggling between two neighbours): finish it.
        if (next == previous)
        {
            previous = target;
            current = target;
        }
        else
        {
            previous = current;
            current = next;
        }
        return current;
    }

    // True when a step toward `target` provably returns the current value and
    // changes nothing but `previous`: the value is the target bit for bit, finite
    // and not -0 (which the step would turn into +0), and the coefficient is
    // finite. After one such step `previous` equals the value; holdAtRest() is that
    // step for any number of frames.
    bool restsAt(SampleType target) const noexcept
    {
        return std::memcmp(&current, &target, sizeof(SampleType)) == 0 && std::isfinite(current) &&
               !(current == SampleType(0) && std::signbit(current)) && std::isfinite(coefficient);
    }

    void holdAtRest() noexcept { previous = current; }

    SampleType getSampleRate() const noexcept { return sampleRate; }
    SampleType getTimeMs() const noexcept { return timeMs; }
    SampleType getCoefficient() const noexcept { return coefficient; }
    SampleType getCurrentValue() const noexcept { return current; }
    SampleType getPreviousValue() const noexcept { return previous; }
    SampleType getTimeConstantLog() const noexcept { return timeConstantLog; }

private:
    SampleType sampleRate = SampleType(44100);
    SampleType timeMs;
    SampleType coefficient = SampleType(0);
    SampleType current;
    SampleType previous = SampleType(0);
    SampleType timeConstantLog;
};
