#pragma once

#include "PresetFileDialogs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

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

    // A real preset is well under a kilobyte; anything past this is not one, and
    // is refused before it is read so that it cannot stall the window.
    static constexpr juce::int64 maximumPresetSize = 1 << 20;

    void createDefaultPreset();

    // What a save did. `file` is the file written, or the one that could not be
    // written, with the system's reason in `result`; it is empty when the user
    // cancelled.
    struct SaveOutcome
    {
        juce::File file;
        juce::Result result = juce::Result::ok();

        bool saved() const { return file != juce::File() && result.wasOk(); }
    };

    // An empty file asks the user; a name chosen there without the preset
    // extension gets it. The listener, when given, is not told about the two
    // preset properties that a save sets. When nothing was written the state, its
    // two preset properties and the files on disk are as before.
    SaveOutcome savePreset(juce::ValueTree::Listener* listenerToExclude, const juce::File& file);

    // A file that does not exist asks the user. The box, when given, is re-bound
    // to the tree in place afterwards. Returns whether the file's state replaced
    // the processor's; when it did not, the state is untouched. A load through the
    // box names the state after the file, as a save does.
    bool loadPreset(const juce::File& file, PresetBox* box);
    void loadPresetAt(int index, PresetBox* box);
    bool savePresetToFile(const juce::File& file);
    bool loadPresetFile(const juce::File& file);

    // Removes a preset file (a link itself, not what it leads to); the result
    // carries the system's reason when it could not.
    juce::Result deletePreset(const juce::File& file);

    // The file of the current preset, as far as this instance knows: the one it
    // last loaded or saved, for as long as the state bears that file's name (so
    // also across a reopened window and a host's save and restore). Empty when it
    // does not know; a name alone does not tell which of several files it was.
    juce::File getCurrentPresetFile() const;

    // Whether the file (after links) is a regular file with the preset extension:
    // only such files are listed and read.
    bool isPresetFile(const juce::File& file) const;

    void setFileDialogs(std::unique_ptr<PresetFileDialogs> dialogs);

    GuipluginAudioProcessor* processor;
    juce::AudioProcessorValueTreeState* valueTreeState;
    const juce::Identifier presetModifiedId{"Preset_Has_Been_Modified"};
    const juce::Identifier currentPresetId{"Current_Selected_Preset"};
    juce::Array<juce::File> presetFiles;
    const juce::File presetDirectory;
    const juce::String presetExtension;

private:
    juce::File askForFileToSave();
    void setPresetProperty(juce::ValueTree::Listener* listenerToExclude,
                           const juce::Identifier& property, const juce::var& value);
    void restorePresetProperty(juce::ValueTree::Listener* listenerToExclude,
                               const juce::Identifier& property,
                               const std::optional<juce::var>& previousValue);

    std::unique_ptr<PresetFileDialogs> fileDialogs = std::make_unique<NativePresetFileDialogs>();
    juce::File currentPresetFile;
};
