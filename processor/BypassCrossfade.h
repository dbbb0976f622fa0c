#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// What the host hears while it bypasses the plug-in: the input, delayed by the
// latency the plug-in reports, so that the host's delay compensation keeps the
// track in time; and at each toggle a linear crossfade between the processed
// signal and that delayed input, so that neither way clicks. The two signals are
// nearly the same waveform, so the gains sum to one rather than keep the power.
//
// Each channel's storage holds the last `historyLength` input samples, followed by
// the current block's input: the delayed input is a window into it, and the
// history moves up after every block.
class BypassCrossfade
{
public:
    static constexpr double fadeSeconds = 0.01;

    // Allocates. maxLatency: the largest latency any factor reports, which is as
    // much input as the bypass must remember.
    void prepare(int numChannels, int maxBlock, int maxLatency, double sampleRate)
    {
        const bool wasBypassed = fadeLength > 0 && position == fadeLength;
        historyLength = std::max(0, maxLatency);
        storage.setSize(std::max(1, numChannels), historyLength + std::max(1, maxBlock));
        storage.clear();
        // 10 ms at any real rate; at least one sample however slow the rate, and
        // a bounded count however fast.
        const double samples = std::round(sampleRate * fadeSeconds);
        fadeLength = samples >= 1.0 ? static_cast<int>(std::min(samples, 65536.0)) : 1;
        position = wasBypassed ? fadeLength : 0;
    }

    // True while the processed signal goes out unchanged: not bypassed, and no
    // fade under way.
    bool isPlainlyActive(bool bypassed) const noexcept { return !bypassed && position == 0; }

    // On the plain path: keeps the end of the block's input (before anything
    // writes over it) for a bypass that may start with the next block.
    void rememberInput(const juce::AudioBuffer<float>& input, int numChannels) noexcept
    {
        const int n = input.getNumSamples();
        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* history = storage.getWritePointer(ch);
            const float* in = input.getReadPointer(ch);
            if (n >= historyLength)
            {
                copy(history, in + n - historyLength, historyLength);
            }
            else
            {
                std::memmove(history, history + n,
                             sizeof(float) * static_cast<size_t>(historyLength - n));
                copy(history + historyLength - n, in, n);
            }
        }
    }

    // Before the chain runs: takes the block's input behind the history.
    void takeInput(const juce::AudioBuffer<float>& input, int numChannels) noexcept
    {
        for (int ch = 0; ch < numChannels; ++ch)
            copy(storage.getWritePointer(ch) + historyLength, input.getReadPointer(ch),
                 input.getNumSamples());
    }

    // After the chain ran on `buffer` (the block taken in): writes the output,
    // faded toward the delayed input while bypassed and toward the processed
    // signal otherwise, and moves the history up.
    void mix(juce::AudioBuffer<float>& buffer, int numChannels, int latency, bool bypassed) noexcept
    {
        const int n = buffer.getNumSamples();
        const int delay = std::clamp(latency, 0, historyLength);
        const int target = bypassed ? fadeLength : 0;
        const int fading = std::min(n, std::abs(target - position));
        const int direction = target > position ? 1 : -1;
        const auto length = static_cast<float>(fadeLength);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* out = buffer.getWritePointer(ch);
            const float* delayed = storage.getReadPointer(ch) + historyLength - delay;
            int p = position;
            for (int i = 0; i < fading; ++i)
            {
                p += direction;
                const float g = static_cast<float>(p) / length;
                out[i] = (1.0f - g) * out[i] + g * delayed[i];
            }
            // Past the fade the output is one of the two signals as it is.
            if (bypassed)
                copy(out + fading, delayed + fading, n - fading);
        }
        position += direction * fading;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* history = storage.getWritePointer(ch);
            std::memmove(history, history + n, sizeof(float) * static_cast<size_t>(historyLength));
        }
    }

private:
    static void copy(float* destination, const float* source, int numSamples) noexcept
    {
        if (numSamples > 0)
            std::memcpy(destination, source, sizeof(float) * static_cast<size_t>(numSamples));
    }

    juce::AudioBuffer<float> storage;
    int historyLength = 0;
    int fadeLength = 0;
    // 0 = the processed signal, fadeLength = the delayed input.
    int position = 0;
};
