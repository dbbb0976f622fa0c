#include "PresetBox.h"

#include "FileEntries.h"
#include "ProcessorPresetManager.h"

#include <cstring>
#include <filesystem>
#include <queue>
#include <string>
#include <system_error>
#include <vector>

namespace
{
// Full paths compared ignoring case, each character as its capital, so the
// order is the same whatever case the files were saved in. The files of one
// folder share their paths up to their names, so comparing the names alone
// gives the same order without going over the folder's path every time. It
// orders positions in a list of the folder's files, so that keeping them sorted
// moves numbers rather than files.
struct PresetFileOrder
{
    const juce::Array<juce::File>& files;

    int compareElements(int a, int b) const noexcept
    {
        return nameOf(files.getReference(a)).compareIgnoreCase(nameOf(files.getReference(b)));
    }

    static juce::CharPointer_UTF8 nameOf(const juce::File& file) noexcept
    {
        const auto* path = file.getFullPathName().toRawUTF8();
        const auto* separator = std::strrchr(path, '/');
        return juce::CharPointer_UTF8(separator != nullptr ? separator + 1 : path);
    }
};

using FileEntries::isFolder;
using FileEntries::pathOf;

std::string realPathOf(const juce::File& file)
{
    std::error_code error;
    const auto path = std::filesystem::canonical(pathOf(file), error);
    return error ? std::string() : path.string();
}

bool isSameFile(const juce::File& a, const juce::File& b)
{
    const auto realA = realPathOf(a);
    return !realA.empty() && realA == realPathOf(b);
}

// One way to reach a folder from the top of the scan. Of all the ways to the
// same real folder, the scan shows the one through the fewest links, and among
// those the first by its names from the top; neither depends on the order in
// which a directory returns its entries. A folder inside the preset folder is
// so always shown where it really is.
struct FolderRoute
{
    int links = 0;
    std::vector<std::string> names;
    juce::File folder;
    std::string realPath;

    bool operator>(const FolderRoute& other) const
    {
        if (links != other.links)
            return links > other.links;
        return names > other.names;
    }
};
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
    // Rebuilding the list is not a choice of the user's: it must not load the
    // item it ends up selecting.
    clear(juce::dontSendNotification);

    shownFolders.clear();
    addPresetsFromDirectory(*getRootMenu(), presetDirectory);
    nextItemId = 1;

    showCurrentPreset();
}

void PresetBox::showCurrentPreset()
{
    showPresetName(currentPresetValue.toString());

    if (static_cast<bool>(presetModifiedValue.getValue()))
        showMark();

    rememberShownPreset();
}

void PresetBox::showPresetName(const juce::String& name)
{
    // The file this instance loaded or saved, not the first item of its name:
    // another folder may hold a preset called the same, and a copy made by another
    // program carries the name of the file it was copied from.
    const auto known = indexOfFile(presetManager.getCurrentPresetFile());
    if (known >= 0)
        setSelectedItemIndex(known, juce::dontSendNotification);
    else
        setText(name, juce::dontSendNotification);
}

void PresetBox::showMark()
{
    showTextOnly(getItemText(getSelectedItemIndex()) + "*");
}

// The framework's setText selects the first item whose text equals the new one,
// so "Mark*", the mark on the preset "Mark", would select a preset of that name.
// A text that must not select anything goes to the box's label instead.
void PresetBox::showTextOnly(const juce::String& text)
{
    setSelectedId(0, juce::dontSendNotification);

    for (auto* child : getChildren())
        if (auto* textBox = dynamic_cast<juce::Label*>(child))
            textBox->setText(text, juce::dontSendNotification);
}

int PresetBox::indexOfFile(const juce::File& file) const
{
    if (file == juce::File())
        return -1;

    const auto& files = presetManager.presetFiles;
    if (const auto index = files.indexOf(file); index >= 0)
        return index;

    // Saved through a link, a file is listed under another path.
    for (int i = 0; i < files.size(); ++i)
        if (files.getReference(i).getFileName() == file.getFileName() &&
            isSameFile(files.getReference(i), file))
            return i;

    return -1;
}

