#include "GuipluginAudioProcessor.h"

#include "GainReductionMeterCurve.h"
#include "GuipluginAudioProcessorEditor.h"
#include "ParameterIds.h"
#include "RestoredParameterEntries.h"
#include "ScopedFlushToZero.h"
#include "StateBlobGuard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

constexpr double lowCutDesignRate = 44100.0;
constexpr float lowCutDefaultHz = 20.0f;
constexpr float lowCutQ = 1.0f;
constexpr float lowCutMinimumHz = 21.0f;
constexpr int rmsWindowMs = 300;
constexpr double gainRampSeconds = 0.02;

// The parameter state's tree type: the root of every saved state and preset.
const char* const stateType = "Velmora";

// The choice parameter's raw value, truncated. The parameter keeps it within
// 0..3; anything else that might reach it is held to the nearest choice so that it
// can never index past the oversamplers.
int toOversamplingIndex(float raw) noexcept
{
    if (!(raw >= 0.0f))
        return 0;
    if (raw >= 3.0f)
        return 3;
    return static_cast<int>(raw);
}

// The input meters' followers as the engine's input watcher: held by value, so
// that the engine can keep them in registers while it runs.
struct PeakPair
{
    PeakFollower left;
    PeakFollower right;

    void operator()(float l, float r) noexcept
    {
        left.processSample(l);
        right.processSample(r);
    }
};

// Far above any real signal (+100 dBFS), yet low enough that the largest gains of
// the chain (input and output gain, make-up, filter overshoot) and the meters'
// squares stay well inside the float range.
constexpr float inputLimit = 1.0e5f;

// Whether any sample of a block is larger in magnitude than `limit`, or not a
// number. Compared as the bits of the absolute values, which order like the
// magnitudes with infinities and NaNs above every finite value: in integers the
// loop vectorises (with SSE2 alone) and no float arithmetic is reordered.
bool anyMagnitudeAbove(const float* samples, int numSamples, float limit) noexcept
{
    std::int32_t limitBits;
    std::memcpy(&limitBits, &limit, sizeof limitBits);
    std::int32_t above = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::int32_t bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        above |= static_cast<std::int32_t>((bits & 0x7fffffff) > limitBits);
    }
    return above != 0;
}

// Whether any sample of either of two channels is, as anyMagnitudeAbove() says,
// in one loop.
bool anyMagnitudeAbove(const float* left, const float* right, int numSamples, float limit) noexcept
{
    std::int32_t limitBits;
    std::memcpy(&limitBits, &limit, sizeof limitBits);
    std::int32_t above = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::int32_t l;
        std::int32_t r;
        std::memcpy(&l, left + i, sizeof l);
        std::memcpy(&r, right + i, sizeof r);
        above |= static_cast<std::int32_t>((l & 0x7fffffff) > limitBits) |
                 static_cast<std::int32_t>((r & 0x7fffffff) > limitBits);
    }
    return above != 0;
}

// What no signal can carry is taken out where the block enters: a sample that is
// not finite becomes silence, one beyond the limit the limit. Inside the chain an
// infinity turns into NaN, and the envelopes, filters and oversamplers keep a NaN
// for good. A first pass only looks (sanitiseInput), so a clean block is not
// written.
bool inputNeedsSanitising(const juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    const int numSamples = buffer.getNumSamples();
    if (numChannels == 2)
        return anyMagnitudeAbove(buffer.getReadPointer(0), buffer.getReadPointer(1), numSamples,
                                 inputLimit);
    for (int ch = 0; ch < numChannels; ++ch)
        if (anyMagnitudeAbove(buffer.getReadPointer(ch), numSamples, inputLimit))
            return true;
    return false;
}

void sanitiseInput(float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        if (!std::isfinite(x))
            samples[i] = 0.0f;
        else if (std::abs(x) > inputLimit)
            samples[i] = std::copysign(inputLimit, x);
    }
}

bool sameBits(float a, float b) noexcept
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The loops of the gain stages over one channel, or two; each sample goes
// through the operations written, in that order.

// dry = x, then x = x * g. (Told that the two do not overlap, the compiler
// makes the copy a call of memcpy, which costs more than the copy at a small
// block's length.)
void copyAndScale(float* x, float* dry, float g, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
    {
        dry[i] = x[i];
        x[i] = x[i] * g;
    }
}

// The same with each frame's own gain.
void copyAndScaleEach(float* x, float* dry, const float* gains, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
    {
        dry[i] = x[i];
        x[i] = x[i] * gains[i];
    }
}

// The mix and output gain. A block's channels never overlap one another nor the
// dry copy's; saying so (__restrict, which GCC, Clang and MSVC know) spares the
// vector loop the run-time overlap checks that would otherwise come before it
// in every block.
void mix(float* __restrict x, const float* __restrict d, float wet, float dry, float out,
         size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
        x[i] = (x[i] * wet + d[i] * dry) * out;
}

// Both channels in one loop: half the loop's own work per block.
void mixStereo(float* __restrict xl, float* __restrict xr, const float* __restrict dl,
               const float* __restrict dr, float wet, float dry, float out, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
    {
        xl[i] = (xl[i] * wet + dl[i] * dry) * out;
        xr[i] = (xr[i] * wet + dr[i] * dry) * out;
    }
}

