#pragma once

#include "PresetFileDialogs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class GuipluginAudioProcessor;
class PresetBox;

// Keeps the user's presets on disk. A preset file is exactly the processor's
// state blob; the preset box fills `presetFiles` in its menu order and drives
// the rest.
class ProcessorPresetManager
{
public:
    ProcessorPresetManager(GuipluginAudioProcessor& owner,
                           juce::AudioProcessorValueTreeState& parameterState,
                           const juce::File& folder, const juce::String& extension);
    ~ProcessorPresetManager();

    ProcessorPresetManager(const ProcessorPresetManager&) = delete;
    ProcessorPresetManager& operator=(const ProcessorPresetManager&) = delete;

    void createDefaultPreset();

    // An empty file asks the user. The listener, when given, is not told about
    // the two preset properties that a save sets.
    void savePreset(juce::ValueTree::Listener* listenerToExclude, const juce::File& file);

    // A file that does not exist asks the user. The box, when given, is re-bound
    // to the tree in place afterwards.
    void loadPreset(const juce::File& file, PresetBox* box);
    void loadPresetAt(int index, PresetBox* box);
    void savePresetToFile(const juce::File& file);
    void loadPresetFile(const juce::File& file);

    void setFileDialogs(std::unique_ptr<PresetFileDialogs> dialogs);

    GuipluginAudioProcessor* processor;
    juce::AudioProcessorValueTreeState* valueTreeState;
    const juce::Identifier presetModifiedId{"Preset_Has_Been_Modified"};
    const juce::Identifier currentPresetId{"Current_Selected_Preset"};
    juce::Array<juce::File> presetFiles;
    const juce::File presetDirectory;
    const juce::String presetExtension;

private:
    void setPresetProperty(juce::ValueTree::Listener* listenerToExclude,
                           const juce::Identifier& property, const juce::var& value);

    std::unique_ptr<PresetFileDialogs> fileDialogs = std::make_unique<NativePresetFileDialogs>();
};