// The item of the preset in force: the file this instance knows, else the only
// item of the current name. -1 where the box cannot tell: a known file that is
// not listed, or a name that several items share and no file known.
int PresetBox::indexOfCurrentPreset() const
{
    const auto known = presetManager.getCurrentPresetFile();
    if (known != juce::File())
        return indexOfFile(known);

    const auto name =
        presetManager.valueTreeState->state.getProperty(presetManager.currentPresetId).toString();
    const auto& files = presetManager.presetFiles;
    int found = -1;
    for (int i = 0; i < files.size(); ++i)
    {
        if (files.getReference(i).getFileNameWithoutExtension() != name)
            continue;
        if (found >= 0)
            return -1;
        found = i;
    }
    return found;
}

void PresetBox::rememberShownPreset()
{
    shownItemId = getSelectedId();
    shownText = getText();
}

void PresetBox::showRememberedPreset()
{
    if (shownItemId != 0)
        setSelectedId(shownItemId, juce::dontSendNotification);
    else
        showTextOnly(shownText);
}

void PresetBox::planShownFolders(const juce::File& root)
{
    std::priority_queue<FolderRoute, std::vector<FolderRoute>, std::greater<>> routes;
    std::set<std::string> reached;
    routes.push({0, {}, root, realPathOf(root)});

    while (!routes.empty())
    {
        const auto route = routes.top();
        routes.pop();

        if (!reached.insert(route.realPath).second)
            continue;

        shownFolders.insert(route.folder.getFullPathName());

        std::error_code error;
        for (std::filesystem::directory_iterator it(pathOf(route.folder), error), end;
             !error && it != end; it.increment(error))
        {
            // The entry knows the type of all but links from reading the folder, so
            // a folder of presets costs no look at each file.
            std::error_code typeError;
            if (!it->is_directory(typeError) || typeError)
                continue;

            const auto entry = route.folder.getChildFile(it->path().filename().string());

            const auto realPath = realPathOf(entry);
            if (realPath.empty() || reached.count(realPath) != 0)
                continue;

            auto names = route.names;
            names.push_back(it->path().filename().string());
            routes.push({route.links + (entry.isSymbolicLink() ? 1 : 0), std::move(names), entry,
                         realPath});
        }
    }
}

void PresetBox::addPresetsFromDirectory(juce::PopupMenu& menu, const juce::File& folder)
{
    if (shownFolders.count(folder.getFullPathName()) == 0)
    {
        shownFolders.clear();
        planShownFolders(folder);
    }

    juce::Array<juce::File> presets;
    juce::Array<int> sorted;
    PresetFileOrder order{presets};

    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories,
                                       juce::File::FollowSymlinks::yes))
    {
        const auto file = entry.getFile();

        if (presetManager.isPresetFile(file))
        {
            presets.add(file);
            sorted.addSorted(order, presets.size() - 1);
        }
        else if (shownFolders.count(file.getFullPathName()) != 0 && isFolder(file))
        {
            juce::PopupMenu subMenu;
            addPresetsFromDirectory(subMenu, file);
            menu.addSubMenu(file.getFileName(), subMenu, true);
        }
    }

    for (const auto index : sorted)
    {
        const auto& preset = presets.getReference(index);
        menu.addItem(nextItemId, preset.getFileNameWithoutExtension(), true, false);
        ++nextItemId;
        presetManager.presetFiles.add(preset);
    }
}

