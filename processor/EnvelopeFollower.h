#pragma once

#include <cmath>

// Follower with one coefficient for a falling input (time A) and one for a rising
// or equal input (time B). The input is not rectified.
class EnvelopeFollower
{
public:
    EnvelopeFollower(float sampleRate, float timeASeconds, float timeBSeconds) noexcept
        : sampleRateHz(sampleRate), timeA(timeASeconds), timeB(timeBSeconds)
    {
        coefficientA = coefficientFor(timeA);
        coefficientB = coefficientFor(timeB);
    }

    // Also forgets the current envelope.
    void setSampleRate(float sampleRate) noexcept
    {
        sampleRateHz = sampleRate;
        envelope = 0.0f;
        coefficientA = coefficientFor(timeA);
        coefficientB = coefficientFor(timeB);
    }

    float processSample(float input) noexcept
    {
        const double c = input < envelope ? coefficientA : coefficientB;
        envelope = static_cast<float>(static_cast<double>(envelope) +
                                      static_cast<double>(input - envelope) * c);
        return envelope;
    }

    void setTimeA(float seconds) noexcept
    {
        timeA = seconds;
        coefficientA = coefficientFor(timeA);
    }

    void setTimeB(float seconds) noexcept
    {
        timeB = seconds;
        coefficientB = coefficientFor(timeB);
    }

    double getCoefficientA() const noexcept { return coefficientA; }
    double getCoefficientB() const noexcept { return coefficientB; }

private:
    // The exponential in single precision, the subtraction from 1 in double.
    double coefficientFor(float seconds) const noexcept
    {
        return 1.0 - static_cast<double>(std::exp(-1.0f / (sampleRateHz * seconds)));
    }

    float sampleRateHz;
    float envelope = 0.0f;
    double coefficientA = 0.0;
    double coefficientB = 0.0;
    float timeA;
    float timeB;
};
