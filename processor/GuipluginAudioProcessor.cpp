#include "GuipluginAudioProcessor.h"

#include "GainReductionMeterCurve.h"
#include "GuipluginAudioProcessorEditor.h"
#include "ParameterIds.h"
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

// The peaks are published at every sample, at the oversampled rate while
// oversampling is on. The window's timers read them with plain loads and take
// no order among them, so a relaxed store (a plain move) serves them as well as a
// sequentially consistent one (a locked exchange, which would cost more than the
// rest of the follower's step).
inline void publishPeak(MeterLevels& levels, float value) noexcept
{
    levels.peak.store(value, std::memory_order_relaxed);
}

// One engine frame per sample, with the input peaks taken where the signal enters
// the engine. The limit and sidechain switches are set by the caller once per
// block; they only change at block boundaries.
template <bool stereo, bool sidechainOn>
void runFrames(CompressorEngine<float>& engine, float* left, float* right, const float* detector,
               size_t numSamples, float sidechainGain, PeakFollower& peakLeft,
               PeakFollower& peakRight, MeterLevels& levelsLeft, MeterLevels& levelsRight) noexcept
{
    for (size_t j = 0; j < numSamples; ++j)
    {
        publishPeak(levelsLeft, peakLeft.processSample(left[j]));
        publishPeak(levelsRight, peakRight.processSample(stereo ? right[j] : left[j]));

        const float detectorValue = sidechainOn ? detector[j] * sidechainGain : 0.0f;
        if constexpr (stereo)
            engine.processStereo(left + j, right + j, detectorValue);
        else
            engine.processSample(left + j, detectorValue);
    }
}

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

// What no signal can carry is taken out where the block enters: a sample that is
// not finite becomes silence, one beyond the limit the limit. Inside the chain an
// infinity turns into NaN, and the envelopes, filters and oversamplers keep a NaN
// for good. A first pass only looks, so a clean block is not written.
void sanitiseInput(float* samples, int numSamples) noexcept
{
    if (!anyMagnitudeAbove(samples, numSamples, inputLimit))
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        if (!std::isfinite(x))
            samples[i] = 0.0f;
        else if (std::abs(x) > inputLimit)
            samples[i] = std::copysign(inputLimit, x);
    }
}

void pushRms(RmsWindow& window, std::atomic<float>& level, float blockRms) noexcept
{
    window.push(blockRms);
    level = window.getRmsLevel();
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
        *this, nullptr, juce::Identifier("Velmora"), createParameterLayout());

    // Needs the complete parameter state: it writes the Default preset from it.
    presetManager =
        std::make_unique<ProcessorPresetManager>(*this, *valueTreeState, getPresetFolder(), ".zvp");

    auto raw = [this](const char* id)
    { return FiniteParameterValue(valueTreeState->getRawParameterValue(id)); };
    inputGainParameter = raw(ParameterIds::knob9);
    outputGainParameter = raw(ParameterIds::knob10);
    thresholdParameter = raw(ParameterIds::knob6);
    mixParameter = raw(ParameterIds::knob7);
    oversamplingParameter = raw(ParameterIds::os);
    autoGainParameter = raw(ParameterIds::drivePower);
    sidechainOnParameter = raw(ParameterIds::filterPower);
    sidechainGainParameter = raw(ParameterIds::knob2);
    lowCutFrequencyParameter = raw(ParameterIds::knob5);
    sidechainFrequencyParameter = raw(ParameterIds::knob3);
    sidechainResonanceParameter = raw(ParameterIds::knob4);
    limitParameter = raw(ParameterIds::compPower);
}