// Frames of gains taken from the ramps at a time while a gain stage glides.
constexpr size_t gainChunk = 64;

// The gains that a framework gain stage's process() would multiply the next `n`
// frames by (n <= gainChunk), taken from its ramp in order. A stage at rest
// gives its target, and a gliding one the ramp's next values: 1 * g is g.
void nextGains(juce::dsp::Gain<float>& stage, float* gains, size_t n) noexcept
{
    if (!stage.isSmoothing())
    {
        std::fill(gains, gains + n, stage.getGainLinear());
        return;
    }
    for (size_t i = 0; i < n; ++i)
        gains[i] = stage.processSample(1.0f);
}
} // namespace

GuipluginAudioProcessor::GuipluginAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      lowCutFilterLeft(Coefficients::makeHighPass(lowCutDesignRate, lowCutDefaultHz, lowCutQ)),
      lowCutFilterRight(Coefficients::makeHighPass(lowCutDesignRate, lowCutDefaultHz, lowCutQ))
{
    valueTreeState = std::make_unique<juce::AudioProcessorValueTreeState>(
        *this, nullptr, juce::Identifier(stateType), createParameterLayout());

    // Needs the complete parameter state: it writes the Default preset from it.
    presetManager =
        std::make_unique<ProcessorPresetManager>(*this, *valueTreeState, getPresetFolder(), ".zvp");

    auto attach = [this](BlockParameter index, const char* id)
    { blockParameters.attach(index, valueTreeState->getRawParameterValue(id)); };
    attach(inputGainValue, ParameterIds::inputGain);
    attach(outputGainValue, ParameterIds::outputGain);
    attach(thresholdValue, ParameterIds::threshold);
    attach(mixValue, ParameterIds::dryShare);
    attach(oversamplingValue, ParameterIds::oversampling);
    attach(autoGainValue, ParameterIds::autoGain);
    attach(sidechainOnValue, ParameterIds::sidechainOn);
    attach(sidechainGainValue, ParameterIds::sidechainGain);
    attach(lowCutFrequencyValue, ParameterIds::lowCutFrequency);
    attach(sidechainFrequencyValue, ParameterIds::sidechainFrequency);
    attach(sidechainResonanceValue, ParameterIds::sidechainResonance);
    attach(limitValue, ParameterIds::limit);
}

GuipluginAudioProcessor::~GuipluginAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout GuipluginAudioProcessor::createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    using FloatAttributes = juce::AudioParameterFloatAttributes;
    namespace id = ParameterIds;

    auto knob = [](const char* parameterId, const char* name, const Range& range,
                   float defaultValue, const char* label)
    {
        return std::make_unique<juce::AudioParameterFloat>(juce::ParameterID(parameterId), name,
                                                           range, defaultValue,
                                                           FloatAttributes().withLabel(label));
    };
    auto toggle = [](const char* parameterId, const char* name, const char* label)
    {
        return std::make_unique<juce::AudioParameterBool>(
            juce::ParameterID(parameterId), name, false,
            juce::AudioParameterBoolAttributes().withLabel(label));
    };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(knob(id::knob2, "Sidechain Gain", Range(0.0f, 4.0f, 0.01f, 1.0f), 1.5f, "Knob2"),
               knob(id::knob3, "Sidechain Freq", Range(20.0f, 200.0f, 1.0f, 0.5f), 60.0f, "Knob3"),
               knob(id::knob4, "Sidechain Q", Range(0.0f, 1.0f, 0.001f, 1.0f), 0.0f, "Knob4"),
               knob(id::knob5, "Locut Freq", Range(20.0f, 100.0f, 0.1f, 0.3f), 20.0f, "Knob5"),
               knob(id::knob6, "Threshold", Range(0.0f, 30.0f, 0.001f, 1.0f), 0.0f, "Knob6"),
               knob(id::knob7, "wet/dry", Range(0.0f, 100.0f, 0.0001f, 1.0f), 0.0f, "Knob7"),
               knob(id::knob8, "Knob8", Range(0.0f, 100.0f, 0.0001f, 1.0f), 100.0f, "Knob8"),
               knob(id::knob9, "Input Gain", Range(-48.0f, 24.0f, 0.1f, 1.8f), 0.0f, "Knob9"),
               knob(id::knob10, "Output Gain", Range(-48.0f, 24.0f, 0.1f, 1.8f), 0.0f, "Knob10"),
               toggle(id::filterPower, "Sidechain  on/off", "Filter Power"),
               toggle(id::drivePower, "AutoGain on/off", "Drive Power"),
               toggle(id::compPower, "CompLimit Switch", "Comp Power"),
               std::make_unique<juce::AudioParameterChoice>(
                   juce::ParameterID(id::os), "OverSampling", oversamplingChoices, 0,
                   juce::AudioParameterChoiceAttributes().withLabel("Oversampling Factor")));
    return layout;
}

const juce::String GuipluginAudioProcessor::getName() const
{
    return "Velmora";
}

double GuipluginAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool GuipluginAudioProcessor::acceptsMidi() const
{
    return false;
}

bool GuipluginAudioProcessor::producesMidi() const
{
    return false;
}

bool GuipluginAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* GuipluginAudioProcessor::createEditor()
{
    return new quorindale::GuipluginAudioProcessorEditor(*this);
}

bool GuipluginAudioProcessor::hasEditor() const
{
    return true;
}

int GuipluginAudioProcessor::getNumPrograms()
{
    return 1;
}

int GuipluginAudioProcessor::getCurrentProgram()
{
    return 0;
}

void GuipluginAudioProcessor::setCurrentProgram(int) {}

const juce::String GuipluginAudioProcessor::getProgramName(int)
{
    // The VST3 layer publishes the one program as a program list and its
    // validator rejects a program without a name; LV2 hosts list it as a preset
    // and show the name. Elsewhere the program stays unnamed, as designed.
    if (wrapperType == wrapperType_VST3 || wrapperType == wrapperType_LV2)
        return "Default";
    return {};
}

void GuipluginAudioProcessor::changeProgramName(int, const juce::String&) {}

juce::File GuipluginAudioProcessor::getPresetFolder() const
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
        .getChildFile("FennicVale/Presets/Velmora/");
}

float GuipluginAudioProcessor::gainReductionToMeter(double linearGain) const noexcept
{
    return gainReductionMeterCurve(linearGain);
}

bool GuipluginAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

void GuipluginAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    // Parameter changes reach the tree on a timer; take them now so that a state
    // saved right after an edit carries it.
    juce::MemoryOutputStream stream(destData, false);
    valueTreeState->copyState().writeToStream(stream);
}

void GuipluginAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto numBytes = static_cast<size_t>(sizeInBytes);
    if (!StateBlobGuard::isSafeToParse(data, numBytes))
        return;

    // Text and other plug-ins' states parse as trees too; only this plug-in's own
    // is taken, and anything else is refused as unreadable data is.
    auto tree = juce::ValueTree::readFromData(data, numBytes);
    if (!tree.hasType(stateType) ||
        !StateBlobGuard::hasUsableParameterValues(tree, *valueTreeState))
        return;

    RestoredParameterEntries::settle(tree, *valueTreeState);

    // The parameter state's timer and the editor work on the tree from the message
    // thread, and a host may restore from a thread of its own (the VST3 and LV2
    // clients on Linux run their own message thread): the tree is swapped only
    // under the parameter state's lock.
    valueTreeState->replaceState(tree);
}

void GuipluginAudioProcessor::applyOversamplingIndex(int index, double baseRate)
{
    setLatencySamples(latencyOfFactor(index));
    if (index == 0)
        compressor.prepare(static_cast<float>(baseRate));
    else
        compressor.prepare(static_cast<float>(baseRate * static_cast<double>(1 << index)));
}

// The whole samples of the factor's oversampling latency; 0 at 1x.
int GuipluginAudioProcessor::latencyOfFactor(int index) const noexcept
{
    if (index == 0)
        return 0;
    return static_cast<int>(oversamplers[static_cast<size_t>(index - 1)]->getLatencyInSamples());
}

void GuipluginAudioProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A host that announces no block size still gets working (if tiny) buffers.
    const int maxBlock = std::max(1, maximumExpectedSamplesPerBlock);
    const int numChannels = std::max(1, getTotalNumOutputChannels());

    blockParameters.load();
    currentOversamplingIndex = toOversamplingIndex(blockParameters[oversamplingValue]);
    // The next block computes its settings afresh, for what was prepared now.
    blockParameters.forget();
    prepareOversamplers(numChannels, maxBlock);

    // A rate that is not finite and positive is no rate: every filter and time
    // constant designed from it would be nonsense (a negative one boosts the
    // signal by hundreds of dB). Nothing is prepared from it, and blocks go out
    // silent until the host prepares again at a real rate.
    readyToProcess = std::isfinite(sampleRate) && sampleRate > 0.0;
    if (!readyToProcess)
    {
        setLatencySamples(latencyOfFactor(currentOversamplingIndex));
        return;
    }

    applyOversamplingIndex(currentOversamplingIndex, sampleRate);

    const juce::dsp::ProcessSpec spec{sampleRate, static_cast<juce::uint32>(maxBlock),
                                      static_cast<juce::uint32>(getTotalNumOutputChannels())};
    prepareFilters(spec);
    prepareEngineSettings();
    prepareGains(spec);
    prepareFollowers(static_cast<float>(sampleRate), maxBlock);

    int maxLatency = 0;
    for (int index = 1; index < 4; ++index)
        maxLatency = std::max(maxLatency, latencyOfFactor(index));
    bypassCrossfade.prepare(numChannels, maxBlock, maxLatency, sampleRate);
}

