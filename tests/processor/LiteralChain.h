/*
 * Runs the processor's signal chain as a direct, unoptimised reference that tests compare bit for
 * bit with the processor. prepare builds three oversamplers (2x, 4x, 8x) for each of the main,
 * detector and dry copies, then sets up the filters, gains and meters. process reads every
 * parameter live from the value tree state, so a changed value or factor takes effect at the next
 * block. Within a block the steps run in order: low cut, the copies, input gain, input RMS, the
 * per-frame engine loop (oversampled when the factor index is above 0), the dry/wet mix, output
 * gain, the output meters and the gain reduction meter. prepare must run before process.
 */
#pragma once

#include "CompressorEngine.h"
#include "FrameworkAssertions.h"
#include "GainReductionMeterCurve.h"
#include "MeterLevels.h"
#include "ParameterIds.h"
#include "PeakFollower.h"
#include "RmsWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>

// The signal chain written out step by step in its plainest form: every
// oversampler carries every channel, the copies are whole-buffer copies, the
// switches are set on every frame and a new coefficient object is designed per
// block. The processor's tuned block path must give the same bits.
class LiteralChain
{
public:
    // Keeps only a reference, so the value tree state must outlive the chain.
    explicit LiteralChain(juce::AudioProcessorValueTreeState& parametersToRead)
        : parameters(parametersToRead)
    {
    }

