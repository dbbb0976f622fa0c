/*
 * Synthesises a stereo drum loop: a two-bar sixteenth-note pattern at a fixed tempo triggers kick,
 * snare and hat voices built from sine sweeps and filtered noise, which are summed into a buffer
 * that is then normalised. The random generator has a fixed seed, and the noise filter states
 * carry over from hit to hit, so the same sample rate and length always give the same samples.
 */
#include "DemoDrumLoop.h"

#include <cmath>

namespace
{
constexpr double bpm = 110.0;
constexpr double pi = juce::MathConstants<double>::pi;

enum Voice
{
    // The values are powers of two, so one step can combine voices with '|' and test them with
    // '&'.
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

struct Hit
{
    int voice;
    double velocity;
};

// One voice's sample at time t seconds after its hit; `noise` is white noise.
double kickAt(double t)
{
    // The frequency of this phase is its derivative, 45 + 75·exp(-30t) Hz, which starts at 120 Hz
    // and falls toward 45 Hz within about a tenth of a second; the second term adds a 4 ms attack
    // click.
    const double phase =
        2.0 * pi * (45.0 * t + (120.0 - 45.0) / 30.0 * (1.0 - std::exp(-30.0 * t)));
    return std::sin(phase) * std::exp(-t / 0.35) + 0.3 * std::exp(-t / 0.004);
}

double snareAt(double t, double noise)
{
    // A 190 Hz body fading over 80 ms sits under a longer noise tail of 180 ms.
    return 0.5 * std::sin(2.0 * pi * 190.0 * t) * std::exp(-t / 0.08) +
           0.7 * noise * std::exp(-t / 0.18);
}

double hatAt(double t, double noise, double decay)
{
    return noise * std::exp(-t / decay);
}
} // namespace

namespace DemoDrumLoop
{
juce::AudioBuffer<float> render(double sampleRate, double seconds)
{
    // The buffer always has at least one sample, even for zero or negative seconds.
    const int numSamples = juce::jmax(1, static_cast<int>(sampleRate * seconds));
    juce::AudioBuffer<float> out(2, numSamples);
    out.clear();

    // This is one sixteenth note: 60/110/4 ≈ 0.1364 s, which is 6545 samples at 48 kHz after
    // rounding down.
    const double step = 60.0 / bpm / 4.0;
    const int stepSamples = static_cast<int>(step * sampleRate);
    // Each hit rings for 1.5 s, which is many steps long, so later hits overlap earlier ones and
    // addSample sums them.
    const int voiceLength = static_cast<int>(sampleRate * 1.5);
    juce::Random random(0x5eed);
    double hatState = 0.0, snareState = 0.0, previousNoise = 0.0;

    for (int start = 0, n = 0; start < numSamples; start += stepSamples, ++n)
    {
        const int voices = pattern[n % 32];
        if (voices == 0)
            continue;
        // Hits on each quarter-note beat, every fourth step, are louder.
        const double accent = (n % 4 == 0) ? 1.0 : 0.8;
        for (int i = 0; i < voiceLength && start + i < numSamples; ++i)
        {
            const double t = i / sampleRate;
            const double noise = random.nextDouble() * 2.0 - 1.0;
            // Brighter noise for the hats, a softer one for the snare.
            const double bright = noise - previousNoise;
            previousNoise = noise;
            // hatState smooths the first difference of the noise, and snareState is a one-pole
            // low-pass of it; both carry on across hits.
            hatState = 0.5 * hatState + 0.5 * bright;
            snareState = 0.7 * snareState + 0.3 * noise;

            double left = 0.0, right = 0.0;
            if (voices & kick)
            {
                const double k = 0.95 * accent * kickAt(t);
                left += k;
                right += k;
            }
            if (voices & snare)
            {
                const double s = 0.8 * snareAt(t, snareState * 2.0);
                // Only the left channel is scaled down, which places the snare slightly right of
                // centre and the hats further right.
                left += 0.9 * s;
                right += s;
            }
            if (voices & (closedHat | openHat))
            {
                // An open hat in the step lengthens the decay from 35 ms to 250 ms.
                const double h =
                    0.35 * accent * hatAt(t, hatState, (voices & openHat) ? 0.25 : 0.035);
                left += 0.6 * h;
                right += h;
            }
            out.addSample(0, start + i, static_cast<float>(left));
            out.addSample(1, start + i, static_cast<float>(right));
        }
    }

    // Peaks just under full scale.
    const float peak = out.getMagnitude(0, numSamples);
    // A silent buffer is left as it is rather than divided by zero.
    if (peak > 0.0f)
        out.applyGain(0.95f / peak);
    return out;
}
} // namespace DemoDrumLoop