// The oversamplers of every factor and the dry copy, for the largest block.
void GuipluginAudioProcessor::prepareOversamplers(int numChannels, int maxBlock)
{
    for (size_t slot = 0; slot < oversamplers.size(); ++slot)
    {
        const auto stages = slot + 1;
        oversamplers[slot] =
            std::make_unique<FourLaneOversampler>(static_cast<size_t>(numChannels), stages);
        oversamplers[slot]->initProcessing(static_cast<size_t>(maxBlock));
    }

    // Sized now so that no block up to the maximum makes the copy grow.
    dryBuffer.setSize(numChannels, maxBlock, false, false, true);
    preparedBlockSize = maxBlock;
    preparedChannels = numChannels;
}

void GuipluginAudioProcessor::prepareFilters(const juce::dsp::ProcessSpec& spec)
{
    lowCutFilterLeft.prepare(spec);
    lowCutFilterLeft.reset();
    lowCutFilterRight.prepare(spec);
    lowCutFilterRight.reset();

    sidechainFilter.reset();
    sidechainFilter.prepare(spec);
}

void GuipluginAudioProcessor::prepareEngineSettings() noexcept
{
    compressor.setSidechainEnabled(false);
    compressor.setOutputGain(0.0f);
    compressor.setInputGain(0.0f);
}

void GuipluginAudioProcessor::prepareGains(const juce::dsp::ProcessSpec& spec)
{
    for (auto* gain : {&inputGain, &outputGain, &dryGain, &wetGain})
    {
        gain->prepare(spec);
        gain->setRampDurationSeconds(gainRampSeconds);
    }
}

// The RMS windows (which allocate) and the peak followers, made on the first call.
void GuipluginAudioProcessor::prepareFollowers(float sampleRate, int maxBlock)
{
    rmsWindows.prepare(sampleRate, static_cast<float>(maxBlock), rmsWindowMs);
    for (auto* tap : {&inputTap, &outputTap})
    {
        for (auto& follower : tap->peakFollowers)
        {
            if (follower != nullptr)
                follower->setSampleRate(sampleRate);
            else
                follower = std::make_unique<PeakFollower>(sampleRate);
        }
    }
}

void GuipluginAudioProcessor::releaseResources()
{
    lowCutFilterLeft.reset();
    lowCutFilterRight.reset();
    sidechainFilter.reset();
}

void GuipluginAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processHostBlock(buffer, false);
}

// The chain keeps running while bypassed, on the same input and with the same
// settings as if the host had not bypassed: a bypass can then end at any moment
// into the very signal it would have been without one, envelopes, filters and
// oversamplers all current, and the fade back is between two steady signals.
// It costs what processing costs; a host that bypasses to save processing time
// can deactivate the plug-in instead.
void GuipluginAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer,
                                                   juce::MidiBuffer&)
{
    processHostBlock(buffer, true);
}

void GuipluginAudioProcessor::processHostBlock(juce::AudioBuffer<float>& buffer, bool bypassed)
{
    const ScopedFlushToZero flushToZero;

    const int numSamples = buffer.getNumSamples();
    for (int ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear(ch, 0, numSamples);

    if (!readyToProcess)
    {
        buffer.clear();
        return;
    }

    if (numSamples <= preparedBlockSize)
    {
        processChunkAsHostAsks(buffer, bypassed);
        return;
    }

    // A host that sends more than it announced gets the block in prepared-size
    // pieces rather than overrunning the oversamplers.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                       start, std::min(preparedBlockSize, numSamples - start));
        processChunkAsHostAsks(piece, bypassed);
    }
}

// Active, the chain's output goes out as it is. Bypassed, or while a fade runs,
// the output is faded toward the input delayed by the latency in force, which
// the chain sets for the block. Only blocks the host does not bypass show on
// the meters (the fade back from a bypass among them); while bypassed the
// meters keep their last values, and the followers behind them keep following
// so that they read as ever once the bypass ends.
void GuipluginAudioProcessor::processChunkAsHostAsks(juce::AudioBuffer<float>& buffer,
                                                     bool bypassed)
{
    const int numChannels = std::min(buffer.getNumChannels(), preparedChannels);
    if (bypassCrossfade.isPlainlyActive(bypassed))
    {
        bypassCrossfade.rememberInput(buffer, numChannels);
        processChunk(buffer, true);
        return;
    }

    bypassCrossfade.takeInput(buffer, numChannels);
    processChunk(buffer, !bypassed);
    bypassCrossfade.mix(buffer, numChannels, getLatencySamples(), bypassed);
}

