#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstddef>
#include <vector>

// The oversampling of juce::dsp::Oversampling<float> with the half-band
// polyphase IIR filters at maximum quality, fractional latency left
// uncompensated (filterHalfBandPolyphaseIIR, true, false), for the main signal
// and the dry copy at once: their up to four channels run through the same
// filter chains as four SSE2 lanes. It reproduces, from JUCE 7.0.5 (the
// framework this project builds on), each stage of
// Oversampling2TimesPolyphaseIIR in juce_Oversampling.cpp: the designs of
// FilterDesign::designIIRLowpassHalfBandPolyphaseAllpassMethod with the
// constructor's transition widths and stop bands, the first-order allpasses of
// both paths and the delayed path's one-sample delay, and the snapToZero at the
// end of every block that clears state within 1e-8 of zero (NaNs included).
// Every lane does the framework's operations in the framework's order, so each
// output sample equals what a pair of such objects (one for the main signal, one
// for the dry copy) would give, bit for bit, including what happens when a block
// brings fewer channels than were prepared. Another framework version may change
// any of these; the tests compare the two side by side.
//
// The equality holds only while both sides are compiled alike: neither may fuse
// a multiply and an add or reorder them, which the build's floating-point flags
// guarantee for this file and for the framework's modules (-ffp-contract=off,
// no fast math; see the floating-point policy in ARCHITECTURE.md). The
// flush-to-zero mode is the caller's: both sides flush the same way in either.
//
// Blocks that lack a prepared channel, allpass counts without a four-lane form,
// and processors without SSE2 (or a build with VELMORA_OVERSAMPLER_ONE_LANE=1)
// take the portable form instead, one lane after another.
//
// Lanes: 0, 1 = main left, right; 2, 3 = dry left, right. With one prepared
// channel, lanes 1 and 3 carry silence.
class FourLaneOversampler
{
public:
    static constexpr size_t maxChannels = 2;

    // numChannels: 1 or 2 per signal; numStages: 1 to 3 (2x, 4x, 8x).
    FourLaneOversampler(size_t numChannels, size_t numStages);

    // Sizes every buffer for blocks of up to maximumSamplesBeforeOversampling
    // and clears the state; nothing is allocated after this.
    void initProcessing(size_t maximumSamplesBeforeOversampling);
    void reset() noexcept;

    // The framework's fractional figure for the same stages.
    float getLatencyInSamples() const noexcept { return latency; }
    size_t getOversamplingFactor() const noexcept { return size_t{1} << stages.size(); }

    // Up-samples both signals (blocks of equal length). The results are the
    // blocks that getMainBlock() and getDryBlock() return until the next call;
    // like the framework's, they have every prepared channel.
    void processSamplesUp(const juce::dsp::AudioBlock<const float>& main,
                          const juce::dsp::AudioBlock<const float>& dry) noexcept;
    juce::dsp::AudioBlock<float> getMainBlock() noexcept;
    juce::dsp::AudioBlock<float> getDryBlock() noexcept;

    // Takes the (possibly changed) up-sampled blocks down into main and dry.
    void processSamplesDown(juce::dsp::AudioBlock<float>& main,
                            juce::dsp::AudioBlock<float>& dry) noexcept;

    static constexpr size_t maxAllpasses = 8;
    static constexpr size_t numLanes = 4;

    // Which form a filter took over its last block.
    enum class Form
    {
        notRun,
        fourLanes,
        oneLaneAtATime
    };

    // For tests: the form that stage `stage`'s up- or down-sampling filter took in
    // the last block.
    Form getUpForm(size_t stage) const noexcept { return stages[stage].up.lastForm; }
    Form getDownForm(size_t stage) const noexcept { return stages[stage].down.lastForm; }
    size_t getNumStages() const noexcept { return stages.size(); }

    // One half-band filter: first-order allpasses in two paths, the direct path
    // first. The state holds one value per allpass and lane (and, going down, the
    // one-sample delay of the delayed path's result).
    struct Filter
    {
        std::array<float, maxAllpasses> coefficients{};
        // Each coefficient once for every lane, as the four-lane form loads it.
        alignas(16) float laneCoefficients[maxAllpasses][numLanes]{};
        size_t numDirect = 0;
        size_t numDelayed = 0;
        alignas(16) float state[maxAllpasses][numLanes]{};
        alignas(16) float delay[numLanes]{};
        Form lastForm = Form::notRun;
    };

private:
    struct Stage
    {
        Filter up;
        Filter down;
        // This stage's output at its rate, four interleaved lanes; the last
        // stage writes into the planar top-rate buffer instead.
        std::vector<float> interleaved;
    };

    size_t numChannels;
    std::vector<Stage> stages;
    float latency = 0.0f;
    size_t preparedSamples = 0;

    // The top-rate signal, one channel per lane: the engine works on it in place.
    juce::AudioBuffer<float> topRate;
    // Silence for lanes without a channel, and a sink for their results.
    std::vector<float> silence;
    std::vector<float> discard;
    std::array<float*, maxChannels> mainChannels{};
    std::array<float*, maxChannels> dryChannels{};
    size_t topRateSamples = 0;
};