GuipluginAudioProcessor::~GuipluginAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout GuipluginAudioProcessor::createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    using FloatAttributes = juce::AudioParameterFloatAttributes;
    namespace id = ParameterIds;

    auto knob = [](const char* parameterId, const char* name, Range range, float defaultValue,
                   const char* label)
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

    auto tree = juce::ValueTree::readFromData(data, numBytes);
    if (!tree.isValid() || !StateBlobGuard::hasUsableParameterValues(tree, *valueTreeState))
        return;

    // The parameter state gives a parameter that the new tree lacks an empty child
    // and with it its default; a blob that says nothing about a parameter leaves
    // it as it is instead.
    static const juce::Identifier idProperty("id");
    static const juce::Identifier valueProperty("value");
    for (const auto* id : ParameterIds::all)
    {
        if (tree.getChildWithProperty(idProperty, id).isValid())
            continue;
        juce::ValueTree child("PARAM");
        child.setProperty(idProperty, id, nullptr);
        child.setProperty(valueProperty, valueTreeState->getRawParameterValue(id)->load(), nullptr);
        tree.appendChild(child, nullptr);
    }

    // The parameter state's timer and the editor work on the tree from the message
    // thread, and a host may restore from a thread of its own (the VST3 and LV2
    // clients on Linux run their own message thread): the tree is swapped only
    // under the parameter state's lock.
    valueTreeState->replaceState(tree);
}

void GuipluginAudioProcessor::applyOversamplingIndex(int index, double baseRate)
{
    if (index == 0)
    {
        setLatencySamples(0);
        compressor.prepare(static_cast<float>(baseRate));
        return;
    }

    const auto slot = static_cast<size_t>(index - 1);
    setLatencySamples(static_cast<int>(oversamplers[slot]->getLatencyInSamples()));
    compressor.prepare(static_cast<float>(baseRate * static_cast<double>(1 << index)));
}

void GuipluginAudioProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A host that announces no block size still gets working (if tiny) buffers.
    const int maxBlock = std::max(1, maximumExpectedSamplesPerBlock);
    const int numChannels = std::max(1, getTotalNumOutputChannels());

    currentOversamplingIndex = toOversamplingIndex(oversamplingParameter.read());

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

    const juce::dsp::ProcessSpec spec{sampleRate, static_cast<juce::uint32>(maxBlock),
                                      static_cast<juce::uint32>(getTotalNumOutputChannels())};

    applyOversamplingIndex(currentOversamplingIndex, sampleRate);

    lowCutFilterLeft.prepare(spec);
    lowCutFilterLeft.reset();
    lowCutFilterRight.prepare(spec);
    lowCutFilterRight.reset();

    sidechainFilter.reset();
    sidechainFilter.prepare(spec);

    compressor.setSidechainEnabled(false);
    compressor.setOutputGain(0.0f);
    compressor.setInputGain(0.0f);

    for (auto* gain : {&inputGain, &outputGain, &dryGain, &wetGain})
    {
        gain->prepare(spec);
        gain->setRampDurationSeconds(gainRampSeconds);
    }

    for (auto* window :
         {&inputRmsWindows[0], &inputRmsWindows[1], &outputRmsWindows[0], &outputRmsWindows[1]})
        window->prepare(static_cast<float>(sampleRate), static_cast<float>(maxBlock), rmsWindowMs);

    const auto rate = static_cast<float>(sampleRate);
    if (inputPeakFollowers[0] != nullptr)
    {
        for (auto* follower : {&inputPeakFollowers[0], &inputPeakFollowers[1],
                               &outputPeakFollowers[0], &outputPeakFollowers[1]})
            (*follower)->setSampleRate(rate);
    }
    else
    {
        for (auto* follower : {&inputPeakFollowers[0], &inputPeakFollowers[1],
                               &outputPeakFollowers[0], &outputPeakFollowers[1]})
            *follower = std::make_unique<PeakFollower>(rate);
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
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    for (int ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear(ch, 0, numSamples);

    if (oversamplers[0] == nullptr)
    {
        buffer.clear();
        return;
    }

    if (numSamples <= preparedBlockSize)
    {
        processChunk(buffer);
        return;
    }

    // A host that sends more than it announced gets the block in prepared-size
    // pieces rather than overrunning the oversamplers.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                       start, std::min(preparedBlockSize, numSamples - start));
        processChunk(piece);
    }
}

