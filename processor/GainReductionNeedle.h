#pragma once

#include "GainReductionMeterCurve.h"

#include <cmath>
#include <cstring>

// The VU needle's position for the compressor's gain reduction in dB: exactly
// gainReductionMeterCurve(10^(dB / 20)), computed once per block.
//
// As written that takes four double-precision powers, the most a block pays for
// its meters, so two shortcuts give the same float for less:
// - a reduction equal to the last one (as while nothing is compressed) gives the
//   last position;
// - otherwise the gain comes from an exponential and the curve's higher powers
//   from products, each within a few units in the last place of a double of what
//   the powers give. The polynomial then lies within `curveErrorBound` of the
//   curve's own; where every value in that interval rounds to the same float,
//   that float is the curve's, and the needle shows it. Only where the interval
//   straddles a float's rounding boundary (a few times in a million, more often
//   very near the bottom of the scale) is the curve evaluated as written.
class GainReductionNeedle
{
public:
    float positionFor(float reductionDb) noexcept
    {
        if (!hasLast || !sameBits(reductionDb, lastReductionDb))
        {
            lastPosition = evaluate(reductionDb);
            lastReductionDb = reductionDb;
            hasLast = true;
        }
        return lastPosition;
    }

    // The curve as written: the definition the shortcut must match.
    static float exactPositionFor(float reductionDb) noexcept
    {
        return gainReductionMeterCurve(std::pow(10.0, static_cast<double>(reductionDb) / 20.0));
    }

    // How far the shortcut's polynomial may lie from the curve's, for gains in
    // (0, 1] (reductions of 0 to 300 dB). In units u = 2^-53: the exponential's
    // gain differs from the power's relatively by at most 2 |ln g| u plus the
    // exponential's own error, and the curve's slope is below 36, which moves the
    // polynomial by under 75u; the products against the library's powers (each
    // within an ulp) and the roundings of the additions that follow, with terms
    // below 8.4, add under 150u. That is under 2.5e-14; the bound leaves a margin
    // of forty for a library whose functions are less exact.
    static constexpr double curveErrorBound = 1.0e-12;

private:
    static float evaluate(float reductionDb) noexcept
    {
        const double exponent = static_cast<double>(reductionDb) / 20.0;
        // Outside 0 to -300 dB (and for a NaN) the bound is not made for: the
        // curve as written.
        if (!(exponent <= 0.0 && exponent >= -15.0))
            return exactPositionFor(reductionDb);

        const double g = std::exp(exponent * 2.302585092994045684);
        const double g2 = g * g;
        const double g3 = g2 * g;
        const double g4 = g2 * g2;
        const double g5 = g4 * g;
        // gainReductionMeterCurve's expression and order, with the products.
        const double p = 0.3941142 * g + 0.000265126 + 1.47376 * g * g - 2.784559 * g3 +
                         3.744436 * g4 - 1.828593 * g5;
        const auto low = static_cast<float>(p - curveErrorBound);
        const auto high = static_cast<float>(p + curveErrorBound);
        if (!sameBits(low, high))
            return exactPositionFor(reductionDb);

        // The curve's limits, on the float it rounds to.
        if (low < 0.0f)
            return 0.0f;
        if (low > 1.0f)
            return 1.0f;
        return low;
    }

    static bool sameBits(float a, float b) noexcept { return std::memcmp(&a, &b, sizeof a) == 0; }

    float lastReductionDb = 0.0f;
    float lastPosition = 0.0f;
    bool hasLast = false;
};
