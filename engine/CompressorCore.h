#pragma once

#include "GainComputer.h"
#include "SmoothedGain.h"
#include "StereoBiquadFilter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

// Everything one frame goes through: input trim, gain computer, output trim and
// the fixed output filters. Owned by the engine, which is its only user.
template <typename SampleType> class CompressorCore
{
public:
    using S = SampleType;

    // The input watcher of processBlock() that watches nothing.
    struct IgnoreInput
    {
        void operator()(S, S) const noexcept {}
    };

    CompressorCore() noexcept
    {
        gainComputer.ratio = S(4);
        gainComputer.dualEnvelope = true;

        // Computed now with the envelopes' default -4.605; the first prepare
        // recomputes them with the RC log set just below.
        gainComputer.fastEnvelope.setAttackMs(S(10));
        gainComputer.slowEnvelope.setAttackMs(S(10));
        gainComputer.fastEnvelope.setReleaseMs(S(60));
        gainComputer.slowEnvelope.setReleaseMs(S(15000));

        gainComputer.fastEnvelope.setTimeConstantLog(TimeConstants<S>::rcLog);
        gainComputer.slowEnvelopeMix = static_cast<S>(0.4);
        gainComputer.slowEnvelope.setTimeConstantLog(TimeConstants<S>::rcLog);

        highPass.setType(BiquadType::highPass);
        highPass.setGainDb(S(0));
        highPass.setQ(static_cast<S>(0.5f));
        highPass.setFrequency(S(30));

        lowPass.setType(BiquadType::lowPass);
        lowPass.setGainDb(S(0));
        lowPass.setQ(static_cast<S>(0.5f));
        lowPass.setFrequency(S(15000));
    }

    void prepare(float sampleRate) noexcept
    {
        const auto rate = static_cast<S>(sampleRate);
        inputGain.smoother.setSampleRate(rate);
        gainComputer.setSampleRate(sampleRate);
        highPass.prepare(sampleRate);
        lowPass.prepare(sampleRate);
        sidechainGain.smoother.setSampleRate(rate);
        outputGain.smoother.setSampleRate(rate);
    }

    // One frame, as the engine's processStereo() takes it.
    void process(S* left, S* right, S sidechain) noexcept
    {
        enableFlushToZero();
        processFrameInMode(left, right, sidechain);
    }

    // A block of frames, each with exactly the bits process() gives it. `right`
    // may be null for a mono signal, which runs as the engine's processSample does
    // (the right channel a copy of the left, its result dropped); `sidechain` may
    // be null for no detector feed. Each detector sample is scaled by
    // `sidechainScale` before the sidechain trim. The channels must not overlap.
    //
    // In the configuration the plug-in runs (no RMS detection, drive or knee; the
    // dual envelope) the frames go through in stages, each over a short run of
    // frames (processStages()). Any other configuration goes frame by frame.
    //
    // `watchInput(left, right)` sees every frame's input, in order, before the
    // frame is processed (for a mono signal, `right` is the copy of the left).
    // It runs inside the envelopes' loop, so that a watcher with a recursion of
    // its own, such as a level meter, overlaps with them rather than queue; like
    // the engine's own state it is copied into a local for each run of frames
    // and assigned back.
    template <typename InputWatcher = IgnoreInput>
    void processBlock(S* left, S* right, const S* sidechain, S sidechainScale, size_t numFrames,
                      InputWatcher&& watchInput = {}) noexcept
    {
        enableFlushToZero();
        if (!canStage())
        {
            for (size_t i = 0; i < numFrames; ++i)
                processFrameOfBlock(left, right, sidechain, sidechainScale, i, watchInput);
            return;
        }

        StageRun run;
        for (size_t done = 0; done < numFrames; done += stageFrames)
        {
            const size_t n = std::min(stageFrames, numFrames - done);
            S* r = right != nullptr ? right + done : run.monoRight;
            if (right == nullptr)
                std::copy(left + done, left + done + n, run.monoRight);
            processStages(run, left + done, r, sidechain != nullptr ? sidechain + done : nullptr,
                          sidechainScale, n, watchInput);
        }
    }

    // Whether processBlock() runs in stages in the current configuration.
    bool canStage() const noexcept
    {
        const auto& gc = gainComputer;
        return !gc.rmsDetection && !gc.driveEnabled && !(gc.kneeWidthDb > S(0)) && gc.dualEnvelope;
    }

    // Carries over everything an owner sets (the gain computer's settings and the
    // trims' targets) and nothing that moves as frames run.
    void takeSettingsFrom(const CompressorCore& other) noexcept
    {
        gainComputer.settings() = other.gainComputer.settings();
        inputGain.value = other.inputGain.value;
        outputGain.value = other.outputGain.value;
        sidechainGain.value = other.sidechainGain.value;
    }

    GainComputer<S> gainComputer;
    SmoothedGain<S> inputGain;
    SmoothedGain<S> outputGain;
    StereoBiquadFilter<S> highPass;
    StereoBiquadFilter<S> lowPass;
    SmoothedGain<S> sidechainGain;

private:
    // Frames per run of stages: the intermediate values stay in the first-level
    // cache and on the stack.
    static constexpr size_t stageFrames = 64;

    // One frame in the mode process() set: the trims, the gain computer and the
    // output filters, in that order.
    void processFrameInMode(S* left, S* right, S sidechain) noexcept
    {
        // The sidechain trim only moves on frames that use it.
        if (gainComputer.sidechainEnabled)
            sidechain = sidechain * sidechainGain.process();

        const S in = inputGain.process();
        *left = *left * in;
        *right = *right * in;

        gainComputer.process(left, right, sidechain);

        const S out = outputGain.process();
        *left = *left * out;
        *right = *right * out;

        highPass.processInCurrentMode(left, right);
        lowPass.processInCurrentMode(left, right);
    }

    // Frame i of a block that cannot run in stages.
    template <typename InputWatcher>
    void processFrameOfBlock(S* left, S* right, const S* sidechain, S sidechainScale, size_t i,
                             InputWatcher& watchInput) noexcept
    {
        const S detector = sidechain != nullptr ? sidechain[i] * sidechainScale : S(0);
        if (right != nullptr)
        {
            watchInput(left[i], right[i]);
            processFrameInMode(left + i, right + i, detector);
            return;
        }
        S copy = left[i];
        watchInput(left[i], copy);
        processFrameInMode(left + i, &copy, detector);
    }

    // Calls f(i, value) with the glide's value for each of n frames. A glide that
    // rests on its target gives the same value every frame without stepping.
    template <typename F>
    static void glide(OnePoleSmoother<S>& smoother, S target, size_t n, F&& f) noexcept
    {
        if (smoother.restsAt(target))
        {
            const S value = smoother.getCurrentValue();
            for (size_t i = 0; i < n; ++i)
                f(i, value);
            if (n > 0)
                smoother.holdAtRest();
            return;
        }
        OnePoleSmoother<S> local = smoother;
        for (size_t i = 0; i < n; ++i)
            f(i, local.process(target));
        smoother = local;
    }

    // The detector value under which the floor level may stand in for the
    // logarithm: the same target comes out, bit for bit. With a threshold above
    // the floor and a positive slope, any level below the threshold makes the gain
    // (threshold - level) * slope positive, or +0 where it underflows, and both
    // give the target -0; the floor level gives -0 the same way. Under this limit
    // the exact level is at least `quietMarginDb` below the threshold, some thirty
    // times more than the logarithm's rounding (the C library states at most two
    // units in the last place; at 96 dB that is 3e-5 dB) can move it. Anything
    // else keeps the floor's own limit, where the floor level is exact.
    S quietLimit(S threshold, S ratio) noexcept
    {
        const auto& gc = gainComputer;
        const S slope = S(1) - S(1) / ratio;
        if (!(slope > S(0)) || !std::isfinite(threshold) ||
            !(threshold - quietMarginDb > gc.floorDb + quietMarginDb))
            return gc.floorGain;

        if (!(threshold == quietLimitThreshold))
        {
            const double limit = std::pow(
                10.0, (static_cast<double>(threshold) - static_cast<double>(quietMarginDb)) / 20.0);
            S rounded = static_cast<S>(limit);
            if (static_cast<double>(rounded) > limit)
                rounded = std::nextafter(rounded, S(0));
            quietLimitThreshold = threshold;
            quietLimitValue = std::max(rounded, gc.floorGain);
        }
        return quietLimitValue;
    }

    static constexpr S quietMarginDb = static_cast<S>(0.001f);
    S quietLimitThreshold = std::numeric_limits<S>::quiet_NaN();
    S quietLimitValue = S(0);

    // --- The stages of a block.
    //
    // Each stage steps every recursion it owns (a glide, an envelope, the
    // watcher, a filter) in a local copy for its whole run of frames and assigns
    // the copy back at the end: nothing the loop writes can then alias the state,
    // which stays in registers. Every frame keeps its arithmetic and its order;
    // only independent work is regrouped.

    // What the stages of one block pass along: the values of the current run of
    // frames, and the last power taken, which carries over from run to run.
    struct StageRun
    {
        // The input after the trims; `left` and `right` keep the input, which
        // the watcher reads, until the last stage writes the results there.
        S trimmedLeft[stageFrames];
        S trimmedRight[stageFrames];
        // The detector level, then the same in dB.
        S level[stageFrames];
        // The gain reduction in dB, then the linear gain.
        S gain[stageFrames];
        // The right channel of a mono block: a copy of the left.
        S monoRight[stageFrames];
        S lastReductionDb = std::numeric_limits<S>::quiet_NaN();
        S lastGain = S(1);
    };

    // Up to stageFrames frames through every stage, in the order the signal takes
    // them.
    template <typename InputWatcher>
    void processStages(StageRun& run, S* left, S* right, const S* sidechain, S sidechainScale,
                       size_t n, InputWatcher& watchInput) noexcept
    {
        trimAndDetect(run, left, right, sidechain, sidechainScale, n);
        const bool curveRests = thresholdAndRatioRest();
        levelsInDecibels(run, n, curveRests);
        reductionsFromLevels(run, left, right, n, curveRests, watchInput);
        gainsFromReductions(run, n);
        applyGainsAndOutputTrim(run, left, right, n);
        StereoBiquadFilter<S>::processCascade(highPass, lowPass, left, right, n);
    }

    // The input trim on both channels, and the detector level: the trimmed
    // sidechain's magnitude while the sidechain is on, else the mean magnitude of
    // the trimmed channels.
    void trimAndDetect(StageRun& run, const S* left, const S* right, const S* sidechain,
                       S sidechainScale, size_t n) noexcept
    {
        const bool fromSidechain = gainComputer.sidechainEnabled;
        if (fromSidechain)
            glide(sidechainGain.smoother, sidechainGain.value, n,
                  [&](size_t i, S trim)
                  {
                      const S detector =
                          sidechain != nullptr ? sidechain[i] * sidechainScale : S(0);
                      run.level[i] = std::abs(detector * trim);
                  });
        glide(inputGain.smoother, inputGain.value, n,
              [&](size_t i, S in)
              {
                  run.trimmedLeft[i] = left[i] * in;
                  run.trimmedRight[i] = right[i] * in;
                  if (!fromSidechain)
                      run.level[i] =
                          (std::abs(run.trimmedLeft[i]) + std::abs(run.trimmedRight[i])) *
                          static_cast<S>(0.5f);
              });
    }

    // Each level in dB, or the floor where it is below the floor level; under the
    // quiet limit the logarithm is left out, as it cannot change the frame. A NaN
    // detector value takes the logarithm and stays NaN.
    void levelsInDecibels(StageRun& run, size_t n, bool curveRests) noexcept
    {
        auto& gc = gainComputer;
        const S floorDb = gc.floorDb;
        const S quiet = curveRests ? quietLimit(gc.thresholdSmoother.getCurrentValue(),
                                                gc.ratioSmoother.getCurrentValue())
                                   : gc.floorGain;
        // The frames that need the logarithm are listed first, without a branch,
        // so that a detector crossing the limit at random mispredicts nothing.
        S loud[stageFrames];
        size_t loudFrame[stageFrames];
        size_t loudCount = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const S x = run.level[i];
            loud[loudCount] = x;
            loudFrame[loudCount] = i;
            loudCount += (x < quiet) ? 0u : 1u;
            run.level[i] = floorDb;
        }
        for (size_t k = 0; k < loudCount; ++k)
            run.level[loudFrame[k]] = std::log10(loud[k]) * S(20);
    }

    // Whether the threshold and the ratio both rest on their targets, so that
    // every frame of the run sees the same curve.
    bool thresholdAndRatioRest() const noexcept
    {
        const auto& gc = gainComputer;
        return gc.thresholdSmoother.restsAt(gc.thresholdDb) && gc.ratioSmoother.restsAt(gc.ratio);
    }

    // The threshold and ratio glides and the fast and slow envelopes: each
    // frame's gain reduction in dB from its level. The watcher sees each frame's
    // input here, beside the envelopes.
    template <typename InputWatcher>
    void reductionsFromLevels(StageRun& run, const S* left, const S* right, size_t n,
                              bool curveRests, InputWatcher& watchInput) noexcept
    {
        auto& gc = gainComputer;
        auto& thresholdGlide = gc.thresholdSmoother;
        auto& ratioGlide = gc.ratioSmoother;
        auto watch = watchInput;
        auto fast = gc.fastEnvelope;
        auto slow = gc.slowEnvelope;
        const S slowMix = gc.slowEnvelopeMix;
        const S fastMix = S(1) - slowMix;
        auto frame = [&](size_t i, S threshold, S slope)
        {
            const S g = (threshold - run.level[i]) * slope;
            const S target = ((S(0) < g) ? S(0) : g) * S(-1);
            const S f = fast.process(target);
            const S sl = slow.process(target);
            run.gain[i] = (fastMix * f + slowMix * sl) * S(-1);
            watch(left[i], right[i]);
        };
        if (curveRests)
        {
            const S threshold = thresholdGlide.getCurrentValue();
            const S slope = S(1) - S(1) / ratioGlide.getCurrentValue();
            for (size_t i = 0; i < n; ++i)
                frame(i, threshold, slope);
            thresholdGlide.holdAtRest();
            ratioGlide.holdAtRest();
        }
        else
        {
            auto thresholdLocal = thresholdGlide;
            auto ratioLocal = ratioGlide;
            const S thresholdTarget = gc.thresholdDb;
            const S ratioTarget = gc.ratio;
            for (size_t i = 0; i < n; ++i)
            {
                const S threshold = thresholdLocal.process(thresholdTarget);
                const S currentRatio = ratioLocal.process(ratioTarget);
                frame(i, threshold, S(1) - S(1) / currentRatio);
            }
            thresholdGlide = thresholdLocal;
            ratioGlide = ratioLocal;
        }
        watchInput = watch;
        gc.fastEnvelope = fast;
        gc.slowEnvelope = slow;
        gc.gainReductionDb = run.gain[n - 1];
    }

    // Each reduction as a linear gain. The power of a reduction equal to the last
    // one is the last gain.
    static void gainsFromReductions(StageRun& run, size_t n) noexcept
    {
        S lastReductionDb = run.lastReductionDb;
        S lastGain = run.lastGain;
        for (size_t i = 0; i < n; ++i)
        {
            const S reductionDb = run.gain[i];
            if (!(reductionDb == lastReductionDb))
            {
                lastGain = std::pow(S(10), reductionDb / S(20));
                lastReductionDb = reductionDb;
            }
            run.gain[i] = lastGain;
        }
        run.lastReductionDb = lastReductionDb;
        run.lastGain = lastGain;
    }

    // The gain on the trimmed frames, then the output trim; the results go to
    // `left` and `right`.
    void applyGainsAndOutputTrim(const StageRun& run, S* left, S* right, size_t n) noexcept
    {
        glide(outputGain.smoother, outputGain.value, n,
              [&](size_t i, S out)
              {
                  left[i] = run.gain[i] * run.trimmedLeft[i];
                  right[i] = run.gain[i] * run.trimmedRight[i];
                  left[i] = left[i] * out;
                  right[i] = right[i] * out;
              });
    }
};
