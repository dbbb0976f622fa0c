#pragma once

#include <cmath>

// Samples that are not numbers or are infinite in rendered audio: how many, and
// the earliest (by time, then channel). A level meter reads past them, so the
// renderer looks for them on their own.
struct NonFiniteSamples
{
    long count = 0;
    int firstChannel = -1;
    int firstSample = -1;

    bool any() const noexcept { return count > 0; }
};

// Looks at samples start .. start + length - 1 of every channel.
inline NonFiniteSamples findNonFiniteSamples(const float* const* channels, int numChannels,
                                             int start, int length) noexcept
{
    NonFiniteSamples found;
    for (int i = start; i < start + length; ++i)
        for (int ch = 0; ch < numChannels; ++ch)
            if (!std::isfinite(channels[ch][i]))
            {
                if (found.count++ == 0)
                {
                    found.firstChannel = ch;
                    found.firstSample = i;
                }
            }
    return found;
}
