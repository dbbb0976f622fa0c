#include "ProcessorPresetManager.h"

#include "FileEntries.h"
#include "GuipluginAudioProcessor.h"
#include "PresetBox.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace
{
using FileEntries::isRegularFile;
using FileEntries::pathOf;

// A hidden name in the target's own folder: the final rename then stays within
// one file system and so replaces the target in one step, the preset scan never
// lists it (not the preset extension), and its length does not depend on the
// preset's, so every name the file system takes can be saved.
juce::File temporaryFileBeside(const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    auto& random = juce::Random::getSystemRandom();

    for (;;)
    {
        auto candidate = folder.getChildFile(
            ".preset-" + juce::String::toHexString(random.nextInt64()) + ".tmp");
        if (!candidate.exists() && !candidate.isSymbolicLink())
            return candidate;
    }
}

juce::Result failureFromErrno()
{
    return juce::Result::fail(std::strerror(errno));
}

// Writes every byte or says why not. The framework's stream takes a short write
// (a disk that fills up) as done; writing on after one gets the system's reason.
juce::Result writeNewFile(const juce::File& file, const juce::MemoryBlock& blob)
{
    const int fd =
        ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return failureFromErrno();

    auto result = juce::Result::ok();
    const auto* bytes = static_cast<const char*>(blob.getData());
    for (size_t left = blob.getSize(); left > 0 && result.wasOk();)
    {
        const auto written = ::write(fd, bytes, left);
        if (written < 0 && errno != EINTR)
            result = failureFromErrno();
        else if (written > 0)
        {
            bytes += written;
            left -= static_cast<size_t>(written);
        }
    }

    if (result.wasOk() && ::fsync(fd) != 0)
        result = failureFromErrno();
    if (::close(fd) != 0 && result.wasOk())
        result = failureFromErrno();
    return result;
}

// Writes beside the target first and swaps it in only once every byte is on
// disk, so a failed write never costs the user the preset it was replacing.
juce::Result writeReplacing(const juce::File& target, const juce::MemoryBlock& blob)
{
    const auto temporary = temporaryFileBeside(target);
    auto result = writeNewFile(temporary, blob);

    if (result.wasOk())
    {
        std::error_code error;
        std::filesystem::rename(pathOf(temporary), pathOf(target), error);
        if (!error)
            return result;
        result = juce::Result::fail(error.message());
    }

    temporary.deleteFile();
    return result;
}

std::optional<juce::var> propertyOf(const juce::ValueTree& tree, const juce::Identifier& property)
{
    if (const auto* value = tree.getPropertyPointer(property))
        return *value;
    return std::nullopt;
}

std::optional<juce::MemoryBlock> readPresetFile(const juce::File& file)
{
    if (!isRegularFile(file))
        return std::nullopt;

    std::error_code error;
    const auto size = std::filesystem::file_size(pathOf(file), error);
    if (error || size > static_cast<std::uintmax_t>(ProcessorPresetManager::maximumPresetSize))
        return std::nullopt;

    juce::FileInputStream in(file);
    if (!in.openedOk())
        return std::nullopt;

    // One byte past the limit tells a file that has grown since it was measured.
    juce::MemoryBlock blob;
    const auto limit = static_cast<size_t>(ProcessorPresetManager::maximumPresetSize);
    if (in.readIntoMemoryBlock(blob, static_cast<ssize_t>(limit + 1)) > limit)
        return std::nullopt;
    if (in.getStatus().failed())
        return std::nullopt;

    return blob;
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

    // The name "Default" above is set whether or not that file was written now:
    // it does not tell which file, of several so named, the state came from.
    currentPresetFile = juce::File();
}

ProcessorPresetManager::~ProcessorPresetManager() = default;

void ProcessorPresetManager::createDefaultPreset()
{
    const auto defaultFile = presetDirectory.getChildFile("Default" + presetExtension);
    if (!defaultFile.existsAsFile())
        savePreset(nullptr, defaultFile);
}

ProcessorPresetManager::SaveOutcome
ProcessorPresetManager::savePreset(juce::ValueTree::Listener* listenerToExclude,
                                   const juce::File& file)
{
    // The folder may have been removed since construction; a save makes it again,
    // before the dialog, so that the dialog can start there.
    if (!presetDirectory.exists())
        presetDirectory.createDirectory();

    auto target = file;

    if (target == juce::File())
    {
        target = askForFileToSave();

        // A cancelled dialog changes nothing: no name, no flag, no file.
        if (target == juce::File())
            return {};
    }

    if (target.isAChildOf(presetDirectory))
    {
        const auto folderMade = target.getParentDirectory().createDirectory();
        if (folderMade.failed())
            return {target, folderMade};
    }

    // Parameter edits still on their way into the tree arrive now, so that the
    // flag cleared below is not set again by their arrival while the state is
    // taken.
    (void)valueTreeState->copyState();

    auto& state = valueTreeState->state;
    const auto previousName = propertyOf(state, currentPresetId);
    const auto previousFlag = propertyOf(state, presetModifiedId);

    // Set before the state is taken, so the file carries its own name.
    setPresetProperty(listenerToExclude, currentPresetId, target.getFileNameWithoutExtension());
    setPresetProperty(listenerToExclude, presetModifiedId, false);

    juce::MemoryBlock blob;
    processor->getStateInformation(blob);
    const auto written = writeReplacing(target, blob);
    if (written.wasOk())
    {
        currentPresetFile = target;
        return {target, written};
    }

    // Nothing new is on disk, so the state must not claim that it was saved. The
    // name goes back first, since a listener clears the flag when the name
    // changes.
    restorePresetProperty(listenerToExclude, currentPresetId, previousName);
    restorePresetProperty(listenerToExclude, presetModifiedId, previousFlag);
    return {target, written};
}

juce::File ProcessorPresetManager::askForFileToSave()
{
    auto suggestion = presetDirectory.getNonexistentChildFile("New Preset", presetExtension, true);

    for (;;)
    {
        auto chosen = fileDialogs->chooseFileToSave(suggestion, "*" + presetExtension);
        if (chosen == juce::File() || chosen.hasFileExtension(presetExtension))
            return chosen;

        // Only files with the extension are presets, and the dialog does not add
        // it. It asked about the name as typed, so the file that will be written
        // is asked about here, as the dialog would; a no goes back to the dialog.
        chosen = chosen.getSiblingFile(chosen.getFileName() + presetExtension);
        if (!chosen.exists() || fileDialogs->confirmOverwrite(chosen))
            return chosen;

        suggestion = chosen;
    }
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

void ProcessorPresetManager::restorePresetProperty(juce::ValueTree::Listener* listenerToExclude,
                                                   const juce::Identifier& property,
                                                   const std::optional<juce::var>& previousValue)
{
    if (previousValue)
        setPresetProperty(listenerToExclude, property, *previousValue);
    else
        valueTreeState->state.removeProperty(property, nullptr);
}

bool ProcessorPresetManager::loadPreset(const juce::File& file, PresetBox* box)
{
    auto source = file;

    if (!source.exists())
    {
        const auto chosen = fileDialogs->chooseFileToOpen(presetDirectory, "*" + presetExtension);
        if (chosen != juce::File())
            source = chosen;
    }

    const auto blob = readPresetFile(source);
    if (!blob)
        return false;

    // A blob the processor accepts replaces the tree; one it refuses leaves the
    // very same tree in place.
    const auto previousState = valueTreeState->state;
    processor->setStateInformation(blob->getData(), static_cast<int>(blob->getSize()));
    const bool replaced = valueTreeState->state != previousState;

    if (replaced)
    {
        currentPresetFile = source;

        // The name stored inside may be another file's: a copy made by another
        // program, or a file renamed since it was saved. Chosen in the box, the
        // file is the current preset under its own name, as after a save. The box
        // is loading and does not take these as edits.
        if (box != nullptr)
        {
            auto& state = valueTreeState->state;
            state.setProperty(currentPresetId, source.getFileNameWithoutExtension(), nullptr);
            state.setProperty(presetModifiedId, false, nullptr);
        }
    }

    if (box != nullptr)
        box->bindStateValues();

    return replaced;
}

void ProcessorPresetManager::loadPresetAt(int index, PresetBox* box)
{
    if (index == -1)
        return;

    loadPreset(juce::isPositiveAndBelow(index, presetFiles.size()) ? presetFiles.getReference(index)
                                                                   : juce::File(),
               box);
}

bool ProcessorPresetManager::savePresetToFile(const juce::File& file)
{
    return savePreset(nullptr, file).saved();
}

bool ProcessorPresetManager::loadPresetFile(const juce::File& file)
{
    return loadPreset(file, nullptr);
}

juce::Result ProcessorPresetManager::deletePreset(const juce::File& file)
{
    std::error_code error;
    const bool removed = std::filesystem::remove(pathOf(file), error);
    if (error)
        return juce::Result::fail(error.message());
    if (!removed)
        return juce::Result::fail(std::strerror(ENOENT));

    if (file == currentPresetFile)
        currentPresetFile = juce::File();
    return juce::Result::ok();
}

juce::File ProcessorPresetManager::getCurrentPresetFile() const
{
    const auto name = valueTreeState->state.getProperty(currentPresetId).toString();
    if (currentPresetFile == juce::File() ||
        name != currentPresetFile.getFileNameWithoutExtension())
        return {};
    return currentPresetFile;
}

bool ProcessorPresetManager::isPresetFile(const juce::File& file) const
{
    return file.hasFileExtension(presetExtension) && isRegularFile(file);
}

void ProcessorPresetManager::setFileDialogs(std::unique_ptr<PresetFileDialogs> dialogs)
{
    fileDialogs = std::move(dialogs);
}
