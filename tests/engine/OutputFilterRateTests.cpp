#include "StereoBiquadFilter.h"

#include "ReferenceBiquadDesign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The engine's two output filters at every rate it can run at: the host's rates
// from 8 to 384 kHz, times 1, 2, 4 or 8.
namespace
{
struct OutputFilter
{
    const char* name;
    int type;
    float frequency;
};

const OutputFilter outputFilters[] = {{"high-pass 30 Hz", BiquadType::highPass, 30.0f},
                                      {"low-pass 15 kHz", BiquadType::lowPass, 15000.0f}};

std::vector<float> engineRates()
{
    std::vector<float> rates;
    for (const double host : {8000.0, 11025.0, 16000.0, 22050.0, 24000.0, 32000.0, 44100.0, 48000.0,
                              88200.0, 96000.0, 176400.0, 192000.0, 384000.0})
        for (const int factor : {1, 2, 4, 8})
            rates.push_back(static_cast<float>(host * factor));
    std::sort(rates.begin(), rates.end());
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
    return rates;
}

// The low-pass cannot sit at 15 kHz where that is near or past half the rate.
double intendedCorner(const OutputFilter& f, double rate)
{
    return std::min(static_cast<double>(f.frequency), 0.45 * rate);
}

// The magnitude of the cookbook design with q 0.5 read as two octaves, in long
// double.
double exactGainDb(int type, double corner, double rate, double frequency)
{
    using C = std::complex<long double>;
    const long double pi = 3.141592653589793238462643383279502884L;
    const long double w0 = 2.0L * pi * corner / rate;
    const long double alpha = std::sin(w0) * std::sinh(0.693147180559945309417L / 2.0L * 2.0L);
    const long double c = std::cos(w0);
    const long double b0 = type == BiquadType::lowPass ? (1 - c) / 2 : (1 + c) / 2;
    const long double b1 = type == BiquadType::lowPass ? 1 - c : -(1 + c);
    const C z = std::polar(1.0L, 2.0L * pi * frequency / rate);
    const C h = (b0 + b1 / z + b0 / (z * z)) / ((1 + alpha) - 2 * c / z + (1 - alpha) / (z * z));
    return static_cast<double>(20.0L * std::log10(std::abs(h)));
}

// One of the engine's output filters, set up as the engine sets it up.
StereoBiquadFilter<float> makeOutputFilter(const OutputFilter& f, float rate)
{
    StereoBiquadFilter<float> filter;
    filter.setType(f.type);
    filter.setGainDb(0.0f);
    filter.setQ(0.5f);
    filter.setFrequency(f.frequency);
    filter.prepare(rate);
    return filter;
}

// The filter's gain on a sine, over whole periods once it has settled.
double measuredGainDb(const OutputFilter& f, float rate, double frequency)
{
    auto filter = makeOutputFilter(f, rate);

    const double periods = std::max(4.0, std::round(0.05 * frequency));
    const auto settle = static_cast<long>(0.15 * rate);
    const auto length = static_cast<long>(std::round(periods * rate / frequency));
    double in = 0.0, out = 0.0;
    for (long i = 0; i < settle + length; ++i)
    {
        const float x = static_cast<float>(
            0.25 * std::sin(2.0 * 3.141592653589793 * frequency * static_cast<double>(i) / rate));
        float l = x, r = -x;
        filter.process(&l, &r);
        if (i >= settle)
        {
            in += static_cast<double>(x) * x;
            out += static_cast<double>(l) * l;
        }
    }
    return 10.0 * std::log10(out / in);
}
} // namespace

// Below 33.3 kHz the 15 kHz low-pass would be designed at or past half the rate
// (its poles left the unit circle: NaN within milliseconds at 22.05 kHz), and from
// 1.4 MHz on the single-precision 30 Hz high-pass put a pole on or outside it (a
// boost of 5 dB and more, or NaN). Measured against the exact design: within a
// hundredth of a decibel in the pass band and at the low-pass corner. At the
// high-pass corner the single-precision coefficients of 352.8 to 768 kHz are
// still off by up to 0.9 dB; those rates keep their bits.
TEST(OutputFilters, FollowTheirDesignAtEveryEngineRate)
{
    for (const float rate : engineRates())
        for (const auto& f : outputFilters)
        {
            const double corner = intendedCorner(f, rate);
            const struct
            {
                double frequency, toleranceDb;
            } points[] = {{1000.0, 0.02}, {corner, f.type == BiquadType::lowPass ? 0.02 : 1.0}};
            for (const auto& point : points)
            {
                const double measured = measuredGainDb(f, rate, point.frequency);
                const double exact = exactGainDb(f.type, corner, rate, point.frequency);
                EXPECT_NEAR(measured, exact, point.toleranceDb)
                    << f.name << " at " << rate << " Hz, " << point.frequency << " Hz";
            }
        }
}

// The rates that the plug-in ran at before (up to 96 kHz times 8) keep the
// single-precision section bit for bit; only the corner of the low-pass moves, and
// only where it could not stay.
TEST(OutputFilters, KeepThePlainSinglePrecisionSectionUpTo768kHz)
{
    for (const float rate : engineRates())
    {
        if (rate > 768000.0f)
            continue;
        for (const auto& f : outputFilters)
        {
            const float corner = std::min(f.frequency, rate * 0.45f);
            const auto k = referenceBiquadDesign<float>(f.type, corner, 0.5f, 0.0f, rate);
            auto filter = makeOutputFilter(f, rate);

            float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            std::uint32_t seed = 12345;
            int mismatches = 0;
            for (int i = 0; i < 4096; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                const float x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
                const float y = ((k[2] * x + k[3] * x1) + k[4] * x2) - k[0] * y1 - k[1] * y2;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                float l = x, r = x;
                filter.process(&l, &r);
                mismatches += std::memcmp(&l, &y, sizeof y) != 0;
            }
            EXPECT_EQ(mismatches, 0) << f.name << " at " << rate << " Hz";
        }
    }
}