// The chain, stage by stage: what no signal carries taken out of the input, the
// block's settings, the low cut, the dry copy and the input gain, the engine at
// the chosen factor, the mix and the output gain, and the check that what goes
// out is finite. The meters' levels are measured on the way and published
// together at the end.
void GuipluginAudioProcessor::processChunk(juce::AudioBuffer<float>& buffer, bool publishMeters)
{
    const int numChannels = std::min(buffer.getNumChannels(), preparedChannels);
    if (numChannels == 0)
        return;

    const int numSamples = buffer.getNumSamples();
    const bool stereo = getTotalNumOutputChannels() >= 2 && numChannels >= 2;

    if (inputNeedsSanitising(buffer, numChannels))
        for (int ch = 0; ch < numChannels; ++ch)
            sanitiseInput(buffer.getWritePointer(ch), numSamples);

    const BlockSettings& settings = currentBlockSettings();
    applyLowCut(buffer, settings.lowCutHz, stereo);

    auto mainBlock = juce::dsp::AudioBlock<float>(buffer).getSubsetChannelBlock(
        0, static_cast<size_t>(numChannels));
    // The dry copy's channels were sized for the largest block when prepared.
    auto dryBlock = juce::dsp::AudioBlock<float>(dryBuffer.getArrayOfWritePointers(),
                                                 static_cast<size_t>(numChannels),
                                                 static_cast<size_t>(numSamples));

    BlockLevels levels;
    copyDryAndApplyInputGain(mainBlock, dryBlock);
    levels.inputRms = measureRms(buffer, numSamples);
    runEngineAtFactor(mainBlock, dryBlock, settings);
    levels.inputPeaks = {inputTap.peakFollowers[0]->getEnvelope(),
                         inputTap.peakFollowers[1]->getEnvelope()};
    mixAndOutputGain(mainBlock, dryBlock);
    levels.outputRms = measureOutput(buffer, numChannels, numSamples);
    followOutputPeaks(buffer, stereo);

    pushRmsLevels(levels.inputRms, levels.outputRms);
    if (publishMeters)
        publishLevels(levels, numSamples > 0);
}

// The block's settings. Everything they are computed from (the parameters'
// values and the rate) is as it was for the last block in nearly every block,
// and then so is everything computed and set from them: the factor, the
// conversions from decibels, the filters' designs and the engine's threshold.
// Only the output gain's target is set in every block under auto gain.
const GuipluginAudioProcessor::BlockSettings&
GuipluginAudioProcessor::currentBlockSettings() noexcept
{
    const double rate = getSampleRate();
    const bool sameRate = std::memcmp(&rate, &blockSettingsRate, sizeof rate) == 0;
    if (blockParameters.load() || !sameRate)
    {
        blockSettings = readBlockSettings();
        applyBlockSettings(blockSettings);
        blockSettingsRate = rate;
        setGainTargets(blockSettings);
    }
    else if (blockSettings.autoGain)
    {
        // The other stages already have their targets, and setting the one a
        // stage has changes nothing.
        restartOutputGainRamp(blockSettings);
    }
    return blockSettings;
}

GuipluginAudioProcessor::BlockSettings GuipluginAudioProcessor::readBlockSettings() noexcept
{
    const auto& p = blockParameters;
    BlockSettings s;
    s.oversamplingIndex = toOversamplingIndex(p[oversamplingValue]);
    s.sidechainGain = p[sidechainGainValue];
    s.lowCutHz = p[lowCutFrequencyValue];
    s.mix = p[mixValue] / 100.0f;
    s.inputGainDb = p[inputGainValue];
    s.outputGainDb = p[outputGainValue];
    s.threshold = -p[thresholdValue] - s.inputGainDb;
    s.sidechainOn = p[sidechainOnValue] != 0.0f;
    s.autoGain = p[autoGainValue] != 0.0f;
    s.limit = p[limitValue] != 0.0f;
    s.sidechainFrequency = p[sidechainFrequencyValue];
    s.sidechainResonance = p[sidechainResonanceValue];
    return s;
}

// The factor, the gains' conversions, the filters' designs and the engine's
// threshold, for settings that have changed.
void GuipluginAudioProcessor::applyBlockSettings(BlockSettings& s)
{
    if (s.oversamplingIndex != currentOversamplingIndex)
    {
        applyOversamplingIndex(s.oversamplingIndex, getSampleRate());
        currentOversamplingIndex = s.oversamplingIndex;
    }

    s.inputGain = inputGainDb.toLinear(s.inputGainDb);
    s.outputGain = outputGainDb.toLinear(s.outputGainDb);
    if (s.autoGain)
        s.autoGainOutput =
            autoGainDb.toLinear(s.outputGainDb + (s.threshold + s.threshold) / -12.0f);

    designLowCut(s.lowCutHz);
    setSidechainFilter(s.sidechainFrequency, s.sidechainResonance);

    compressor.setThreshold(s.threshold);
}

void GuipluginAudioProcessor::setGainTargets(const BlockSettings& s) noexcept
{
    dryGain.setGainLinear(s.mix);
    wetGain.setGainLinear(1.0f - s.mix);
    inputGain.setGainLinear(s.inputGain);
    restartOutputGainRamp(s);
}

// The output gain's target is set twice under auto gain, as a ramp under way
// restarts from each new target; that restart is part of the sound, so under
// auto gain it happens in every block.
void GuipluginAudioProcessor::restartOutputGainRamp(const BlockSettings& s) noexcept
{
    outputGain.setGainLinear(s.outputGain);
    if (s.autoGain)
        outputGain.setGainLinear(s.autoGainOutput);
}

// As dsp::Gain::setGainDecibels converts.
float GuipluginAudioProcessor::DecibelGain::toLinear(float newDecibels) noexcept
{
    if (!known || !sameBits(newDecibels, decibels))
    {
        linear = juce::Decibels::decibelsToGain(newDecibels);
        decibels = newDecibels;
        known = true;
    }
    return linear;
}

