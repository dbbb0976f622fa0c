#pragma once

#include "NonFiniteSamples.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Peak and RMS of each channel of a stream that arrives a block at a time, and
// where its first sample that is not a finite number was. The sums run in the
// same order and precision as the framework's whole-buffer readings
// (AudioBuffer::getMagnitude and getRMSLevel), so a file's levels read the same
// whether it is measured at once or in blocks.
class RunningLevels
{
public:
    explicit RunningLevels(int numChannels)
        : peaks(static_cast<size_t>(numChannels), 0.0f),
          sumsOfSquares(static_cast<size_t>(numChannels), 0.0)
    {
    }

    int numChannels() const noexcept { return static_cast<int>(peaks.size()); }

    // Takes samples start .. start + length - 1 of every channel as the next part
    // of the stream.
    void add(const float* const* channels, int start, int length)
    {
        const auto found = findNonFiniteSamples(channels, numChannels(), start, length);
        if (found.any())
        {
            if (nonFinite.count == 0)
            {
                nonFinite.firstChannel = found.firstChannel;
                nonFinite.firstSample = static_cast<int>(frames) + found.firstSample - start;
            }
            nonFinite.count += found.count;
        }

        for (size_t ch = 0; ch < peaks.size(); ++ch)
        {
            const float* samples = channels[ch] + start;
            float peak = peaks[ch];
            double sum = sumsOfSquares[ch];
            for (int i = 0; i < length; ++i)
            {
                const float sample = samples[i];
                peak = std::max(peak, std::abs(sample));
                sum += sample * sample; // a float product, as the framework's
            }
            peaks[ch] = peak;
            sumsOfSquares[ch] = sum;
        }
        frames += length;
    }

    long long numFrames() const noexcept { return frames; }
    float peak(int channel) const { return peaks[static_cast<size_t>(channel)]; }
    float rms(int channel) const
    {
        return frames > 0
                   ? static_cast<float>(std::sqrt(sumsOfSquares[static_cast<size_t>(channel)] /
                                                  static_cast<double>(frames)))
                   : 0.0f;
    }
    // Positions count from the first sample added.
    const NonFiniteSamples& nonFiniteSamples() const noexcept { return nonFinite; }

private:
    std::vector<float> peaks;
    std::vector<double> sumsOfSquares;
    long long frames = 0;
    NonFiniteSamples nonFinite;
};
