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

    void process(S* left, S* right, S sidechain) noexcept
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

        highPass.process(left, right);
        lowPass.process(left, right);
    }

    // A block of frames, each with exactly the bits process() gives it. `right`
    // may be null for a mono signal, which runs as the engine's processSample does
    // (the right channel a copy of the left, its result dropped); `sidechain` may
    // be null for no detector feed. Each detector sample is scaled by
    // `sidechainScale` before the sidechain trim. The channels must not overlap.
    //
    // In the configuration the plug-in runs (no RMS detection, drive or knee; the
    // dual envelope) the frames go through in stages, each over a short run of
    // frames: trims and detector, all logarithms, the recursions with their state
    // in locals, all powers, then gains and the output filters. Every frame keeps
    // its arithmetic and its order; only independent work is regrouped. Any other
    // configuration goes frame by frame.
    //
    // `watchInput(left, right)` sees every frame's input, in order, before the
    // frame is processed (for a mono signal, `right` is the copy of the left).
    // It runs inside the recursions' loop, so that a watcher with a recursion of
    // its own, such as a level meter, overlaps with them rather than queue; it is
    // copied for each run of frames and assigned back, so that its state can
    // stay in registers.
    template <typename InputWatcher = IgnoreInput>
    void processBlock(S* left, S* right, const S* sidechain, S sidechainScale, size_t numFrames,
                      InputWatcher&& watchInput = {}) noexcept
    {
        processBlockInMode(false, left, right, sidechain, sidechainScale, numFrames, watchInput);
    }

    // As processBlock(), for a caller that has itself set flush-to-zero and
    // denormals-are-zero on this thread, as enableFlushToZero() sets them (the
    // plug-in's processor does at the top of every host block): every frame then
    // goes through in stages, without a look at the mode. Natively the look costs
    // next to nothing and always finds the mode set; but an instruction counter
    // that emulates no such mode (valgrind's) finds it unset at every block and
    // would count a separate run of each block's first frame that never happens.
    template <typename InputWatcher = IgnoreInput>
    void processBlockInFlushToZero(S* left, S* right, const S* sidechain, S sidechainScale,
                                   size_t numFrames, InputWatcher&& watchInput = {}) noexcept
    {
        processBlockInMode(true, left, right, sidechain, sidechainScale, numFrames, watchInput);
    }

    // Whether processBlock() runs in stages in the current configuration.
    bool canStage() const noexcept
    {
        const auto& gc = gainComputer;
        return !gc.rmsDetection && !gc.driveEnabled && !(gc.kneeWidthDb > S(0)) && gc.dualEnvelope;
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

    template <typename InputWatcher>
    void processBlockInMode(bool callerSetFlushToZero, S* left, S* right, const S* sidechain,
                            S sidechainScale, size_t numFrames, InputWatcher& watchInput) noexcept
    {
        size_t done = 0;
        if (!canStage())
        {
            for (; done < numFrames; ++done)
                processFrame(left, right, sidechain, sidechainScale, done, watchInput);
            return;
        }

        // The output filters set flush-to-zero inside a frame; whatever comes
        // before them in the first frame runs in the caller's mode. So until the
        // mode is set, that first frame goes on its own.
        if (numFrames > 0 && !callerSetFlushToZero && !flushToZeroIsOn())
            processFrame(left, right, sidechain, sidechainScale, done++, watchInput);

        S lastReductionDb = std::numeric_limits<S>::quiet_NaN();
        S lastGain = S(1);
        while (done < numFrames)
        {
            const size_t n = std::min(stageFrames, numFrames - done);
            S monoRight[stageFrames];
            S* r = right != nullptr ? right + done : monoRight;
            if (right == nullptr)
                std::copy(left + done, left + done + n, monoRight);
            processStages(left + done, r, sidechain != nullptr ? sidechain + done : nullptr,
                          sidechainScale, n, lastReductionDb, lastGain, watchInput);
            done += n;
        }
    }

    template <typename InputWatcher>
    void processFrame(S* left, S* right, const S* sidechain, S sidechainScale, size_t i,
                      InputWatcher& watchInput) noexcept
    {
        const S detector = sidechain != nullptr ? sidechain[i] * sidechainScale : S(0);
        if (right != nullptr)
        {
            watchInput(left[i], right[i]);
            process(left + i, right + i, detector);
            return;
        }
        S copy = left[i];
        watchInput(left[i], copy);
        process(left + i, &copy, detector);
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

    template <typename InputWatcher>
    void processStages(S* left, S* right, const S* sidechain, S sidechainScale, size_t n,
                       S& lastReductionDb, S& lastGain, InputWatcher& watchInput) noexcept
    {
        auto& gc = gainComputer;
        S level[stageFrames];
        S gain[stageFrames];
        // The frames after the input trim; left and right keep the input, which
        // the watcher reads, until the output stage writes the results there.
        S trimmedLeft[stageFrames];
        S trimmedRight[stageFrames];
        auto watch = watchInput;

        // Trims and detector.
        const bool fromSidechain = gc.sidechainEnabled;
        if (fromSidechain)
            glide(sidechainGain.smoother, sidechainGain.value, n,
                  [&](size_t i, S trim)
                  {
                      const S detector =
                          sidechain != nullptr ? sidechain[i] * sidechainScale : S(0);
                      level[i] = std::abs(detector * trim);
                  });
        glide(inputGain.smoother, inputGain.value, n,
              [&](size_t i, S in)
              {
                  trimmedLeft[i] = left[i] * in;
                  trimmedRight[i] = right[i] * in;
                  if (!fromSidechain)
                      level[i] = (std::abs(trimmedLeft[i]) + std::abs(trimmedRight[i])) *
                                 static_cast<S>(0.5f);
              });

        auto& thresholdGlide = gc.thresholdSmoother;
        auto& ratioGlide = gc.ratioSmoother;
        const bool curveRests =
            thresholdGlide.restsAt(gc.thresholdDb) && ratioGlide.restsAt(gc.ratio);

        // Levels. A NaN detector value takes the logarithm and stays NaN.
        const S floorDb = gc.floorDb;
        const S quiet =
            curveRests ? quietLimit(thresholdGlide.getCurrentValue(), ratioGlide.getCurrentValue())
                       : gc.floorGain;
        // The frames that need the logarithm are listed first, without a branch,
        // so that a detector crossing the limit at random mispredicts nothing.
        S loud[stageFrames];
        size_t loudFrame[stageFrames];
        size_t loudCount = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const S x = level[i];
            loud[loudCount] = x;
            loudFrame[loudCount] = i;
            loudCount += (x < quiet) ? 0u : 1u;
            level[i] = floorDb;
        }
        for (size_t k = 0; k < loudCount; ++k)
            level[loudFrame[k]] = std::log10(loud[k]) * S(20);

        // Threshold and ratio glides, the envelopes: gain reduction per frame.
        {
            auto fast = gc.fastEnvelope;
            auto slow = gc.slowEnvelope;
            const S slowMix = gc.slowEnvelopeMix;
            const S fastMix = S(1) - slowMix;
            auto frame = [&](size_t i, S threshold, S slope)
            {
                const S g = (threshold - level[i]) * slope;
                const S target = ((S(0) < g) ? S(0) : g) * S(-1);
                const S f = fast.process(target);
                const S sl = slow.process(target);
                gain[i] = (fastMix * f + slowMix * sl) * S(-1);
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
            gc.gainReductionDb = gain[n - 1];
        }

        // Gains. The power of a reduction equal to the last one is the last gain.
        for (size_t i = 0; i < n; ++i)
        {
            const S reductionDb = gain[i];
            if (!(reductionDb == lastReductionDb))
            {
                lastGain = std::pow(S(10), reductionDb / S(20));
                lastReductionDb = reductionDb;
            }
            gain[i] = lastGain;
        }

        glide(outputGain.smoother, outputGain.value, n,
              [&](size_t i, S out)
              {
                  left[i] = gain[i] * trimmedLeft[i];
                  right[i] = gain[i] * trimmedRight[i];
                  left[i] = left[i] * out;
                  right[i] = right[i] * out;
              });

        StereoBiquadFilter<S>::processCascade(highPass, lowPass, left, right, n);
    }
};
