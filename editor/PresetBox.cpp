#include "PresetBox.h"

#include "ProcessorPresetManager.h"

#include <filesystem>

namespace
{
// Full paths compared ignoring case, each character as its capital, so the
// order is the same whatever case the files were saved in.
struct PresetFileOrder
{
    static int compareElements(const juce::File& a, const juce::File& b) noexcept
    {
        return a.getFullPathName().compareIgnoreCase(b.getFullPathName());
    }
};

std::string realPathOf(const juce::File& folder)
{
    std::error_code error;
    const auto path = std::filesystem::canonical(folder.getFullPathName().toStdString(), error);
    return error ? folder.getFullPathName().toStdString() : path.string();
}
} // namespace

PresetBox::PresetBox(ProcessorPresetManager& manager)
    : juce::ComboBox(juce::String()), presetManager(manager),
      presetDirectory(manager.presetDirectory), presetExtension(manager.presetExtension)
{
    setTextWhenNothingSelected("No Preset Selected");
    setTextWhenNoChoicesAvailable("No Presets In Directory");
    onChange = [this] { loadSelectedPreset(); };

    bindStateValues();
    presetManager.valueTreeState->state.addListener(this);
    refreshPresetList();
}

PresetBox::~PresetBox()
{
    presetManager.valueTreeState->state.removeListener(this);
}

void PresetBox::bindStateValues()
{
    auto& state = presetManager.valueTreeState->state;
    currentPresetValue.referTo(
        state.getPropertyAsValue(presetManager.currentPresetId, nullptr, true));
    presetModifiedValue.referTo(
        state.getPropertyAsValue(presetManager.presetModifiedId, nullptr, true));
}

void PresetBox::refreshPresetList()
{
    presetManager.presetFiles.clear();
    clear(juce::sendNotificationAsync);

    scannedFolders.clear();
    addPresetsFromDirectory(*getRootMenu(), presetDirectory);
    nextItemId = 1;

    showCurrentPreset();
}

void PresetBox::showCurrentPreset()
{
    setText(currentPresetValue.toString(), juce::dontSendNotification);

    if (static_cast<bool>(presetModifiedValue.getValue()))
        setText(getItemText(getSelectedItemIndex()) + "*", juce::dontSendNotification);
}

void PresetBox::addPresetsFromDirectory(juce::PopupMenu& menu, const juce::File& folder)
{
    if (!scannedFolders.insert(realPathOf(folder)).second)
        return;

    juce::Array<juce::File> presets;
    PresetFileOrder order;

    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories,
                                       juce::File::FollowSymlinks::yes))
    {
        const auto file = entry.getFile();

        if (file.hasFileExtension(presetExtension))
        {
            presets.addSorted(order, file);
        }
        else if (file.isDirectory())
        {
            juce::PopupMenu subMenu;
            addPresetsFromDirectory(subMenu, file);
            menu.addSubMenu(file.getFileName(), subMenu, true);
        }
    }

    for (const auto& preset : presets)
    {
        menu.addItem(nextItemId, preset.getFileNameWithoutExtension(), true, false);
        ++nextItemId;
        presetManager.presetFiles.add(preset);
    }
}

void PresetBox::loadSelectedPreset()
{
    const juce::ScopedValueSetter<bool> loading(isLoadingPreset, true);

    const auto index = getSelectedItemIndex();
    if (index == -1)
        return;

    presetManager.loadPreset(presetManager.presetFiles[index], this);
}

void PresetBox::saveCurrentPreset()
{
    presetManager.savePreset(this, juce::File());
    refreshPresetList();
}

void PresetBox::deleteSelectedPreset()
{
    const auto file = presetManager.presetFiles[getSelectedItemIndex()];
    if (!file.existsAsFile())
        return;

    file.deleteFile();
    presetModifiedValue = false;
    currentPresetValue = juce::String();
    refreshPresetList();
    setSelectedItemIndex(-1, juce::sendNotificationSync);
}

void PresetBox::selectPreviousPreset()
{
    auto index = getSelectedItemIndex();
    if (index <= 0)
        index = getNumItems();

    setSelectedItemIndex(index - 1, juce::sendNotificationAsync);
}

void PresetBox::selectNextPreset()
{
    const auto count = getNumItems();
    if (count == 0)
        return;

    setSelectedItemIndex((getSelectedItemIndex() + 1) % count, juce::sendNotificationAsync);
}

bool PresetBox::deleteFileIfExists(const juce::File& file)
{
    if (!file.existsAsFile())
        return false;

    file.deleteFile();
    return true;
}

void PresetBox::valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property)
{
    if (isLoadingPreset)
        return;

    // A host may restore state from a thread of its own; the box only changes
    // on the message thread.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync(
            [safeThis = juce::Component::SafePointer<PresetBox>(this), property]
            {
                if (safeThis != nullptr)
                    safeThis->handlePropertyChange(property);
            });
        return;
    }

    handlePropertyChange(property);
}

void PresetBox::handlePropertyChange(const juce::Identifier& property)
{
    auto& state = presetManager.valueTreeState->state;
    auto modified = state.getPropertyAsValue(presetManager.presetModifiedId, nullptr, true);

    if (property == presetManager.presetModifiedId)
    {
        if (static_cast<bool>(modified.getValue()))
            setText(getItemText(getSelectedItemIndex()) + "*", juce::dontSendNotification);
        else
            setText(state.getProperty(presetManager.currentPresetId).toString(),
                    juce::sendNotificationAsync);
    }
    else if (property == presetManager.currentPresetId)
    {
        modified = false;
        refreshPresetList();
    }
    else if (!static_cast<bool>(modified.getValue()))
    {
        modified = true;
    }
}

void PresetBox::valueTreeRedirected(juce::ValueTree&)
{
    // A load through this box re-binds when the manager is done with it.
    if (isLoadingPreset)
        return;

    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync(
            [safeThis = juce::Component::SafePointer<PresetBox>(this)]
            {
                if (safeThis != nullptr)
                    safeThis->handleStateReplaced();
            });
        return;
    }

    handleStateReplaced();
}

void PresetBox::handleStateReplaced()
{
    // The host replaced the whole state: follow it, so that a later delete
    // writes into the state in force and the box names the restored preset.
    bindStateValues();
    showCurrentPreset();
}
