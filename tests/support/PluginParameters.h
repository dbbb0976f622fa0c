#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Parameters of a processor as a host reaches them: the plug-in in-process or
// hosted through a plug-in format, found by ID or by name.
namespace test
{
// The first parameter whose ID or name is `idOrName`, or nullptr. Hosts list
// parameters in an order of their own, so none is found by its index.
inline juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& processor,
                                                    const juce::String& idOrName)
{
    for (auto* p : processor.getParameters())
    {
        // The plug-in's own parameters and those of a hosted instance alike.
        if (const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(p);
            hosted != nullptr && hosted->getParameterID() == idOrName)
            return p;
        if (p->getName(100) == idOrName)
            return p;
    }
    return nullptr;
}

// Moves a parameter to a normalised value inside a change gesture, as a host's
// automation does.
inline void setAsHost(juce::AudioProcessorParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(normalised);
    parameter.endChangeGesture();
}
} // namespace test
