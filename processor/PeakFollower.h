#pragma once

#include <cmath>
#include <cstddef>

// Peak envelope of the rectified signal: jumps to every new peak and falls back
// with a 0.1 s time constant. Single precision throughout, one step per sample.
class PeakFollower
{
public:
    explicit PeakFollower(float sampleRate) noexcept { setSampleRate(sampleRate); }

    // Also forgets the current envelope.
    void setSampleRate(float sampleRate) noexcept
    {
        envelope = 0.0f;
        riseCoefficient = 1.0f;
        fallCoefficient = 1.0f - std::exp(-1.0f / (sampleRate * fallTime));
    }

    // Both steps are computed and one chosen: no branch to mispredict on a
    // signal that crosses the envelope at random.
    float processSample(float input) noexcept
    {
        const float a = std::abs(input);
        const float rise = (a - envelope) * riseCoefficient + envelope;
        const float fall = (a - envelope) * fallCoefficient + envelope;
        // Equal values and NaNs take the fall coefficient.
        envelope = a > envelope ? rise : fall;
        return envelope;
    }

    // Runs two followers over their own samples in one loop, each exactly as
    // processSample() would: the two recursions overlap rather than queue.
    static void processPair(PeakFollower& left, PeakFollower& right, const float* leftSamples,
                            const float* rightSamples, size_t numSamples) noexcept
    {
        PeakFollower a = left;
        PeakFollower b = right;
        for (size_t i = 0; i < numSamples; ++i)
        {
            a.processSample(leftSamples[i]);
            b.processSample(rightSamples[i]);
        }
        left = a;
        right = b;
    }

    float getEnvelope() const noexcept { return envelope; }
    float getFallCoefficient() const noexcept { return fallCoefficient; }

private:
    float envelope = 0.0f;
    float riseCoefficient = 1.0f;
    float fallCoefficient = 0.0f;
    float fallTime = 0.1f;
};
