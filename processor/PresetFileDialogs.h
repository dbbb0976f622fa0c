#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Asks the user for a preset file. The preset manager goes through this so
// that tests can answer instead of a person.
class PresetFileDialogs
{
public:
    virtual ~PresetFileDialogs() = default;

    // Each returns the chosen file, or an empty File when the user cancelled.
    virtual juce::File chooseFileToSave(const juce::File& initialFile,
                                        const juce::String& pattern) = 0;
    virtual juce::File chooseFileToOpen(const juce::File& initialFolder,
                                        const juce::String& pattern) = 0;

    // Whether an existing file may be replaced by the save.
    virtual bool confirmOverwrite(const juce::File& existingFile) = 0;
};

// The operating system's own dialogs, run modally.
class NativePresetFileDialogs final : public PresetFileDialogs
{
public:
    juce::File chooseFileToSave(const juce::File& initialFile, const juce::String& pattern) override
    {
        juce::FileChooser chooser("Choose output file location...", initialFile, pattern, true,
                                  false, nullptr);
        return chooser.browseForFileToSave(true) ? chooser.getResult() : juce::File();
    }

    juce::File chooseFileToOpen(const juce::File& initialFolder,
                                const juce::String& pattern) override
    {
        juce::FileChooser chooser("Choose preset...", initialFolder, pattern, true, false, nullptr);
        return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
    }

    // The question the framework's save dialog asks before it replaces a file.
    bool confirmOverwrite(const juce::File& existingFile) override
    {
        return juce::AlertWindow::showOkCancelBox(
            juce::MessageBoxIconType::WarningIcon, TRANS("File already exists"),
            TRANS("There's already a file called: FLNM")
                    .replace("FLNM", existingFile.getFullPathName()) +
                "\n\n" + TRANS("Are you sure you want to overwrite it?"),
            TRANS("Overwrite"), TRANS("Cancel"), nullptr, nullptr);
    }
};
