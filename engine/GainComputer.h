#pragma once

#include "AttackReleaseSmoother.h"
#include "OnePoleSmoother.h"

#include <cmath>

// Saturation after the gain reduction. The computer's switch for it has no
// setter, so it never runs in the plug-in; it is kept as a complete path.
template <typename SampleType> class DriveStage
{
public:
    DriveStage() = default;
    virtual ~DriveStage() = default;
    DriveStage(const DriveStage&) = default;
    DriveStage& operator=(const DriveStage&) = default;

    virtual void shape(SampleType& sample) noexcept { sample = std::tanh(sample); }

    void process(SampleType* left, SampleType* right) noexcept
    {
        using S = SampleType;
        const S a = amountSmoother.process(amountPercent / S(100));
        const S wet = std::pow(a, static_cast<S>(0.5f));
        const S pre = std::pow(S(10), a * S(0) / S(20));
        const S m = (std::abs(*left) + std::abs(*right)) * static_cast<S>(0.5f);
        S v = pre * m;
        shape(v);
        const S r = v / pre / m;
        const S k = gainEnvelope.process(r);
        *left = *left * k * wet + (S(1) - wet) * *left;
        *right = *right * k * wet + (S(1) - wet) * *right;
    }

    SampleType amountPercent = SampleType(0);
    AttackReleaseSmoother<SampleType> gainEnvelope{SampleType(0), SampleType(1), SampleType(1),
                                                   TimeConstants<SampleType>::rcLog};
    OnePoleSmoother<SampleType> amountSmoother{SampleType(0), SampleType(20),
                                               TimeConstants<SampleType>::settleLog};
};

// Everything a gain computer's owner sets, apart from what moves as frames run
// (the envelopes, the glides, the last reduction), kept together so that it can
// be carried over as one: a field added here is never lost when the state starts
// again (CompressorEngine::reset).
template <typename SampleType> struct GainComputerSettings
{
    using S = SampleType;

    S ratio = S(1);
    S thresholdDb = S(0);
    S kneeWidthDb = S(0);
    S kneeLowerDb = S(0);
    S kneeUpperDb = S(0);
    bool driveEnabled = false;
    S driveDepth = S(0);
    S driveFullScaleDb = S(-12);
    S slowEnvelopeMix = static_cast<S>(0.5f);
    bool dualEnvelope = false;
    bool rmsDetection = false;
    bool sidechainEnabled = false;
    S floorDb = S(-96);
    // 10^-4.8: -96 dB. The double form uses the exact double exponent.
    S floorGain = std::pow(S(10), static_cast<S>(-4.8));
};

// Measures a frame, turns the level into a gain reduction through a smoothed
// threshold and ratio and a fast/slow envelope pair, and applies it.
template <typename SampleType> class GainComputer : public GainComputerSettings<SampleType>
{
public:
    using S = SampleType;
    using Settings = GainComputerSettings<S>;
    using Settings::dualEnvelope, Settings::driveDepth, Settings::driveEnabled,
        Settings::driveFullScaleDb, Settings::floorDb, Settings::floorGain, Settings::kneeLowerDb,
        Settings::kneeUpperDb, Settings::kneeWidthDb, Settings::ratio, Settings::rmsDetection,
        Settings::sidechainEnabled, Settings::slowEnvelopeMix, Settings::thresholdDb;

    GainComputer() = default;
    virtual ~GainComputer() = default;
    GainComputer(const GainComputer&) = default;
    GainComputer& operator=(const GainComputer&) = default;

    Settings& settings() noexcept { return *this; }
    const Settings& settings() const noexcept { return *this; }

    // Re-rates every envelope and smoother; no value is reset.
    virtual void setSampleRate(float fs) noexcept
    {
        fastEnvelope.setSampleRate(fs);
        slowEnvelope.setSampleRate(fs);
        drive.gainEnvelope.setSampleRate(fs);
        const auto rate = static_cast<S>(fs);
        drive.amountSmoother.setSampleRate(rate);
        rmsSmoother.setSampleRate(rate);
        ratioSmoother.setSampleRate(rate);
        thresholdSmoother.setSampleRate(rate);
    }

    void process(S* left, S* right, S sidechain) noexcept
    {
        S x = sidechainEnabled ? std::abs(sidechain)
                               : (std::abs(*left) + std::abs(*right)) * static_cast<S>(0.5f);

        if (rmsDetection)
        {
            S y = rmsSmoother.process(x * x);
            if (!(y >= S(0)))
                y = S(0);
            x = std::sqrt(y);
        }

        // A NaN detector value takes the logarithm branch and stays NaN.
        const S level = (x < floorGain) ? floorDb : std::log10(x) * S(20);

        const S threshold = thresholdSmoother.process(thresholdDb);
        const S currentRatio = ratioSmoother.process(ratio);
        const S slope = S(1) - S(1) / currentRatio;

        S g;
        if (kneeWidthDb > S(0) && kneeLowerDb < level && level < kneeUpperDb)
            g = ((level - kneeLowerDb) / kneeWidthDb * static_cast<S>(0.5f) * slope) *
                (kneeLowerDb - level);
        else
            g = (threshold - level) * slope;

        // min(0, g) that keeps a NaN: the envelopes then hold their values.
        const S target = ((S(0) < g) ? S(0) : g) * S(-1);

        S e;
        if (dualEnvelope)
        {
            const S f = fastEnvelope.process(target);
            const S sl = slowEnvelope.process(target);
            e = (S(1) - slowEnvelopeMix) * f + slowEnvelopeMix * sl;
        }
        else
        {
            e = fastEnvelope.process(target);
        }

        gainReductionDb = e * S(-1);

        if (driveEnabled)
        {
            const S v = (driveFullScaleDb > gainReductionDb) ? driveFullScaleDb : gainReductionDb;
            drive.amountPercent = v / driveFullScaleDb * S(100) * driveDepth;
            drive.process(left, right);
        }

        const S gain = std::pow(S(10), gainReductionDb / S(20));
        *left = gain * *left;
        *right = gain * *right;
    }

    S gainReductionDb = S(0);
    AttackReleaseSmoother<S> fastEnvelope{};
    AttackReleaseSmoother<S> slowEnvelope{};
    DriveStage<S> drive{};
    OnePoleSmoother<S> rmsSmoother{S(0), S(30), TimeConstants<S>::rcLog};
    OnePoleSmoother<S> ratioSmoother{S(1), S(20), TimeConstants<S>::settleLog};
    OnePoleSmoother<S> thresholdSmoother{S(0), S(20), TimeConstants<S>::settleLog};
};
