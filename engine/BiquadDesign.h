#pragma once

#include <cmath>

// Filter types by their stored int value.
struct BiquadType
{
    enum : int
    {
        peak = 0,
        lowShelf = 1,
        highShelf = 2,
        lowPass = 3,
        highPass = 4
    };
};

// One channel of a Direct Form I section: coefficients normalised by a0, then state.
template <typename SampleType> struct BiquadSection
{
    SampleType a1 = 0, a2 = 0;
    SampleType b0 = 0, b1 = 0, b2 = 0;
    SampleType x1 = 0, x2 = 0;
    SampleType y1 = 0, y2 = 0;
};

template <typename SampleType> struct BiquadCoefficients
{
    SampleType a1, a2, b0, b1, b2;
};

// Cookbook biquads with this engine's own reading of q. Every step is in
// SampleType and in the written order: the output high-pass magnifies a change
// of rounding in these numbers many thousand times.
template <typename SampleType>
BiquadCoefficients<SampleType> designBiquad(int type, SampleType frequency, SampleType q,
                                            SampleType gainDb, float sampleRate) noexcept
{
    using S = SampleType;
    const S one = S(1);
    const S half = static_cast<S>(0.5f);

    const S w0 = frequency * static_cast<S>(6.2831855f) / static_cast<S>(sampleRate);
    // ln 2 / 2 is formed in single precision in every instantiation.
    const S h = static_cast<S>(std::log(2.0f) * 0.5f);
    const S c = std::cos(w0);

    S alpha = 0;
    S beta = 0;
    S A = 1;

    if (type == BiquadType::lowShelf || type == BiquadType::highShelf)
    {
        A = std::pow(S(10), gainDb / S(40));
        // q 0.2..12 maps to 3.33..0.667 octaves.
        const S bw =
            one / ((q - static_cast<S>(0.2f)) / static_cast<S>(11.8f) * static_cast<S>(1.2f) +
                   static_cast<S>(0.3f));
        const S t = std::sinh(h * bw);
        const S qe = one / (t + t);
        const S k = one / A + A;
        const S slope = one / ((std::pow(one / qe, S(2)) - S(2)) / k + one);
        alpha = std::sqrt((one / slope - one) * k + S(2)) * (std::sin(w0) * half);
        beta = alpha * (std::sqrt(A) + std::sqrt(A));
    }
    else
    {
        if (type == BiquadType::peak)
            A = std::pow(S(10), gainDb / S(40));
        // q is read as the reciprocal of a bandwidth in octaves, without the
        // cookbook's w0 / sin(w0) correction.
        const S t = std::sinh(h * (one / q));
        const S qe = one / (t + t);
        alpha = std::sin(w0) / (qe + qe);
    }

    S b0, b1, b2, a0, a1, a2;
    switch (type)
    {
    case BiquadType::peak:
        b0 = A * alpha + one;
        b1 = c * S(-2);
        b2 = one - A * alpha;
        a0 = alpha / A + one;
        a1 = c * S(-2);
        a2 = one - alpha / A;
        break;
    case BiquadType::lowShelf:
        b0 = (beta + ((A + one) - (A - one) * c)) * A;
        b1 = ((A - one) - c * (A + one)) * (A + A);
        b2 = (((A + one) - (A - one) * c) - beta) * A;
        a0 = ((A + one) + (A - one) * c) + beta;
        a1 = ((A - one) + c * (A + one)) * S(-2);
        a2 = ((A + one) + (A - one) * c) - beta;
        break;
    case BiquadType::highShelf:
    {
        b0 = (beta + ((A + one) + (A - one) * c)) * A;
        b1 = ((A - one) + (A + one) * c) * (A * S(-2));
        b2 = (((A + one) + (A - one) * c) - beta) * A;
        a0 = ((A + one) - (A - one) * c) + beta;
        const S d = (A - one) - (A + one) * c;
        a1 = d + d;
        a2 = ((A + one) - (A - one) * c) - beta;
        break;
    }
    case BiquadType::lowPass:
        b0 = (one - c) * half;
        b1 = one - c;
        b2 = (one - c) * half;
        a0 = alpha + one;
        a1 = c * S(-2);
        a2 = one - alpha;
        break;
    case BiquadType::highPass:
        b0 = (c + one) * half;
        b1 = -(c + one);
        b2 = (c + one) * half;
        a0 = alpha + one;
        a1 = c * S(-2);
        a2 = one - alpha;
        break;
    default:
        // Unknown types pass the signal through unchanged.
        return {S(0), S(0), one, S(0), S(0)};
    }

    return {a1 / a0, a2 / a0, b0 / a0, b1 / a0, b2 / a0};
}
