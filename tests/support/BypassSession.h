#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

// A host's bypass switched on and off while a signal plays, for the processor
// in-process and for the built bundles alike, and what to measure in the result.
namespace test
{
// The host's block size, the blocks at which its bypass switches (on at the
// first, off at the second, and so on) and, optionally, the block at which the
// oversampling factor changes.
struct BypassSchedule
{
    int blockSize = 512;
    int numBlocks = 200;
    std::vector<int> toggleBlocks{40, 80, 120, 160};
    int factorChangeBlock = -1;
    // Samples after a toggle that may carry its crossfade: 21 ms at 48 kHz, well
    // over a fade of a few milliseconds.
    int fadeWindow = 1024;
    // The start of the output left out of the step figure: the gain stages fade
    // the very first 20 ms in.
    int settle = 4800;

    int length() const { return blockSize * numBlocks; }
    int toggleSample(size_t i) const { return toggleBlocks[i] * blockSize; }
    int factorChangeSample() const { return factorChangeBlock * blockSize; }
    bool bypassedAt(int block) const
    {
        const auto passed = std::upper_bound(toggleBlocks.begin(), toggleBlocks.end(), block) -
                            toggleBlocks.begin();
        return passed % 2 == 1;
    }

    struct Span
    {
        int from, to;
        bool afterFactorChange;
    };

    // The bypassed, or active, stretches at least a fade window away from the
    // toggle that began them, split where the factor changes.
    std::vector<Span> settledSpans(bool bypassed) const
    {
        std::vector<Span> spans;
        int from = 0;
        bool state = false;
        for (size_t i = 0; i <= toggleBlocks.size(); ++i)
        {
            const int to = i < toggleBlocks.size() ? toggleSample(i) : length();
            if (state == bypassed && to > from)
            {
                const int change = factorChangeBlock < 0 ? length() : factorChangeSample();
                if (change > from && change < to)
                {
                    spans.push_back({from, change, false});
                    spans.push_back({change, to, true});
                }
                else
                {
                    spans.push_back({from, to, change <= from});
                }
            }
            from = to + fadeWindow;
            state = !state;
        }
        return spans;
    }
};

// Feeds `signal` through in the schedule's blocks, in place. `process` runs one
// block, bypassed or not; `beforeBlock` (if given) may change settings first.
inline void playWithBypass(juce::AudioBuffer<float>& signal, const BypassSchedule& schedule,
                           const std::function<void(juce::AudioBuffer<float>&, bool)>& process,
                           const std::function<void(int)>& beforeBlock = nullptr)
{
    for (int block = 0; block < schedule.numBlocks; ++block)
    {
        if (beforeBlock)
            beforeBlock(block);
        juce::AudioBuffer<float> view(signal.getArrayOfWritePointers(), signal.getNumChannels(),
                                      block * schedule.blockSize, schedule.blockSize);
        process(view, schedule.bypassedAt(block));
    }
}

// The delay d in [0, maxDelay] for which every channel's output at n holds the
// bits of the input at n - d, for every n in [from, to); -1 when there is none.
inline int exactDelay(const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                      int from, int to, int maxDelay = 64)
{
    for (int d = 0; d <= std::min(maxDelay, from); ++d)
    {
        bool all = true;
        for (int ch = 0; ch < output.getNumChannels() && all; ++ch)
            all = std::memcmp(output.getReadPointer(ch, from), input.getReadPointer(ch, from - d),
                              sizeof(float) * static_cast<size_t>(to - from)) == 0;
        if (all)
            return d;
    }
    return -1;
}

// The largest difference between neighbouring samples at n in [from, to).
inline float largestStep(const juce::AudioBuffer<float>& b, int from, int to)
{
    float largest = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
    {
        const float* x = b.getReadPointer(ch);
        for (int n = std::max(from, 1); n < to; ++n)
            largest = std::max(largest, std::abs(x[n] - x[n - 1]));
    }
    return largest;
}

// The largest step in each toggle's fade window, over the largest step anywhere
// else after the settling time (a factor change, which moves the output by the
// change of latency, left out too).
inline std::vector<double> stepRatiosAtToggles(const juce::AudioBuffer<float>& output,
                                               const BypassSchedule& schedule)
{
    std::vector<int> events;
    for (size_t i = 0; i < schedule.toggleBlocks.size(); ++i)
        events.push_back(schedule.toggleSample(i));
    if (schedule.factorChangeBlock >= 0)
        events.push_back(schedule.factorChangeSample());
    std::sort(events.begin(), events.end());

    float elsewhere = 0.0f;
    int from = schedule.settle;
    for (size_t i = 0; i <= events.size(); ++i)
    {
        const int to = i < events.size() ? events[i] : output.getNumSamples();
        if (to > from)
            elsewhere = std::max(elsewhere, largestStep(output, from, to));
        from = std::max(from, to + schedule.fadeWindow);
    }

    std::vector<double> ratios;
    for (size_t i = 0; i < schedule.toggleBlocks.size(); ++i)
    {
        const int t = schedule.toggleSample(i);
        ratios.push_back(static_cast<double>(largestStep(output, t, t + schedule.fadeWindow)) /
                         static_cast<double>(elsewhere));
    }
    return ratios;
}

// Samples in [from, to) whose bits differ between two renders.
inline int differingSamples(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                            int from, int to)
{
    int differing = 0;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int n = from; n < to; ++n)
            if (std::memcmp(a.getReadPointer(ch, n), b.getReadPointer(ch, n), sizeof(float)) != 0)
                ++differing;
    return differing;
}

// What a session with the bypass switched shows against one of the same input
// and settings in which it never was.
struct BypassFindings
{
    // Per settled bypassed span: the exact delay of the output behind the input
    // (-1 for none), and the latency reported for that span.
    std::vector<int> delays;
    std::vector<int> latencies;
    // Per toggle (stepRatiosAtToggles).
    std::vector<double> stepRatios;
    // Samples of the settled active spans that differ from the other session.
    int changedSamples = 0;
};

inline BypassFindings examineBypass(const juce::AudioBuffer<float>& input,
                                    const juce::AudioBuffer<float>& output,
                                    const juce::AudioBuffer<float>& neverBypassed,
                                    const BypassSchedule& schedule, int latency,
                                    int latencyAfterFactorChange)
{
    BypassFindings f;
    for (const auto& span : schedule.settledSpans(true))
    {
        f.delays.push_back(exactDelay(input, output, span.from, span.to));
        f.latencies.push_back(span.afterFactorChange ? latencyAfterFactorChange : latency);
    }
    f.stepRatios = stepRatiosAtToggles(output, schedule);
    for (const auto& span : schedule.settledSpans(false))
        f.changedSamples += differingSamples(output, neverBypassed, span.from, span.to);
    return f;
}
} // namespace test
