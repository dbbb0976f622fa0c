#include "ProcessorPresetManager.h"

#include "GuipluginAudioProcessor.h"
#include "PresetBox.h"

namespace
{
// Writes beside the target first and swaps it in only once every byte is on
// disk, so a failed write never costs the user the preset it was replacing.
void writeReplacing(const juce::File& target, const juce::MemoryBlock& blob)
{
    juce::TemporaryFile temporary(target);
    {
        juce::FileOutputStream out(temporary.getFile(), 16384);
        if (!out.openedOk())
            return;
        if (!out.write(blob.getData(), blob.getSize()))
            return;
        out.flush();
        if (out.getStatus().failed())
            return;
    }
    // A full disk can cut a write short without reporting an error.
    if (temporary.getFile().getSize() != static_cast<juce::int64>(blob.getSize()))
        return;
    temporary.overwriteTargetFileWithTemporary();
}
} // namespace

ProcessorPresetManager::ProcessorPresetManager(GuipluginAudioProcessor& owner,
                                               juce::AudioProcessorValueTreeState& parameterState,
                                               const juce::File& folder,
                                               const juce::String& extension)
    : processor(&owner), valueTreeState(&parameterState), presetDirectory(folder),
      presetExtension(extension)
{
    if (!presetDirectory.exists())
        presetDirectory.createDirectory();

    valueTreeState->state.setProperty(currentPresetId, "Default", nullptr);
    valueTreeState->state.setProperty(presetModifiedId, false, nullptr);

    createDefaultPreset();
}

ProcessorPresetManager::~ProcessorPresetManager() = default;

void ProcessorPresetManager::createDefaultPreset()
{
    const auto defaultFile = presetDirectory.getChildFile("Default" + presetExtension);
    if (!defaultFile.existsAsFile())
        savePreset(nullptr, defaultFile);
}

void ProcessorPresetManager::savePreset(juce::ValueTree::Listener* listenerToExclude,
                                        const juce::File& file)
{
    auto target = file;

    if (target == juce::File())
    {
        target = fileDialogs->chooseFileToSave(
            presetDirectory.getNonexistentChildFile("New Preset", presetExtension, true),
            "*" + presetExtension);

        // A cancelled dialog changes nothing: no name, no flag, no file.
        if (target == juce::File())
            return;
    }

    // Parameter edits still on their way into the tree arrive now, so that the
    // flag cleared below is not set again by their arrival while the state is
    // taken.
    (void)valueTreeState->copyState();

    // Set before the state is taken, so the file carries its own name.
    setPresetProperty(listenerToExclude, currentPresetId, target.getFileNameWithoutExtension());
    setPresetProperty(listenerToExclude, presetModifiedId, false);

    juce::MemoryBlock blob;
    processor->getStateInformation(blob);
    writeReplacing(target, blob);
}

void ProcessorPresetManager::setPresetProperty(juce::ValueTree::Listener* listenerToExclude,
                                               const juce::Identifier& property,
                                               const juce::var& value)
{
    auto& state = valueTreeState->state;
    if (listenerToExclude != nullptr)
        state.setPropertyExcludingListener(listenerToExclude, property, value, nullptr);
    else
        state.setProperty(property, value, nullptr);
}

void ProcessorPresetManager::loadPreset(const juce::File& file, PresetBox* box)
{
    auto source = file;

    if (!source.exists())
    {
        const auto chosen = fileDialogs->chooseFileToOpen(presetDirectory, "*" + presetExtension);
        if (chosen != juce::File())
            source = chosen;
    }

    juce::FileInputStream in(source);
    if (!in.openedOk())
        return;

    juce::MemoryBlock blob;
    // Stop on a read that brings nothing: a folder opens like a file but never
    // reaches its stated length.
    while (!in.isExhausted())
        if (in.readIntoMemoryBlock(blob, -1) == 0)
            break;

    processor->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));

    if (box != nullptr)
        box->bindStateValues();
}

void ProcessorPresetManager::loadPresetAt(int index, PresetBox* box)
{
    if (index == -1)
        return;

    loadPreset(juce::isPositiveAndBelow(index, presetFiles.size()) ? presetFiles.getReference(index)
                                                                   : juce::File(),
               box);
}

void ProcessorPresetManager::savePresetToFile(const juce::File& file)
{
    savePreset(nullptr, file);
}

void ProcessorPresetManager::loadPresetFile(const juce::File& file)
{
    loadPreset(file, nullptr);
}

void ProcessorPresetManager::setFileDialogs(std::unique_ptr<PresetFileDialogs> dialogs)
{
    fileDialogs = std::move(dialogs);
}