// Designed into the filters' own coefficient storage: the same numbers as a
// fresh coefficient object, without allocating on the audio thread. A design
// depends on the rate and the frequency alone, so it is made again only when
// either changes.
void GuipluginAudioProcessor::designLowCut(float lowCutHz) noexcept
{
    const double rate = getSampleRate();
    if (lowCutDesigned && std::memcmp(&rate, &lowCutRate, sizeof rate) == 0 &&
        sameBits(lowCutHz, lowCutFrequency))
        return;

    const auto lowCut = ArrayCoefficients::makeHighPass(rate, lowCutHz, lowCutQ);
    *lowCutFilterLeft.coefficients = lowCut;
    *lowCutFilterRight.coefficients = lowCut;
    lowCutRate = rate;
    lowCutFrequency = lowCutHz;
    lowCutDesigned = true;
}

// The filter's setters only store the values and aim its glides at them, so
// values it already has change nothing.
void GuipluginAudioProcessor::setSidechainFilter(float frequency, float resonance) noexcept
{
    if (sidechainFilterSet && sameBits(frequency, sidechainFilterFrequency) &&
        sameBits(resonance, sidechainFilterResonance))
        return;

    sidechainFilter.setCutoffFrequencyHz(frequency);
    sidechainFilter.setResonance(resonance);
    sidechainFilterFrequency = frequency;
    sidechainFilterResonance = resonance;
    sidechainFilterSet = true;
}

void GuipluginAudioProcessor::applyLowCut(juce::AudioBuffer<float>& buffer, float lowCutHz,
                                          bool stereo) noexcept
{
    if (!(lowCutHz > lowCutMinimumHz))
        return;

    const int numSamples = buffer.getNumSamples();
    auto* left = buffer.getWritePointer(0);
    for (int m = 0; m < numSamples; ++m)
        left[m] = lowCutFilterLeft.processSample(left[m]);

    if (stereo)
    {
        auto* right = buffer.getWritePointer(1);
        for (int m = 0; m < numSamples; ++m)
            right[m] = lowCutFilterRight.processSample(right[m]);
    }
}

void GuipluginAudioProcessor::runEngineAtFactor(juce::dsp::AudioBlock<float>& mainBlock,
                                                juce::dsp::AudioBlock<float>& dryBlock,
                                                const BlockSettings& settings)
{
    if (settings.oversamplingIndex == 0)
    {
        runEngine(mainBlock, dryBlock, settings);
        return;
    }

    auto& oversampler = *oversamplers[static_cast<size_t>(settings.oversamplingIndex - 1)];
    oversampler.processSamplesUp(mainBlock, dryBlock);
    auto upMain = oversampler.getMainBlock();

    // The up-sampled dry signal stays untouched until it is taken down again.
    runEngine(upMain, oversampler.getDryBlock(), settings);

    oversampler.processSamplesDown(mainBlock, dryBlock);
}

// The input meters' peak followers watch what enters the engine, at the
// engine's rate, as the engine reads each frame (the input's RMS is taken at the
// host's rate, before).
void GuipluginAudioProcessor::runEngine(juce::dsp::AudioBlock<float>& main,
                                        const juce::dsp::AudioBlock<float>& detector,
                                        const BlockSettings& settings)
{
    const size_t numSamples = main.getNumSamples();
    if (numSamples > 0)
    {
        float* left = main.getChannelPointer(0);
        float* right = main.getNumChannels() >= 2 && getTotalNumOutputChannels() >= 2
                           ? main.getChannelPointer(1)
                           : nullptr;

        compressor.setLimitMode(settings.limit);
        compressor.setSidechainEnabled(settings.sidechainOn);

        PeakPair peaks{*inputTap.peakFollowers[0], *inputTap.peakFollowers[1]};
        compressor.processBlock(left, right,
                                settings.sidechainOn ? detector.getChannelPointer(0) : nullptr,
                                settings.sidechainGain, numSamples, peaks);
        *inputTap.peakFollowers[0] = peaks.left;
        *inputTap.peakFollowers[1] = peaks.right;
    }
}

// The dry copy, and what the input gain stage's process() does to the block:
// each frame's gain from its ramp and every channel multiplied by it. The copy
// is taken in the same pass, of each sample before it is multiplied.
//
// The detector reads the left channel of the low-cut signal before the input
// gain, which is exactly the dry copy's left channel; up-sampled, it is the dry
// oversampler's left channel, since both would see the same samples through
// identical filters. So the dry copy serves as the detector copy too.
void GuipluginAudioProcessor::copyDryAndApplyInputGain(juce::dsp::AudioBlock<float>& block,
                                                       juce::dsp::AudioBlock<float>& dry) noexcept
{
    const size_t numSamples = block.getNumSamples();
    if (numSamples == 0)
    {
        // The framework's stage takes no empty block (hosts send them to pass
        // parameter changes on) but lets its ramp skip one as bypassed, which
        // changes nothing.
        juce::dsp::ProcessContextReplacing<float> input(block);
        input.isBypassed = true;
        inputGain.process(input);
        return;
    }
    if (inputGain.isSmoothing())
    {
        copyDryAndApplyInputGainRamp(block, dry);
        return;
    }

    const float g = inputGain.getGainLinear();
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        copyAndScale(block.getChannelPointer(ch), dry.getChannelPointer(ch), g, numSamples);
}

