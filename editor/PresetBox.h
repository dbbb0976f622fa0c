#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>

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

    // A save or delete that failed: the file it was about and the system's reason.
    struct Failure
    {
        enum class Action
        {
            save,
            remove
        };

        Action action;
        juce::File file;
        juce::String reason;
    };

    // How the box tells the user; by default the framework's asynchronous alert.
    void setFailureReporter(std::function<void(const Failure&)> reporter);
    static void showFailureAlert(const Failure& failure);

private:
    void handlePropertyChange(const juce::Identifier& property);
    void handleStateReplaced();
    void showCurrentPreset();
    void showPresetName(const juce::String& name);
    void showMark();
    void showTextOnly(const juce::String& text);
    int indexOfFile(const juce::File& file) const;
    int indexOfCurrentPreset() const;
    void rememberShownPreset();
    void showRememberedPreset();
    void planShownFolders(const juce::File& root);
    void stepTo(int index, int direction);

    ProcessorPresetManager& presetManager;
    bool isLoadingPreset = false;
    int nextItemId = 1;
    juce::File presetDirectory;
    juce::String presetExtension;
    juce::Value presetModifiedValue;
    juce::Value currentPresetValue;

    // The paths through which the current scan shows each folder: one for each
    // real folder, whatever number of links lead to it.
    std::set<juce::String> shownFolders;

    // What the box showed before the user picked another item, so that a load
    // that fails can put it back.
    int shownItemId = 0;
    juce::String shownText;

    // The item that Next or Previous moved to and the way they went, so that a
    // preset that cannot be loaded is stepped over instead of stopping them.
    int steppedIndex = -1;
    int stepDirection = 0;

    std::function<void(const Failure&)> reportFailure = showFailureAlert;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBox)
};
