#pragma once

#include "OnePoleCoefficient.h"

// An envelope with separate coefficients for rising and falling targets.
// There is no stall snap: it gets only as close as the arithmetic carries it.
template <typename SampleType> class AttackReleaseSmoother
{
public:
    explicit AttackReleaseSmoother(
        SampleType attackTimeMs = SampleType(0), SampleType releaseTimeMs = SampleType(0),
        SampleType initialEnvelope = SampleType(0),
        SampleType timeLog = TimeConstants<SampleType>::settleLog) noexcept
        : attackMs(attackTimeMs), releaseMs(releaseTimeMs), envelope(initialEnvelope),
          timeConstantLog(timeLog)
    {
        attackCoefficient = onePoleCoefficient(attackMs, sampleRate, timeConstantLog);
        releaseCoefficient = onePoleCoefficient(releaseMs, sampleRate, timeConstantLog);
    }

    // The rate is always single precision, also in the double instantiation.
    void setSampleRate(float fs) noexcept
    {
        sampleRate = static_cast<SampleType>(fs);
        attackCoefficient = onePoleCoefficient(attackMs, sampleRate, timeConstantLog);
        releaseCoefficient = onePoleCoefficient(releaseMs, sampleRate, timeConstantLog);
    }

    void setAttackMs(SampleType ms) noexcept
    {
        attackMs = ms;
        attackCoefficient = onePoleCoefficient(attackMs, sampleRate, timeConstantLog);
    }

    void setReleaseMs(SampleType ms) noexcept
    {
        releaseMs = ms;
        releaseCoefficient = onePoleCoefficient(releaseMs, sampleRate, timeConstantLog);
    }

    // Takes effect at the next recompute only; the owner relies on that.
    void setTimeConstantLog(SampleType log) noexcept { timeConstantLog = log; }

    // Both steps are computed and one is chosen: a detector that crosses the
    // envelope at random costs no mispredicted branches.
    SampleType process(SampleType target) noexcept
    {
        const SampleType rise = (target - envelope) * attackCoefficient + envelope;
        const SampleType fall = (target - envelope) * releaseCoefficient + envelope;
        // An equal target, or a NaN on either side, leaves the envelope where it is.
        envelope = target > envelope ? rise : (target < envelope ? fall : envelope);
        return envelope;
    }

    SampleType getSampleRate() const noexcept { return sampleRate; }
    SampleType getAttackMs() const noexcept { return attackMs; }
    SampleType getReleaseMs() const noexcept { return releaseMs; }
    SampleType getAttackCoefficient() const noexcept { return attackCoefficient; }
    SampleType getReleaseCoefficient() const noexcept { return releaseCoefficient; }
    SampleType getEnvelope() const noexcept { return envelope; }
    SampleType getTimeConstantLog() const noexcept { return timeConstantLog; }

private:
    SampleType sampleRate = SampleType(44100);
    SampleType attackMs;
    SampleType releaseMs;
    SampleType attackCoefficient = SampleType(1);
    SampleType releaseCoefficient = SampleType(1);
    SampleType envelope;
    SampleType timeConstantLog;
};