void GuipluginAudioProcessor::processChunk(juce::AudioBuffer<float>& buffer)
{
    const int numChannels = std::min(buffer.getNumChannels(), preparedChannels);
    if (numChannels == 0)
        return;

    const int numSamples = buffer.getNumSamples();
    const bool stereo = getTotalNumOutputChannels() >= 2 && numChannels >= 2;

    for (int ch = 0; ch < numChannels; ++ch)
        sanitiseInput(buffer.getWritePointer(ch), numSamples);

    const int index = toOversamplingIndex(oversamplingParameter.read());
    if (index != currentOversamplingIndex)
    {
        applyOversamplingIndex(index, getSampleRate());
        currentOversamplingIndex = index;
    }

    const float sidechainGain = sidechainGainParameter.read();
    const float lowCutHz = lowCutFrequencyParameter.read();
    const float mix = mixParameter.read() / 100.0f;

    dryGain.setGainLinear(mix);
    wetGain.setGainLinear(1.0f - mix);

    const float inputGainDb = inputGainParameter.read();
    const float outputGainDb = outputGainParameter.read();
    inputGain.setGainDecibels(inputGainDb);
    outputGain.setGainDecibels(outputGainDb);

    const float threshold = -thresholdParameter.read() - inputGainDb;
    const bool sidechainOn = sidechainOnParameter.read() != 0.0f;

    if (autoGainParameter.read() != 0.0f)
        outputGain.setGainDecibels(outputGainDb + (threshold + threshold) / -12.0f);

    const bool limit = limitParameter.read() != 0.0f;

    // Designed into the filters' own coefficient storage: the same numbers as a
    // fresh coefficient object, without allocating on the audio thread.
    const auto lowCut = ArrayCoefficients::makeHighPass(getSampleRate(), lowCutHz, lowCutQ);
    *lowCutFilterLeft.coefficients = lowCut;
    *lowCutFilterRight.coefficients = lowCut;

    sidechainFilter.setCutoffFrequencyHz(sidechainFrequencyParameter.read());
    sidechainFilter.setResonance(sidechainResonanceParameter.read());

    if (lowCutHz > lowCutMinimumHz)
    {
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

    compressor.setThreshold(threshold);

    // The detector reads the left channel of the low-cut signal before the input
    // gain, which is exactly the dry copy's left channel; up-sampled, it is the
    // dry oversampler's left channel, since both would see the same samples
    // through identical filters. So the dry copy serves as the detector copy too.
    dryBuffer.setSize(numChannels, numSamples, false, false, true);
    for (int ch = 0; ch < numChannels; ++ch)
        dryBuffer.copyFrom(ch, 0, buffer, ch, 0, numSamples);

    auto mainBlock = juce::dsp::AudioBlock<float>(buffer).getSubsetChannelBlock(
        0, static_cast<size_t>(numChannels));
    auto dryBlock = juce::dsp::AudioBlock<float>(dryBuffer);

    inputGain.process(juce::dsp::ProcessContextReplacing<float>(mainBlock));

    const float inputRmsLeft = buffer.getRMSLevel(0, 0, numSamples);
    pushRms(inputRmsWindows[0], inputLevelsLeft.rms, inputRmsLeft);
    if (buffer.getNumChannels() < 2)
        inputLevelsRight.rms = inputRmsWindows[0].getRmsLevel();
    else
        pushRms(inputRmsWindows[1], inputLevelsRight.rms, buffer.getRMSLevel(1, 0, numSamples));

    if (index == 0)
    {
        runEngine(mainBlock, dryBlock, sidechainGain, sidechainOn, limit);
    }
    else
    {
        auto& oversampler = *oversamplers[static_cast<size_t>(index - 1)];
        oversampler.processSamplesUp(mainBlock, dryBlock);
        auto upMain = oversampler.getMainBlock();

        // The up-sampled dry signal stays untouched until it is taken down again.
        runEngine(upMain, oversampler.getDryBlock(), sidechainGain, sidechainOn, limit);

        oversampler.processSamplesDown(mainBlock, dryBlock);
    }

    dryGain.process(juce::dsp::ProcessContextReplacing<float>(dryBlock));
    wetGain.process(juce::dsp::ProcessContextReplacing<float>(mainBlock));
    mainBlock.add(dryBlock);
    outputGain.process(juce::dsp::ProcessContextReplacing<float>(mainBlock));

    // Clean input keeps every state finite; should one go all the same, this block
    // goes out silent and the chain starts again rather than stay NaN.
    if (!outputIsFinite(buffer, numChannels) || !std::isfinite(compressor.getGainReduction()))
    {
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.clear(ch, 0, numSamples);
        recoverFromNonFiniteState();
    }

    {
        PeakFollower left = *outputPeakFollowers[0];
        PeakFollower right = *outputPeakFollowers[1];
        const float* outLeft = buffer.getReadPointer(0);
        const float* outRight = stereo ? buffer.getReadPointer(1) : outLeft;
        for (int m = 0; m < numSamples; ++m)
        {
            publishPeak(outputLevelsLeft, left.processSample(outLeft[m]));
            publishPeak(outputLevelsRight, right.processSample(outRight[m]));
        }
        *outputPeakFollowers[0] = left;
        *outputPeakFollowers[1] = right;
    }

    pushRms(outputRmsWindows[0], outputLevelsLeft.rms, buffer.getRMSLevel(0, 0, numSamples));
    if (buffer.getNumChannels() < 2)
        outputLevelsRight.rms = outputRmsWindows[0].getRmsLevel();
    else
        pushRms(outputRmsWindows[1], outputLevelsRight.rms, buffer.getRMSLevel(1, 0, numSamples));

    const double gain = std::pow(10.0, static_cast<double>(compressor.getGainReduction()) / 20.0);
    gainReductionLevel = gainReductionToMeter(gain);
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
    for (auto* follower : {&inputPeakFollowers[0], &inputPeakFollowers[1], &outputPeakFollowers[0],
                           &outputPeakFollowers[1]})
        (*follower)->setSampleRate(static_cast<float>(getSampleRate()));
}

void GuipluginAudioProcessor::runEngine(juce::dsp::AudioBlock<float>& main,
                                        const juce::dsp::AudioBlock<float>& detector,
                                        float sidechainGain, bool sidechainOn, bool limit)
{
    const size_t numSamples = main.getNumSamples();
    if (numSamples == 0)
        return;

    compressor.setLimitMode(limit);
    compressor.setSidechainEnabled(sidechainOn);

    PeakFollower peakLeft = *inputPeakFollowers[0];
    PeakFollower peakRight = *inputPeakFollowers[1];
    float* left = main.getChannelPointer(0);
    float* right = main.getNumChannels() >= 2 && getTotalNumOutputChannels() >= 2
                       ? main.getChannelPointer(1)
                       : nullptr;
    const float* d = detector.getChannelPointer(0);

    auto run = [&](auto stereoTag, auto sidechainTag)
    {
        runFrames<decltype(stereoTag)::value, decltype(sidechainTag)::value>(
            compressor, left, right, d, numSamples, sidechainGain, peakLeft, peakRight,
            inputLevelsLeft, inputLevelsRight);
    };
    using Yes = std::true_type;
    using No = std::false_type;
    if (right != nullptr)
        sidechainOn ? run(Yes{}, Yes{}) : run(Yes{}, No{});
    else
        sidechainOn ? run(No{}, Yes{}) : run(No{}, No{});

    *inputPeakFollowers[0] = peakLeft;
    *inputPeakFollowers[1] = peakRight;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GuipluginAudioProcessor();
}
