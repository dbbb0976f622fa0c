#pragma once

#include "BlockProcessing.h"
#include "GuipluginAudioProcessor.h"
#include "ParameterIds.h"
#include "TestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Small helpers for the tests that run the processor in-process (the processor's,
// the window's and the state fuzzer's).
namespace test
{
inline juce::RangedAudioParameter& parameter(GuipluginAudioProcessor& p, const char* id)
{
    auto* param = p.getValueTreeState().getParameter(id);
    if (param == nullptr)
        throw std::runtime_error(std::string("no parameter ") + id);
    return *param;
}

// Sets a parameter by its plain value, the way a host or control would.
inline void set(GuipluginAudioProcessor& p, const char* id, float plainValue)
{
    auto& param = parameter(p, id);
    param.setValueNotifyingHost(param.convertTo0to1(plainValue));
}

inline float raw(GuipluginAudioProcessor& p, const char* id)
{
    return p.getValueTreeState().getRawParameterValue(id)->load();
}

// The blob a host would store for the processor now.
inline juce::MemoryBlock stateOf(GuipluginAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

// A tree in the state blob's format.
inline juce::MemoryBlock blobOf(const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    tree.writeToStream(out);
    return block;
}

using Settings = std::vector<std::pair<const char*, float>>;

// The host rate of the tests that are not about rates.
inline constexpr double rate = 48000.0;

// What a host does before playback: announce the rate and block size, then
// prepare.
inline void prepare(GuipluginAudioProcessor& p, double sampleRate, int maxBlock)
{
    p.setRateAndBufferSizeDetails(sampleRate, maxBlock);
    p.prepareToPlay(sampleRate, maxBlock);
}

inline void apply(GuipluginAudioProcessor& p, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        set(p, id, value);
}

inline void setMono(GuipluginAudioProcessor& p)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add(juce::AudioChannelSet::mono());
    mono.outputBuses.add(juce::AudioChannelSet::mono());
    if (!p.setBusesLayout(mono))
        throw std::runtime_error("mono layout refused");
}

inline bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

inline bool identical(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp(a.getReadPointer(ch) + i, b.getReadPointer(ch) + i, sizeof(float)) != 0)
                return false;
    return true;
}

// Whether every sample of every channel in [start, start + length) is finite.
inline bool allFinite(const juce::AudioBuffer<float>& b, int start, int length)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = start; i < start + length; ++i)
            if (!std::isfinite(b.getSample(ch, i)))
                return false;
    return true;
}

// Whether every value the window reads is finite.
inline bool metersFinite(GuipluginAudioProcessor& p)
{
    bool finite = std::isfinite(p.gainReductionLevel.load());
    for (auto* m :
         {&p.inputLevelsLeft, &p.inputLevelsRight, &p.outputLevelsLeft, &p.outputLevelsRight})
        finite = finite && std::isfinite(m->peak.load()) && std::isfinite(m->rms.load());
    return finite;
}

// The left channel's RMS over [start, start + length), in decibels.
inline double rmsDb(const juce::AudioBuffer<float>& b, int start, int length)
{
    return juce::Decibels::gainToDecibels(b.getRMSLevel(0, start, length), -200.0f);
}

inline double decibelsToGain(double dB)
{
    return std::pow(10.0, dB / 20.0);
}
} // namespace test
