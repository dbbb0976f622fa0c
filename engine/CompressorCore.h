#pragma once

#include "GainComputer.h"
#include "SmoothedGain.h"
#include "StereoBiquadFilter.h"

// Everything one frame goes through: input trim, gain computer, output trim and
// the fixed output filters. Owned by the engine, which is its only user.
template <typename SampleType>
class CompressorCore
{
public:
    using S = SampleType;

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

    GainComputer<S> gainComputer;
    SmoothedGain<S> inputGain;
    SmoothedGain<S> outputGain;
    StereoBiquadFilter<S> highPass;
    StereoBiquadFilter<S> lowPass;
    SmoothedGain<S> sidechainGain;
};
