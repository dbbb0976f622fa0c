#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <string>

class ProcessorPresetManager;

// The preset menu at the top of the window: lists the preset folder (sub-folders
// as sub-menus), loads the chosen preset, marks edits with "*" and carries out
// the save, delete, previous and next buttons.
class PresetBox : public juce::ComboBox, public juce::ValueTree::Listener
{
public:
    explicit PresetBox(ProcessorPresetManager& manager);
    ~PresetBox() override;

    void bindStateValues();
    void refreshPresetList();
    void addPresetsFromDirectory(juce::PopupMenu& menu, const juce::File& folder);
    void loadSelectedPreset();
    void saveCurrentPreset();
    void deleteSelectedPreset();
    void selectPreviousPreset();
    void selectNextPreset();
    bool deleteFileIfExists(const juce::File& file);

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected(juce::ValueTree& tree) override;

private:
    void handlePropertyChange(const juce::Identifier& property);
    void handleStateReplaced();
    void showCurrentPreset();

    ProcessorPresetManager& presetManager;
    bool isLoadingPreset = false;
    int nextItemId = 1;
    juce::File presetDirectory;
    juce::String presetExtension;
    juce::Value presetModifiedValue;
    juce::Value currentPresetValue;

    // Real paths of the folders listed by the current scan, so that a link
    // leading back up the tree is not followed again.
    std::set<std::string> scannedFolders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBox)
};