// As copyDryAndApplyInputGain(), while the stage's ramp runs.
void GuipluginAudioProcessor::copyDryAndApplyInputGainRamp(
    juce::dsp::AudioBlock<float>& block, juce::dsp::AudioBlock<float>& dry) noexcept
{
    const size_t numSamples = block.getNumSamples();
    float gains[gainChunk];
    for (size_t start = 0; start < numSamples; start += gainChunk)
    {
        const size_t n = std::min(gainChunk, numSamples - start);
        nextGains(inputGain, gains, n);
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
            copyAndScaleEach(block.getChannelPointer(ch) + start, dry.getChannelPointer(ch) + start,
                             gains, n);
    }
}

// The dry and wet gain stages, the sum of the two and the output gain stage, as
// their process() calls and the block's add give them, in one pass: each frame
// still takes each stage's gain from its ramp, and each sample goes through the
// same operations in the same order.
void GuipluginAudioProcessor::mixAndOutputGain(juce::dsp::AudioBlock<float>& mainBlock,
                                               juce::dsp::AudioBlock<float>& dryBlock) noexcept
{
    const size_t numSamples = mainBlock.getNumSamples();
    if (numSamples == 0)
        return;
    if (wetGain.isSmoothing() || dryGain.isSmoothing() || outputGain.isSmoothing())
    {
        mixAndOutputGainRamp(mainBlock, dryBlock);
        return;
    }

    const float wet = wetGain.getGainLinear();
    const float dry = dryGain.getGainLinear();
    const float out = outputGain.getGainLinear();
    const size_t numChannels = mainBlock.getNumChannels();
    const size_t dryChannels = dryBlock.getNumChannels();
    if (numChannels == 2 && dryChannels == 2)
    {
        mixStereo(mainBlock.getChannelPointer(0), mainBlock.getChannelPointer(1),
                  dryBlock.getChannelPointer(0), dryBlock.getChannelPointer(1), wet, dry, out,
                  numSamples);
        return;
    }
    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        float* x = mainBlock.getChannelPointer(ch);
        if (ch < dryChannels)
        {
            mix(x, dryBlock.getChannelPointer(ch), wet, dry, out, numSamples);
        }
        else
        {
            for (size_t i = 0; i < numSamples; ++i)
                x[i] = (x[i] * wet) * out;
        }
    }
}

// As mixAndOutputGain(), while any of the three stages' ramps runs.
void GuipluginAudioProcessor::mixAndOutputGainRamp(juce::dsp::AudioBlock<float>& mainBlock,
                                                   juce::dsp::AudioBlock<float>& dryBlock) noexcept
{
    const size_t numSamples = mainBlock.getNumSamples();
    const size_t numChannels = mainBlock.getNumChannels();
    const size_t dryChannels = dryBlock.getNumChannels();
    float wet[gainChunk];
    float dry[gainChunk];
    float out[gainChunk];
    for (size_t start = 0; start < numSamples; start += gainChunk)
    {
        const size_t n = std::min(gainChunk, numSamples - start);
        nextGains(dryGain, dry, n);
        nextGains(wetGain, wet, n);
        nextGains(outputGain, out, n);
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            float* x = mainBlock.getChannelPointer(ch) + start;
            if (ch < dryChannels)
            {
                const float* d = dryBlock.getChannelPointer(ch) + start;
                for (size_t i = 0; i < n; ++i)
                    x[i] = (x[i] * wet[i] + d[i] * dry[i]) * out[i];
            }
            else
            {
                for (size_t i = 0; i < n; ++i)
                    x[i] = (x[i] * wet[i]) * out[i];
            }
        }
    }
}

// Clean input keeps every state finite; should one go all the same, this block
// goes out silent and the chain starts again rather than stay NaN. Gives whether
// it did.
bool GuipluginAudioProcessor::recoverIfNotFinite(juce::AudioBuffer<float>& buffer,
                                                 int numChannels) noexcept
{
    if (outputIsFinite(buffer, numChannels) && std::isfinite(compressor.getGainReduction()))
        return false;

    for (int ch = 0; ch < numChannels; ++ch)
        buffer.clear(ch, 0, buffer.getNumSamples());
    recoverFromNonFiniteState();
    return true;
}

// The output's RMS, of the block as it goes out once recoverIfNotFinite has had
// its say. A sample that is not finite makes its channel's sum of squares, and
// so its RMS, not finite too: only a block whose RMS is not finite (or a huge
// one, whose squares overflow) needs looking at sample by sample.
GuipluginAudioProcessor::BlockRms
GuipluginAudioProcessor::measureOutput(juce::AudioBuffer<float>& buffer, int numChannels,
                                       int numSamples) noexcept
{
    const BlockRms rms = measureRms(buffer, numSamples);
    const bool everyChannelMeasured = numChannels <= (rms.twoChannels ? 2 : 1);
    if (everyChannelMeasured && std::isfinite(rms.left) && std::isfinite(rms.right) &&
        std::isfinite(compressor.getGainReduction()))
        return rms;
    return recoverIfNotFinite(buffer, numChannels) ? measureRms(buffer, numSamples) : rms;
}

