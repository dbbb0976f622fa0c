#pragma once

#include "BypassCrossfade.h"
#include "CompressorEngine.h"
#include "FourLaneOversampler.h"
#include "GainReductionNeedle.h"
#include "MeterLevels.h"
#include "ParameterSnapshot.h"
#include "PeakFollower.h"
#include "ProcessorPresetManager.h"
#include "RmsWindowBank.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

// The plug-in's processor: buses, the thirteen parameters and their saved state,
// the signal chain around the compressor engine with its oversampling, and the
// meter values that the window polls.
class GuipluginAudioProcessor : public juce::AudioProcessor
{
public:
    GuipluginAudioProcessor();
    ~GuipluginAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    using juce::AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    // The framework calls this instead of processBlock while the host bypasses
    // the plug-in (it has no bypass parameter of its own).
    using juce::AudioProcessor::processBlockBypassed;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return *valueTreeState; }
    ProcessorPresetManager& getPresetManager() noexcept { return *presetManager; }
    juce::File getPresetFolder() const;

    // The VU needle's position in [0, 1] for a linear gain (1 = no reduction).
    float gainReductionToMeter(double linearGain) const noexcept;

    // Read by the editor's meters on the message thread, written by the audio
    // thread only.
    std::atomic<float> gainReductionLevel{0.0f};
    MeterLevels inputLevelsLeft;
    MeterLevels inputLevelsRight;
    MeterLevels outputLevelsLeft;
    MeterLevels outputLevelsRight;

    const juce::StringArray oversamplingChoices{"1x", "2x", "4x", "8x"};

