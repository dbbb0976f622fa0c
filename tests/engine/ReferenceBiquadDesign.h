/*
 * Computes second-order filter coefficients in float or double with one rounded operation per
 * statement, so a test can compare an engine's coefficients against them bit for bit. The
 * constants struct supplies the multipliers, and its double specialization holds the float values
 * widened exactly. Types 0, 1 and 2 use the gain in decibels, types 3 and 4 ignore it, and any
 * other type returns all zeros.
 */
#pragma once

#include <array>
#include <cmath>

// The biquad design written out one rounding at a time, independently of the
// engine's code, so that a test can demand bit-equal coefficients. The double
// form uses the single-precision constants widened to double, written out here
// as the exact doubles they become.
template <typename S> struct ReferenceDesignConstants;

template <> struct ReferenceDesignConstants<float>
{
    static constexpr float twoPi = 6.2831855f;
    static constexpr float bwOffset = 0.2f;
    static constexpr float bwSpan = 11.8f;
    static constexpr float bwScale = 1.2f;
    static constexpr float bwBase = 0.3f;
};

template <> struct ReferenceDesignConstants<double>
{
    static constexpr double twoPi = 6.2831854820251465;
    static constexpr double bwOffset = 0.20000000298023224;
    static constexpr double bwSpan = 11.800000190734863;
    static constexpr double bwScale = 1.2000000476837158;
    static constexpr double bwBase = 0.30000001192092896;
};

// Returns {a1, a2, b0, b1, b2}, each divided by a0.
template <typename S>
std::array<S, 5> referenceBiquadDesign(int type, S frequency, S q, S gainDb, float sampleRate)
{
    using K = ReferenceDesignConstants<S>;
    const S one = 1;
    const S two = 2;
    const S half = static_cast<S>(0.5f);

    // The product is rounded in S before the division. The sample rate is a float parameter in
    // both forms and is widened only here.
    S w0 = frequency * K::twoPi;
    w0 = w0 / static_cast<S>(sampleRate);

    // ln 2 / 2 is a single-precision number in both forms.
    const float halfLn2 = 0.6931472f * 0.5f;
    const S h = static_cast<S>(halfLn2);

    S A = 1;
    S alpha;
    S beta = 0;
    if (type == 1 || type == 2)
    {
        A = std::pow(S(10), gainDb / S(40));
        // bw is the reciprocal of a linear map of q, and each of the four steps rounds on its own.
        S bw = q - K::bwOffset;
        bw = bw / K::bwSpan;
        bw = bw * K::bwScale;
        bw = bw + K::bwBase;
        bw = one / bw;
        const S t = std::sinh(h * bw);
        const S qe = one / (t + t);
        const S k = one / A + A;
        const S qeSquared = std::pow(one / qe, two);
        S slope = qeSquared - two;
        slope = slope / k;
        slope = slope + one;
        slope = one / slope;
        // Algebraically slope is k / (k + (1/qe)^2 - 2), so root comes back to 1/qe and alpha
        // equals sin(w0) / (2 qe), the same form as the other branch. The detour changes only the
        // rounding, and the bit-equal comparison depends on that rounding.
        S root = one / slope - one;
        root = root * k;
        root = root + two;
        root = std::sqrt(root);
        alpha = root * (std::sin(w0) * half);
        const S sqrtA = std::sqrt(A);
        // beta is 2 sqrt(A) alpha and is read only by cases 1 and 2. Every other type leaves it at
        // 0.
        beta = alpha * (sqrtA + sqrtA);
    }
    else
    {
        // Only type 0 takes the gain here, so types 3 and 4 keep A = 1.
        if (type == 0)
            A = std::pow(S(10), gainDb / S(40));
        const S reciprocalQ = one / q;
        const S t = std::sinh(h * reciprocalQ);
        const S qe = one / (t + t);
        alpha = std::sin(w0) / (qe + qe);
    }

    const S c = std::cos(w0);
    const S ap1 = A + one;
    const S am1 = A - one;
    // These defaults are what an unknown type returns: the b values are zero and a0 = 1, so all
    // five outputs are 0.
    S b0 = 0, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (type)
    {
    // With gainDb = 0, A = 1 and the numerator equals the denominator in cases 0, 1 and 2, so the
    // filter passes the signal unchanged. In case 1, for example, am1 = 0 gives b1 = a1 = -4c.
    case 0:
        b0 = A * alpha + one;
        b1 = c * S(-2);
        b2 = one - A * alpha;
        a0 = alpha / A + one;
        a1 = c * S(-2);
        a2 = one - alpha / A;
        break;
    case 1:
    {
        const S minus = ap1 - am1 * c;
        const S plus = ap1 + am1 * c;
        b0 = (beta + minus) * A;
        b1 = (am1 - c * ap1) * (A + A);
        b2 = (minus - beta) * A;
        a0 = plus + beta;
        a1 = (am1 + c * ap1) * S(-2);
        a2 = plus - beta;
        break;
    }
    case 2:
    {
        const S plus = ap1 + am1 * c;
        const S minus = ap1 - am1 * c;
        b0 = (beta + plus) * A;
        b1 = (am1 + ap1 * c) * (A * S(-2));
        b2 = (plus - beta) * A;
        a0 = minus + beta;
        const S d = am1 - ap1 * c;
        a1 = d + d;
        a2 = minus - beta;
        break;
    }
    // Here b0 - b1 + b2 = 0, which puts a zero at w0 = pi.
    case 3:
        b1 = one - c;
        b0 = b1 * half;
        b2 = b1 * half;
        a0 = alpha + one;
        a1 = c * S(-2);
        a2 = one - alpha;
        break;
    // Here b0 + b1 + b2 = 0, which puts a zero at DC.
    case 4:
        b1 = -(c + one);
        b0 = (c + one) * half;
        b2 = (c + one) * half;
        a0 = alpha + one;
        a1 = c * S(-2);
        a2 = one - alpha;
        break;
    default:
        break;
    }
    // Dividing a0 out last means the caller treats a0 as 1.
    return {a1 / a0, a2 / a0, b0 / a0, b1 / a0, b2 / a0};
}