void PresetBox::loadSelectedPreset()
{
    const juce::ScopedValueSetter<bool> loading(isLoadingPreset, true);

    auto index = getSelectedItemIndex();
    const auto direction = index == steppedIndex ? stepDirection : 0;
    steppedIndex = -1;
    stepDirection = 0;

    if (index == -1)
        return;

    const auto count = getNumItems();
    const auto shownIndex = indexOfItemId(shownItemId);

    // Next and Previous go on past a preset that cannot be loaded, up to the one
    // the box showed; a choice from the menu tries only the chosen one.
    for (int attempt = 0; attempt < count; ++attempt)
    {
        if (presetManager.loadPreset(presetManager.presetFiles[index], this))
        {
            rememberShownPreset();
            return;
        }

        if (direction == 0)
            break;

        index = (index + direction + count) % count;
        if (index == shownIndex)
            break;
        setSelectedItemIndex(index, juce::dontSendNotification);
    }

    // Nothing was loaded: the state is the one the box showed, and so is the box.
    showRememberedPreset();
}

void PresetBox::saveCurrentPreset()
{
    const auto outcome = presetManager.savePreset(this, juce::File());

    // A cancelled or failed save left the state and its name as they were, and a
    // preset that is not on disk keeps its mark.
    if (!outcome.saved())
    {
        if (outcome.result.failed())
            reportFailure({Failure::Action::save, outcome.file, outcome.result.getErrorMessage()});
        showRememberedPreset();
        return;
    }

    // Shows the file just written, which is now the current one; nothing is
    // loaded here.
    refreshPresetList();
}

void PresetBox::deleteSelectedPreset()
{
    // Only the preset in force, shown without a mark, and only where the box can
    // tell which file that is.
    const auto index = getSelectedItemIndex();
    if (index < 0 || index != indexOfCurrentPreset())
        return;

    const auto file = presetManager.presetFiles[index];
    if (!file.existsAsFile())
        return;

    // A preset that is still on disk stays the current one.
    const auto removed = presetManager.deletePreset(file);
    if (removed.failed())
    {
        reportFailure({Failure::Action::remove, file, removed.getErrorMessage()});
        return;
    }

    // Heard by this box, each change would rebuild the list; it is rebuilt once,
    // here.
    auto& state = presetManager.valueTreeState->state;
    state.setPropertyExcludingListener(this, presetManager.presetModifiedId, false, nullptr);
    state.setPropertyExcludingListener(this, presetManager.currentPresetId, juce::String(),
                                       nullptr);
    refreshPresetList();
    setSelectedItemIndex(-1, juce::sendNotificationSync);
    rememberShownPreset();
}

void PresetBox::stepTo(int index, int direction)
{
    steppedIndex = index;
    stepDirection = direction;
    setSelectedItemIndex(index, juce::sendNotificationAsync);
}

void PresetBox::selectPreviousPreset()
{
    auto index = getSelectedItemIndex();
    if (index <= 0)
        index = getNumItems();

    stepTo(index - 1, -1);
}

void PresetBox::selectNextPreset()
{
    const auto count = getNumItems();
    if (count == 0)
        return;

    stepTo((getSelectedItemIndex() + 1) % count, 1);
}

void PresetBox::setFailureReporter(std::function<void(const Failure&)> reporter)
{
    reportFailure = std::move(reporter);
}

void PresetBox::showFailureAlert(const Failure& failure)
{
    const auto title = failure.action == Failure::Action::save ? "The preset could not be saved"
                                                               : "The preset could not be deleted";
    juce::AlertWindow::showAsync(
        juce::MessageBoxOptions()
            .withIconType(juce::MessageBoxIconType::WarningIcon)
            .withTitle(title)
            .withMessage(failure.file.getFullPathName() + "\n\n" + failure.reason)
            .withButton("OK"),
        std::function<void(int)>());
}

bool PresetBox::deleteFileIfExists(const juce::File& file)
{
    if (!file.existsAsFile())
        return false;

    return file.deleteFile();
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
        // The flag clears when a preset is saved, loaded or deleted, and the
        // state then already is what the name says: nothing is loaded for it.
        if (static_cast<bool>(modified.getValue()))
            showMark();
        else
            showPresetName(state.getProperty(presetManager.currentPresetId).toString());
        rememberShownPreset();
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