private:
    // Lets the tests put the engine in a state that clean input never gives it,
    // to reach the recovery from it; the processor itself has no such door.
    friend struct GuipluginAudioProcessorTestAccess;

    // One per factor (2x, 4x, 8x); each carries the main signal and the dry copy.
    using OversamplerGroup = std::array<std::unique_ptr<FourLaneOversampler>, 3>;

    // Everything a block takes from the parameters, computed when they change.
    struct BlockSettings
    {
        int oversamplingIndex = 0;
        float sidechainGain = 0.0f;
        float lowCutHz = 0.0f;
        float mix = 0.0f;
        float inputGainDb = 0.0f;
        float outputGainDb = 0.0f;
        float threshold = 0.0f;
        bool sidechainOn = false;
        bool autoGain = false;
        bool limit = false;
        float sidechainFrequency = 0.0f;
        float sidechainResonance = 0.0f;
        // The gain stages' linear targets, converted from decibels as the
        // stages convert; the make-up target only under auto gain.
        float inputGain = 1.0f;
        float outputGain = 1.0f;
        float autoGainOutput = 1.0f;
    };

    // The parameters a block reads, in the order of the snapshot's values.
    enum BlockParameter : size_t
    {
        inputGainValue,
        outputGainValue,
        thresholdValue,
        mixValue,
        oversamplingValue,
        autoGainValue,
        sidechainOnValue,
        sidechainGainValue,
        lowCutFrequencyValue,
        sidechainFrequencyValue,
        sidechainResonanceValue,
        limitValue,
        numBlockParameters
    };

    // A meter pair's peak followers, at the rate of the signal they watch.
    struct LevelTap
    {
        std::array<std::unique_ptr<PeakFollower>, 2> peakFollowers;
    };

    // The meters' RMS windows, one level each per block at the host's rate.
    enum RmsLane : size_t
    {
        inputLeftRms,
        inputRightRms,
        outputLeftRms,
        outputRightRms,
        numRmsLanes
    };

    // A block's RMS per channel, as AudioBuffer::getRMSLevel gives it; the right
    // level only where there is a second channel.
    struct BlockRms
    {
        float left = 0.0f;
        float right = 0.0f;
        bool twoChannels = false;
    };

    // What a block measured for the meters, gathered on the way through the
    // chain and published in one place at its end.
    struct BlockLevels
    {
        BlockRms inputRms;
        BlockRms outputRms;
        // The input followers' values once the engine has read the block: a
        // recovery from a state that is not finite starts the followers again
        // before the block ends.
        std::array<float, 2> inputPeaks{};
    };

    void prepareOversamplers(int numChannels, int maxBlock);
    void prepareFilters(const juce::dsp::ProcessSpec& spec);
    void prepareEngineSettings() noexcept;
    void prepareGains(const juce::dsp::ProcessSpec& spec);
    void prepareFollowers(float sampleRate, int maxBlock);
    void applyOversamplingIndex(int index, double baseRate);
    int latencyOfFactor(int index) const noexcept;

    void processHostBlock(juce::AudioBuffer<float>& buffer, bool bypassed);
    void processChunkAsHostAsks(juce::AudioBuffer<float>& buffer, bool bypassed);
    void processChunk(juce::AudioBuffer<float>& buffer, bool publishMeters);
    const BlockSettings& currentBlockSettings() noexcept;
    BlockSettings readBlockSettings() noexcept;
    void applyBlockSettings(BlockSettings& settings);
    void setGainTargets(const BlockSettings& settings) noexcept;
    void restartOutputGainRamp(const BlockSettings& settings) noexcept;
    void designLowCut(float lowCutHz) noexcept;
    void setSidechainFilter(float frequency, float resonance) noexcept;
    void applyLowCut(juce::AudioBuffer<float>& buffer, float lowCutHz, bool stereo) noexcept;
    void copyDryAndApplyInputGain(juce::dsp::AudioBlock<float>& block,
                                  juce::dsp::AudioBlock<float>& dry) noexcept;
    void copyDryAndApplyInputGainRamp(juce::dsp::AudioBlock<float>& block,
                                      juce::dsp::AudioBlock<float>& dry) noexcept;
    void runEngineAtFactor(juce::dsp::AudioBlock<float>& mainBlock,
                           juce::dsp::AudioBlock<float>& dryBlock, const BlockSettings& settings);
    void runEngine(juce::dsp::AudioBlock<float>& main, const juce::dsp::AudioBlock<float>& detector,
                   const BlockSettings& settings);
    void mixAndOutputGain(juce::dsp::AudioBlock<float>& mainBlock,
                          juce::dsp::AudioBlock<float>& dryBlock) noexcept;
    void mixAndOutputGainRamp(juce::dsp::AudioBlock<float>& mainBlock,
                              juce::dsp::AudioBlock<float>& dryBlock) noexcept;
    bool recoverIfNotFinite(juce::AudioBuffer<float>& buffer, int numChannels) noexcept;
    BlockRms measureOutput(juce::AudioBuffer<float>& buffer, int numChannels,
                           int numSamples) noexcept;
    bool outputIsFinite(const juce::AudioBuffer<float>& buffer, int numChannels) const noexcept;
    void recoverFromNonFiniteState() noexcept;
    static BlockRms measureRms(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void followOutputPeaks(const juce::AudioBuffer<float>& buffer, bool stereo) noexcept;
    void pushRmsLevels(const BlockRms& input, const BlockRms& output) noexcept;
    void publishLevels(const BlockLevels& levels, bool peaksFollowed) noexcept;

    CompressorEngine<float> compressor;

    juce::dsp::IIR::Filter<float> lowCutFilterLeft;
    juce::dsp::IIR::Filter<float> lowCutFilterRight;
    // Follows the sidechain frequency and resonance knobs; no audio passes
    // through it.
    juce::dsp::LadderFilter<float> sidechainFilter;

    std::unique_ptr<juce::AudioProcessorValueTreeState> valueTreeState;
    std::unique_ptr<ProcessorPresetManager> presetManager;

    // The low-cut input before the input gain: the dry signal, and on its left
    // channel the detector signal.
    juce::AudioBuffer<float> dryBuffer;

    int currentOversamplingIndex = -1;

    OversamplerGroup oversamplers;

    LevelTap inputTap;
    LevelTap outputTap;
    RmsWindowBank<numRmsLanes> rmsWindows;

    juce::dsp::Gain<float> inputGain;
    juce::dsp::Gain<float> outputGain;
    juce::dsp::Gain<float> dryGain;
    juce::dsp::Gain<float> wetGain;

    // A gain stage's decibel setting and its linear gain, converted as the stage
    // converts it, kept so that an unchanged setting is not converted again.
    struct DecibelGain
    {
        float decibels = 0.0f;
        float linear = 1.0f;
        bool known = false;

        float toLinear(float newDecibels) noexcept;
    };
    DecibelGain inputGainDb;
    DecibelGain outputGainDb;
    DecibelGain autoGainDb;

    // What the low cut's coefficients and the sidechain filter were last set
    // from: a block whose settings match them leaves both as they are.
    double lowCutRate = 0.0;
    float lowCutFrequency = 0.0f;
    bool lowCutDesigned = false;
    float sidechainFilterFrequency = 0.0f;
    float sidechainFilterResonance = 0.0f;
    bool sidechainFilterSet = false;

    GainReductionNeedle gainReductionNeedle;

    ParameterSnapshot<numBlockParameters> blockParameters;
    // What the last block's parameters gave, and the rate it was computed at.
    BlockSettings blockSettings;
    double blockSettingsRate = 0.0;

    // The largest block, and the channel count, that the oversamplers and the dry
    // copy were prepared for.
    int preparedBlockSize = 0;
    int preparedChannels = 0;

    // Prepared, at a sample rate that is finite and positive; until then every
    // block goes out silent.
    bool readyToProcess = false;

    BypassCrossfade bypassCrossfade;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GuipluginAudioProcessor)
};
