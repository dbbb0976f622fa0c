#pragma once

#include <cmath>

// Maps the compressor's linear gain (1 = no reduction) to the VU needle's
// position in [0, 1]. The polynomial was fitted to the needle's printed scale, so
// the artwork generator places the scale's marks with this same function.
inline float gainReductionMeterCurve(double g) noexcept
{
    // Rising order of power; g^2 as (1.47376 g) g and the higher powers through
    // pow, exactly as the scale was fitted.
    const double p = 0.3941142 * g + 0.000265126 + 1.47376 * g * g - 2.784559 * std::pow(g, 3.0) +
                     3.744436 * std::pow(g, 4.0) - 1.828593 * std::pow(g, 5.0);
    const auto f = static_cast<float>(p);
    if (f < 0.0f)
        return 0.0f;
    if (f > 1.0f)
        return 1.0f;
    return f;
}
