#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// A short stereo drum loop synthesised in code (kick, snare, hats), loud enough
// for the compressor to work on: two bars at 110 BPM, repeated to fill the frames
// asked for, with peaks at 0.95. The demo that the render tool plays, and the
// signal the tests and benchmarks feed the plug-in and its engine.
//
// Plain C++ on purpose: the engine's tests and benchmark build without the
// framework. Deterministic: the same rate and length give the same samples, bit
// for bit, on every build (the noise is the framework's Random sequence, seeded
// the same, written out here).
namespace DemoDrumLoop
{
namespace detail
{
constexpr double bpm = 110.0;
constexpr double pi = 3.141592653589793238;

enum Voice
{
    kick = 1,
    snare = 2,
    closedHat = 4,
    openHat = 8
};

// Sixteen sixteenth notes per bar, two bars.
constexpr int pattern[32] = {
    kick | closedHat, 0, closedHat, 0, snare | closedHat, 0, closedHat, kick,
    kick | closedHat, 0, closedHat, 0, snare | closedHat, 0, closedHat, 0,
    kick | closedHat, 0, closedHat, 0, snare | closedHat, 0, closedHat, kick,
    kick | closedHat, 0, kick,      0, snare | closedHat, 0, openHat,   0,
};

// The 48-bit linear congruential sequence of the framework's Random, as doubles
// in [0, 1).
class Noise
{
public:
    explicit Noise(std::uint64_t seedValue) : seed(seedValue) {}

    double next()
    {
        seed = (seed * 0x5deece66dULL + 11) & 0xffffffffffffULL;
        const auto bits = static_cast<std::uint32_t>(seed >> 16);
        return bits / (std::numeric_limits<std::uint32_t>::max() + 1.0);
    }

private:
    std::uint64_t seed;
};

// One voice's sample at time t seconds after its hit; `noise` is white noise.
inline double kickAt(double t)
{
    const double phase =
        2.0 * pi * (45.0 * t + (120.0 - 45.0) / 30.0 * (1.0 - std::exp(-30.0 * t)));
    return std::sin(phase) * std::exp(-t / 0.35) + 0.3 * std::exp(-t / 0.004);
}

inline double snareAt(double t, double noise)
{
    return 0.5 * std::sin(2.0 * pi * 190.0 * t) * std::exp(-t / 0.08) +
           0.7 * noise * std::exp(-t / 0.18);
}

inline double hatAt(double t, double noise, double decay)
{
    return noise * std::exp(-t / decay);
}
} // namespace detail

// Writes the loop's first `numFrames` frames at `sampleRate` into `left` and
// `right`. The peak is set over the frames written, so a shorter render is not
// the start of a longer one scaled alike.
inline void render(double sampleRate, float* left, float* right, int numFrames)
{
    using namespace detail;
    if (numFrames <= 0)
        return;
    std::fill(left, left + numFrames, 0.0f);
    std::fill(right, right + numFrames, 0.0f);

    const double step = 60.0 / bpm / 4.0;
    const int stepFrames = std::max(1, static_cast<int>(step * sampleRate));
    const int voiceLength = static_cast<int>(sampleRate * 1.5);
    Noise random(0x5eed);
    double hatState = 0.0, snareState = 0.0, previousNoise = 0.0;

    for (int start = 0, n = 0; start < numFrames; start += stepFrames, ++n)
    {
        const int voices = pattern[n % 32];
        if (voices == 0)
            continue;
        const double accent = (n % 4 == 0) ? 1.0 : 0.8;
        for (int i = 0; i < voiceLength && start + i < numFrames; ++i)
        {
            const double t = i / sampleRate;
            const double noise = random.next() * 2.0 - 1.0;
            // Brighter noise for the hats, a softer one for the snare.
            const double bright = noise - previousNoise;
            previousNoise = noise;
            hatState = 0.5 * hatState + 0.5 * bright;
            snareState = 0.7 * snareState + 0.3 * noise;

            double l = 0.0, r = 0.0;
            if (voices & kick)
            {
                const double k = 0.95 * accent * kickAt(t);
                l += k;
                r += k;
            }
            if (voices & snare)
            {
                const double s = 0.8 * snareAt(t, snareState * 2.0);
                l += 0.9 * s;
                r += s;
            }
            if (voices & (closedHat | openHat))
            {
                const double h =
                    0.35 * accent * hatAt(t, hatState, (voices & openHat) ? 0.25 : 0.035);
                l += 0.6 * h;
                r += h;
            }
            // Hits overlap: each adds onto what the earlier ones left, in float.
            left[start + i] += static_cast<float>(l);
            right[start + i] += static_cast<float>(r);
        }
    }

    // Peaks just under full scale.
    float peak = 0.0f;
    for (int i = 0; i < numFrames; ++i)
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    if (peak > 0.0f)
    {
        const float gain = 0.95f / peak;
        for (int i = 0; i < numFrames; ++i)
        {
            left[i] *= gain;
            right[i] *= gain;
        }
    }
}

// The number of frames in `seconds` of the loop (at least one).
inline int framesIn(double sampleRate, double seconds)
{
    return std::max(1, static_cast<int>(sampleRate * seconds));
}
} // namespace DemoDrumLoop