// AudioBuffer::getRMSLevel of the first one or two channels, each with its own
// sum in the same order and precision, both sums in one loop so that the two
// chains of additions overlap.
GuipluginAudioProcessor::BlockRms
GuipluginAudioProcessor::measureRms(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    BlockRms rms;
    rms.twoChannels = buffer.getNumChannels() >= 2;
    if (numSamples <= 0 || buffer.hasBeenCleared())
        return rms;

    const float* left = buffer.getReadPointer(0);
    double sumLeft = 0.0;
    double sumRight = 0.0;
    if (rms.twoChannels)
    {
        const float* right = buffer.getReadPointer(1);
        for (int i = 0; i < numSamples; ++i)
        {
            sumLeft += left[i] * left[i];
            sumRight += right[i] * right[i];
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            sumLeft += left[i] * left[i];
    }
    rms.left = static_cast<float>(std::sqrt(sumLeft / numSamples));
    rms.right = static_cast<float>(std::sqrt(sumRight / numSamples));
    return rms;
}

// The output meters' peak followers step through the block as it goes out (a
// buffer with one channel gives both followers its channel).
void GuipluginAudioProcessor::followOutputPeaks(const juce::AudioBuffer<float>& buffer,
                                                bool stereo) noexcept
{
    const float* left = buffer.getReadPointer(0);
    PeakFollower::processPair(*outputTap.peakFollowers[0], *outputTap.peakFollowers[1], left,
                              stereo ? buffer.getReadPointer(1) : left,
                              static_cast<size_t>(buffer.getNumSamples()));
}

// The block's RMS levels go into the windows of both meters, also while the
// meters are not published; a buffer with one channel feeds only the left
// windows.
void GuipluginAudioProcessor::pushRmsLevels(const BlockRms& input, const BlockRms& output) noexcept
{
    if (input.twoChannels)
    {
        rmsWindows.pushAll({input.left, input.right, output.left, output.right});
        return;
    }
    rmsWindows.pushLane(inputLeftRms, input.left);
    rmsWindows.pushLane(outputLeftRms, output.left);
}

// Every value the window reads, stored in one place at the block's end: each
// meter's RMS window level (a meter of a buffer with one channel shows its left
// window in both columns), the peak followers' values where the block had
// samples for them to step through, and the needle.
//
// The followers step through every sample; the window reads the meters at its
// own pace with relaxed loads, in no order with this thread, so any value it can
// see at a block's end it could equally have seen with a store at every sample.
// Publishing the last value only thus shows nothing new and costs one store.
void GuipluginAudioProcessor::publishLevels(const BlockLevels& levels, bool peaksFollowed) noexcept
{
    const auto show = [](std::atomic<float>& level, float value)
    { level.store(value, std::memory_order_relaxed); };

    if (peaksFollowed)
    {
        show(inputLevelsLeft.peak, levels.inputPeaks[0]);
        show(inputLevelsRight.peak, levels.inputPeaks[1]);
        show(outputLevelsLeft.peak, outputTap.peakFollowers[0]->getEnvelope());
        show(outputLevelsRight.peak, outputTap.peakFollowers[1]->getEnvelope());
    }

    if (levels.inputRms.twoChannels)
    {
        const auto rms = rmsWindows.levels();
        show(inputLevelsLeft.rms, rms[inputLeftRms]);
        show(inputLevelsRight.rms, rms[inputRightRms]);
        show(outputLevelsLeft.rms, rms[outputLeftRms]);
        show(outputLevelsRight.rms, rms[outputRightRms]);
    }
    else
    {
        const float in = rmsWindows.level(inputLeftRms);
        const float out = rmsWindows.level(outputLeftRms);
        show(inputLevelsLeft.rms, in);
        show(inputLevelsRight.rms, in);
        show(outputLevelsLeft.rms, out);
        show(outputLevelsRight.rms, out);
    }

    gainReductionLevel.store(gainReductionNeedle.positionFor(compressor.getGainReduction()),
                             std::memory_order_relaxed);
}

bool GuipluginAudioProcessor::outputIsFinite(const juce::AudioBuffer<float>& buffer,
                                             int numChannels) const noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        if (anyMagnitudeAbove(buffer.getReadPointer(ch), buffer.getNumSamples(),
                              std::numeric_limits<float>::max()))
            return false;
    return true;
}

void GuipluginAudioProcessor::recoverFromNonFiniteState() noexcept
{
    compressor.reset();
    for (auto& oversampler : oversamplers)
        oversampler->reset();
    lowCutFilterLeft.reset();
    lowCutFilterRight.reset();
    for (auto* gain : {&inputGain, &outputGain, &dryGain, &wetGain})
        gain->reset();
    for (auto* tap : {&inputTap, &outputTap})
        for (auto& follower : tap->peakFollowers)
            follower->setSampleRate(static_cast<float>(getSampleRate()));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GuipluginAudioProcessor();
}
