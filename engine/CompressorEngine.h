#pragma once

#include "CompressorCore.h"
#include "CompressorEngineBase.h"

#include <cmath>
#include <memory>

// The compressor as the processor holds it. All state lives in one core that is
// allocated here and nowhere else, so the per-frame path never allocates.
//
// Every operation that processes frames sets flush-to-zero and
// denormals-are-zero on the calling thread as it is entered and leaves them set
// (FlushToZero.h); nothing inside it looks at the mode again.
template <typename SampleType>
class CompressorEngine final : public CompressorEngineBase<SampleType>
{
public:
    using S = SampleType;

    CompressorEngine() : core(std::make_unique<CompressorCore<S>>()) {}
    ~CompressorEngine() override = default;

    // The core is owned exclusively and never null while the engine lives.
    CompressorEngine(const CompressorEngine&) = delete;
    CompressorEngine& operator=(const CompressorEngine&) = delete;

    // Rates everything and clears only the output filters; the gain reduction
    // and every glide carry on from where they were.
    void prepare(float sampleRate) noexcept override { core->prepare(sampleRate); }

    // Starts the core again from a new engine's state at the current rate:
    // envelopes, glides and filters as after construction and prepare, while
    // every setting stays (CompressorCore::takeSettingsFrom). Meant for
    // recovering a core whose state is no longer finite; prepare keeps the
    // envelopes on purpose and so cannot.
    void reset() noexcept
    {
        CompressorCore<S> fresh;
        fresh.takeSettingsFrom(*core);
        fresh.prepare(core->highPass.getSampleRate());
        *core = fresh;
    }

    void processSample(S* sample, S sidechain) noexcept override
    {
        S right = *sample;
        core->process(sample, &right, sidechain);
    }

    void processStereo(S* left, S* right, S sidechain) noexcept override
    {
        core->process(left, right, sidechain);
    }

    // A block of frames with the bits that processStereo() gives them one by one,
    // or with `right` null those of processSample(). Each detector sample is
    // `sidechain[i] * sidechainScale` (`sidechain` may be null: no feed).
    // `watchInput(left, right)` sees each frame's input first, in order.
    template <typename InputWatcher = typename CompressorCore<S>::IgnoreInput>
    void processBlock(S* left, S* right, const S* sidechain, S sidechainScale, size_t numFrames,
                      InputWatcher&& watchInput = {}) noexcept
    {
        core->processBlock(left, right, sidechain, sidechainScale, numFrames, watchInput);
    }

    void setSidechainEnabled(bool enabled) noexcept override
    {
        core->gainComputer.sidechainEnabled = enabled;
    }

    virtual void setLimitMode(bool limit) noexcept
    {
        core->gainComputer.ratio = limit ? S(100) : S(4);
    }

    virtual void setInputGain(S gainDb) noexcept
    {
        const S g = decibelsToGain(gainDb);
        core->inputGain.value = g;
        core->sidechainGain.value = g;
    }

    virtual void setThreshold(S thresholdDb) noexcept
    {
        auto& gc = core->gainComputer;
        gc.thresholdDb = thresholdDb;
        gc.kneeLowerDb = thresholdDb - gc.kneeWidthDb * static_cast<S>(0.5f);
        gc.kneeUpperDb = gc.kneeWidthDb * static_cast<S>(0.5f) + thresholdDb;
    }

    virtual void setOutputGain(S gainDb) noexcept
    {
        core->outputGain.value = decibelsToGain(gainDb);
    }

    virtual S getGainReduction() const noexcept { return core->gainComputer.gainReductionDb; }

    // Read access for tests and diagnostics; the processor never needs it.
    const CompressorCore<S>& getCore() const noexcept { return *core; }

private:
    static S decibelsToGain(S gainDb) noexcept { return std::pow(S(10), gainDb / S(20)); }

    std::unique_ptr<CompressorCore<S>> core;
};