    void prepare(double rate, int maxBlock, int channels)
    {
        sampleRate = rate;
        numChannels = channels;
        // The factor is read here so that getLatency matches the processor straight after
        // preparing, before any block.
        index = oversamplingIndex();
        // Slot s has s + 1 stages, so factor 2^(s + 1), and is given maxBlock times that factor;
        // for example, maxBlock 512 gives 4096 at slot 2.
        for (auto* group : {&mainOversamplers, &sidechainOversamplers, &dryOversamplers})
            for (size_t slot = 0; slot < 3; ++slot)
            {
                (*group)[slot] = std::make_unique<juce::dsp::Oversampling<float>>(
                    static_cast<size_t>(channels), slot + 1,
                    juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
                (*group)[slot]->initProcessing(static_cast<size_t>(maxBlock) * (size_t{2} << slot));
            }
        // Filters and gains run outside the oversampled section, so they get the base rate.
        const juce::dsp::ProcessSpec spec{rate, static_cast<juce::uint32>(maxBlock),
                                          static_cast<juce::uint32>(channels)};
        // Sets the latency and prepares the engine at the rate of the current factor.
        switchTo(index);
        for (auto* f : {&lowCutLeft, &lowCutRight})
        {
            f->prepare(spec);
            // Clears the filter history, so a second prepare mid-stream starts the low cut from
            // silence.
            f->reset();
        }
        // The engine's own gains stay at 0 dB because process applies input and output gain
        // through the juce Gain objects. Its sidechain switch is set again on every frame.
        engine.setSidechainEnabled(false);
        engine.setOutputGain(0.0f);
        engine.setInputGain(0.0f);
        for (auto* g : {&inputGain, &outputGain, &dryGain, &wetGain})
        {
            g->prepare(spec);
            // Each setter call in process starts a 20 ms ramp toward the new target.
            g->setRampDurationSeconds(0.02);
        }
        for (auto* w : {&inputRms[0], &inputRms[1], &outputRms[0], &outputRms[1]})
            w->prepare(static_cast<float>(rate), static_cast<float>(maxBlock), 300);
        for (auto* f : {&inputPeaks[0], &inputPeaks[1], &outputPeaks[0], &outputPeaks[1]})
            f->setSampleRate(static_cast<float>(rate));
    }

    // The buffer must have the prepared channel count and at most the prepared block size.
    void process(juce::AudioBuffer<float>& buffer)
    {
        const int n = buffer.getNumSamples();
        // In mono the right meters read channel 0.
        const bool stereo = numChannels >= 2;

        // The framework's blocks assert on empty ones, yet its classes take them
        // (the oversamplers still tidy their state); this chain hands them over as
        // a release build does.
        std::optional<test::ExpectFrameworkAssertions> emptyBlock;
        // The optional lives until process returns, so a framework assertion anywhere in an empty
        // block counts as expected.
        if (n == 0)
            emptyBlock.emplace("juce_AudioBlock.h");

        // A factor change mid-stream re-prepares the engine at the new rate and updates the
        // latency. The oversamplers are not reset.
        const int newIndex = oversamplingIndex();
        if (newIndex != index)
        {
            switchTo(newIndex);
            index = newIndex;
        }

        const float sidechainGain = value(ParameterIds::sidechainGain);
        const float lowCutHz = value(ParameterIds::lowCutFrequency);
        // dryShare is a percentage; for example, 30 gives dry 0.3 and wet 0.7.
        const float mix = value(ParameterIds::dryShare) / 100.0f;
        dryGain.setGainLinear(mix);
        wetGain.setGainLinear(1.0f - mix);
        const float inDb = value(ParameterIds::inputGain);
        const float outDb = value(ParameterIds::outputGain);
        inputGain.setGainDecibels(inDb);
        outputGain.setGainDecibels(outDb);
        // For example, threshold 12 with input gain 6 gives -18 dB.
        const float threshold = -value(ParameterIds::threshold) - inDb;
        const bool sidechainOn = value(ParameterIds::sidechainOn) != 0.0f;
        if (value(ParameterIds::autoGain) != 0.0f)
            outputGain.setGainDecibels(outDb + (threshold + threshold) / -12.0f);
        const bool limit = value(ParameterIds::limit) != 0.0f;

        // A new design is copied into the filter's existing coefficient object, so the filter's
        // history is kept.
        for (auto* f : {&lowCutLeft, &lowCutRight})
            *f->coefficients =
                *juce::dsp::IIR::Coefficients<float>::makeHighPass(sampleRate, lowCutHz, 1.0f);

        // At 21 Hz or below no sample goes through the filter; the default of 20 Hz passes
        // unfiltered. The coefficients are still updated above.
        if (lowCutHz > 21.0f)
            for (int m = 0; m < n; ++m)
            {
                buffer.setSample(0, m, lowCutLeft.processSample(buffer.getSample(0, m)));
                if (stereo)
                    buffer.setSample(1, m, lowCutRight.processSample(buffer.getSample(1, m)));
            }

        engine.setThreshold(threshold);
        // Both copies are taken after the low cut but before input gain.
        dryBuffer.makeCopyOf(buffer, true);
        sidechainBuffer.makeCopyOf(buffer, true);

        juce::dsp::AudioBlock<float> mainBlock(buffer), dryBlock(dryBuffer),
            detectorBlock(sidechainBuffer);
        inputGain.process(juce::dsp::ProcessContextReplacing<float>(mainBlock));

        // Measures input RMS after input gain and before compression, at the base rate.
        pushRms(buffer, inputRms, inputLevels);

        // Scales detector channel 0 in place, updates the input peaks, sets both switches on every
        // frame and compresses the main samples in place. The engine receives 0 as the detector
        // when the sidechain is off.
        auto frames = [&](juce::dsp::AudioBlock<float>& m, juce::dsp::AudioBlock<float>& d)
        {
            for (size_t j = 0; j < m.getNumSamples(); ++j)
            {
                const float det = d.getSample(0, static_cast<int>(j)) * sidechainGain;
                d.setSample(0, static_cast<int>(j), det);
                inputLevels[0].peak =
                    inputPeaks[0].processSample(m.getSample(0, static_cast<int>(j)));
                inputLevels[1].peak =
                    inputPeaks[1].processSample(m.getSample(stereo ? 1 : 0, static_cast<int>(j)));
                engine.setLimitMode(limit);
                engine.setSidechainEnabled(sidechainOn);
                const float detector = sidechainOn ? det : 0.0f;
                if (stereo)
                    engine.processStereo(m.getChannelPointer(0) + j, m.getChannelPointer(1) + j,
                                         detector);
                else
                    engine.processSample(m.getChannelPointer(0) + j, detector);
            }
        };

        if (index == 0)
        {
            frames(mainBlock, detectorBlock);
        }
        else
        {
            const auto slot = static_cast<size_t>(index - 1);
            // The dry copy goes up and down unchanged, so it passes through the same oversampling
            // filters as the main copy before mixing.
            dryOversamplers[slot]->processSamplesUp(dryBlock);
            // Only the detector copy's upsampled block is read, inside frames; it is never brought
            // down.
            auto upDetector = sidechainOversamplers[slot]->processSamplesUp(detectorBlock);
            auto upMain = mainOversamplers[slot]->processSamplesUp(mainBlock);
            frames(upMain, upDetector);
            // Writes the compressed result back into buffer through mainBlock.
            mainOversamplers[slot]->processSamplesDown(mainBlock);
            dryOversamplers[slot]->processSamplesDown(dryBlock);
        }

        dryGain.process(juce::dsp::ProcessContextReplacing<float>(dryBlock));
        wetGain.process(juce::dsp::ProcessContextReplacing<float>(mainBlock));
        // The result is wet × main + dry × dry, in buffer.
        mainBlock.add(dryBlock);
        outputGain.process(juce::dsp::ProcessContextReplacing<float>(mainBlock));

        for (int m = 0; m < n; ++m)
        {
            outputLevels[0].peak = outputPeaks[0].processSample(buffer.getSample(0, m));
            outputLevels[1].peak =
                outputPeaks[1].processSample(buffer.getSample(stereo ? 1 : 0, m));
        }
        pushRms(buffer, outputRms, outputLevels);

        // Turns the engine's dB reduction into a linear gain, for example -6 dB into about 0.501,
        // before the meter curve.
        gainReduction = gainReductionMeterCurve(
            std::pow(10.0, static_cast<double>(engine.getGainReduction()) / 20.0));
    }

    int getLatency() const { return latency; }

    // These public fields hold the values of the last processed block, which tests read.
    float gainReduction = 0.0f;
    std::array<MeterLevels, 2> inputLevels;
    std::array<MeterLevels, 2> outputLevels;

private:
    // Reads the raw atomic at call time, the same value the processor sees.
    float value(const char* id) const { return parameters.getRawParameterValue(id)->load(); }
    // Truncates the float choice, so 2.0 gives index 2.
    int oversamplingIndex() const { return static_cast<int>(value(ParameterIds::oversampling)); }

    void switchTo(int i)
    {
        if (i == 0)
        {
            latency = 0;
            engine.prepare(static_cast<float>(sampleRate));
            return;
        }
        latency =
            static_cast<int>(mainOversamplers[static_cast<size_t>(i - 1)]->getLatencyInSamples());
        // For example, 48000 Hz at index 3 prepares the engine at 384000 Hz.
        engine.prepare(static_cast<float>(sampleRate * std::pow(2.0, i)));
    }

    // Pushes one RMS value per channel per block. With fewer than two channels, the right meter
    // copies the left window.
    static void pushRms(const juce::AudioBuffer<float>& b, std::array<RmsWindow, 2>& windows,
                        std::array<MeterLevels, 2>& levels)
    {
        windows[0].push(b.getRMSLevel(0, 0, b.getNumSamples()));
        levels[0].rms = windows[0].getRmsLevel();
        if (b.getNumChannels() < 2)
        {
            levels[1].rms = windows[0].getRmsLevel();
            return;
        }
        windows[1].push(b.getRMSLevel(1, 0, b.getNumSamples()));
        levels[1].rms = windows[1].getRmsLevel();
    }

    juce::AudioProcessorValueTreeState& parameters;
    double sampleRate = 44100.0;
    int numChannels = 2;
    // Stays -1 until prepare reads the real index.
    int index = -1;
    int latency = 0;
    CompressorEngine<float> engine;
    // These coefficients are placeholders; each process call overwrites them.
    juce::dsp::IIR::Filter<float> lowCutLeft{
        juce::dsp::IIR::Coefficients<float>::makeHighPass(44100.0, 20.0f, 1.0f)};
    juce::dsp::IIR::Filter<float> lowCutRight{
        juce::dsp::IIR::Coefficients<float>::makeHighPass(44100.0, 20.0f, 1.0f)};
    juce::AudioBuffer<float> dryBuffer, sidechainBuffer;
    std::array<std::unique_ptr<juce::dsp::Oversampling<float>>, 3> mainOversamplers,
        sidechainOversamplers, dryOversamplers;
    std::array<PeakFollower, 2> inputPeaks{PeakFollower(44100.0f), PeakFollower(44100.0f)};
    std::array<PeakFollower, 2> outputPeaks{PeakFollower(44100.0f), PeakFollower(44100.0f)};
    std::array<RmsWindow, 2> inputRms, outputRms;
    juce::dsp::Gain<float> inputGain, outputGain, dryGain, wetGain;
};
