/*
 * Drives the preset box into failing saves, loads and deletes, and checks that each one leaves the
 * box, the processor state and the preset files as they were. A Scene snapshot is taken once the
 * failure has been set up and is compared with one taken after the action. Faults such as a file
 * size limit or enforced permission bits live in scoped guards around the action alone. Cases that
 * need permission bits are probed first against a read-only folder and are listed as not run when
 * the process can write anyway. Further tests cover stepping past unloadable presets, a save
 * killed mid-write in a forked child, and which directory entries the menu lists.
 */
#include "FileSystemFaults.h"
#include "PresetBoxFixture.h"

#include <gtest/gtest.h>

#include <vector>

#include <csignal>
#include <functional>
#include <optional>

#include <sys/wait.h>

namespace
{
// Everything that an action which fails must leave as it was: what the box
// shows, the state with its two preset properties, and the files on disk.
struct Scene
{
    // What the box shows and which item it selects; the selection is -1 when the text matches no
    // item.
    juce::String text;
    int selectedIndex = -1;
    juce::String name;
    bool modified = false;
    // The serialized blob catches any change to the stored state, and the live tree catches a
    // preset that was loaded into it.
    juce::MemoryBlock state;
    juce::ValueTree tree;
    // File names relative to the preset folder, mapped to their contents as snapshotOf returns
    // them.
    std::map<std::string, std::string> files;
};

class PresetBoxFailureTest : public PresetBoxTest
{
protected:
    // The braced list must follow the field order of Scene.
    Scene sceneOf(const PresetBox& box)
    {
        return {box.getText(),
                box.getSelectedItemIndex(),
                currentName(),
                modifiedFlag(),
                test::stateOf(*processor),
                state(),
                snapshotOf(presetFolder())};
    }

    // Each field is checked separately so that a failure names which part changed.
    static void expectSame(const Scene& before, const Scene& after)
    {
        EXPECT_EQ(after.text, before.text);
        EXPECT_EQ(after.selectedIndex, before.selectedIndex);
        EXPECT_EQ(after.name, before.name);
        EXPECT_EQ(after.modified, before.modified);
        EXPECT_TRUE(after.state == before.state) << "the state changed";
        EXPECT_TRUE(after.tree == before.tree) << "a preset was loaded";
        EXPECT_TRUE(after.files == before.files) << "the files changed";
    }

    // Starts again from an empty preset folder and a fresh processor.
    void restart()
    {
        // The processor goes first, then its folder. Dialogs are scripted again because
        // scriptDialogs binds them to the new processor's preset manager.
        processor.reset();
        documents().deleteRecursively();
        processor = std::make_unique<GuipluginAudioProcessor>();
        dialogLog = scriptDialogs(manager());
    }
};

enum class Action
{
    // Save answers the scripted save dialog, load selects another item, and remove deletes the
    // selected preset.
    save,
    load,
    remove
};

enum class Fault
{
    none,
    readOnlyFolder,
    fullDisk,
    // Permission bits do not hold for every process, so the cases that use them are probed before
    // they run.
    permissionBits
};

struct FailureCase
{
    // Shown by SCOPED_TRACE and listed when a case is not run.
    const char* what;
    Action action;
    Fault fault;
    // Readies the failure once the box is open and returns the file the action
    // is about: the save dialog's answer, or the item to choose.
    std::function<juce::File(const juce::File& kept, const juce::File& other)> arrange;
};

// Bytes the state restore refuses: the type name of the tree is empty.
bool writeUnparsable(const juce::File& file)
{
    // sizeof counts the terminating null as well, so the file holds the whole array.
    const char noTypeName[] = "\0\x05 not a value tree";
    return file.replaceWithData(noTypeName, sizeof(noTypeName));
}

// A tree that parses but is not this plug-in's, with one of its parameter IDs.
bool writeOtherPluginsState(const juce::File& file)
{
    // Uses the same id and value properties as a parameter entry, under a root type that is not
    // this plug-in's.
    juce::ValueTree entry("PARAM");
    entry.setProperty("id", ParameterIds::knob6, nullptr);
    entry.setProperty("value", 27.0, nullptr);
    juce::ValueTree other("OtherPlugin");
    other.appendChild(entry, nullptr);
    const auto blob = test::blobOf(other);
    return file.replaceWithData(blob.getData(), blob.getSize());
}

// The file is deleted first so make starts from a free path, which a link or a folder needs. A
// failed make is reported against the file's name.
juce::File replacedWith(const juce::File& file, const std::function<bool(const juce::File&)>& make)
{
    file.deleteFile();
    EXPECT_TRUE(make(file)) << file.getFileName();
    return file;
}

// The user has loaded "Kept" and, except before a delete, edited it since. Each
// action below then fails, and nothing may change: the settings stay, the box
// keeps its name and mark, and the files stay as they were.
TEST_F(PresetBoxFailureTest, FailedActionsChangeNothing)
{
    // A file that does not exist yet, for saves that would create a preset.
    const auto newPreset = [](const juce::File&, const juce::File&)
    { return presetFolder().getChildFile("New.zvp"); };
    const auto readOnly = [](const juce::File& chosen)
    {
        // Read and search but no write for anyone, so no entry in the folder can be created,
        // replaced or removed while permission bits are enforced.
        setMode(presetFolder(), 0555);
        return chosen;
    };
    // maximumPresetSize as a size_t, for the case where a preset grows too big.
    const auto limit = static_cast<size_t>(ProcessorPresetManager::maximumPresetSize);

    const std::vector<FailureCase> cases{
        {"save over a preset in a read-only folder", Action::save, Fault::readOnlyFolder,
         [readOnly](const juce::File& kept, const juce::File&) { return readOnly(kept); }},
        {"save over a preset on a full disk", Action::save, Fault::fullDisk,
         [](const juce::File& kept, const juce::File&) { return kept; }},
        {"save a new preset in a read-only folder", Action::save, Fault::readOnlyFolder,
         [readOnly, newPreset](const juce::File& kept, const juce::File& other)
         { return readOnly(newPreset(kept, other)); }},
        {"save a new preset on a full disk", Action::save, Fault::fullDisk, newPreset},
        {"save under a name too long for the file system", Action::save, Fault::none,
         [](const juce::File&, const juce::File&)
         { return presetFolder().getChildFile(juce::String::repeatedString("n", 252) + ".zvp"); }},
        {"save onto a folder of that name", Action::save, Fault::none,
         [](const juce::File&, const juce::File&)
         {
             // A folder takes the preset's name, so the save has to write over a directory.
             auto taken = presetFolder().getChildFile("Taken.zvp");
             EXPECT_TRUE(taken.createDirectory());
             return taken;
         }},
        {"load a file that holds no state", Action::load, Fault::none,
         [](const juce::File&, const juce::File& other)
         { return replacedWith(other, writeUnparsable); }},
        {"load an empty file", Action::load, Fault::none,
         [](const juce::File&, const juce::File& other)
         { return replacedWith(other, [](auto& f) { return f.create().wasOk(); }); }},
        {"load a text file", Action::load, Fault::none,
         [](const juce::File&, const juce::File& other) {
             // Text with no state in it, in place of the preset.
             return replacedWith(other,
                                 [](auto& f) { return f.replaceWithText("threshold = 27\n"); });
         }},
        {"load another plug-in's state", Action::load, Fault::none,
         [](const juce::File&, const juce::File& other)
         { return replacedWith(other, [](auto& f) { return writeOtherPluginsState(f); }); }},
        {"load a file without read permission", Action::load, Fault::permissionBits,
         [](const juce::File&, const juce::File& other)
         {
             // Mode 0 removes read permission, which only counts while PermissionBitsEnforced is
             // active.
             setMode(other, 0);
             return other;
         }},
        {"load a file that became a link to /dev/zero", Action::load, Fault::none,
         [](const juce::File&, const juce::File& other)
         { return replacedWith(other, [](auto& f) { return makeLink("/dev/zero", f); }); }},
        {"load a file that became a link to /dev/urandom", Action::load, Fault::none,
         [](const juce::File&, const juce::File& other)
         { return replacedWith(other, [](auto& f) { return makeLink("/dev/urandom", f); }); }},
        {"load a file that became a folder", Action::load, Fault::none,
         [](const juce::File&, const juce::File& other)
         { return replacedWith(other, [](auto& f) { return f.createDirectory().wasOk(); }); }},
        {"load a preset that grew past the size limit", Action::load, Fault::none,
         [limit](const juce::File&, const juce::File& other)
         {
             // The file keeps its own bytes and is padded with zeros to one byte over the limit,
             // so only its size makes the load fail.
             juce::MemoryBlock data;
             other.loadFileAsData(data);
             data.setSize(limit + 1, true);
             EXPECT_TRUE(other.replaceWithData(data.getData(), data.getSize()));
             return other;
         }},
        {"load a file that vanished, open dialog cancelled", Action::load, Fault::none,
         [](const juce::File&, const juce::File& other)
         {
             // The item stays in the box's list while its file is gone.
             other.deleteFile();
             return other;
         }},
        {"delete in a read-only folder", Action::remove, Fault::readOnlyFolder,
         [readOnly](const juce::File& kept, const juce::File&) { return readOnly(kept); }},
    };

    // Names of the cases skipped because the probe could be written.
    juce::StringArray notRun;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder and a fresh processor, so no fault from the
        // previous case carries over.
        restart();
        const auto kept = writePreset("Kept.zvp", 10.0f);
        const auto other = writePreset("Other.zvp", 30.0f);
        // Probe is made read-only only to find out whether this process is really refused writes
        // to such a folder.
        const auto probe = documents().getChildFile("Probe");
        ASSERT_TRUE(probe.createDirectory());
        setMode(probe, 0555);

        // Records the failures instead of showing the alert: a real alert window on
        // the shared display would take the focus from tests that run beside this one.
        PresetBox box(manager());
        std::vector<PresetBox::Failure> reported;
        box.setFailureReporter([&](const PresetBox::Failure& f) { reported.push_back(f); });
        // Kept is selected asynchronously and messages are pumped, so it is loaded before the edit
        // below.
        box.setSelectedItemIndex(indexOf(kept), juce::sendNotificationAsync);
        pumpMessages();
        // An edit makes the box show the mark; a delete starts from the unedited preset.
        if (c.action != Action::remove)
        {
            test::set(*processor, ParameterIds::knob6, 3.0f);
            flushParametersToTree(*processor);
        }
        // Confirms the starting point: the edited cases must show the mark.
        ASSERT_EQ(box.getText(), c.action == Action::remove ? "Kept" : "Kept*");

        // The index of Other is read before arrange replaces or deletes that file.
        const auto index = indexOf(other);
        const auto file = c.arrange(kept, other);
        if (c.action == Action::save)
            dialogLog->saveAnswers.push_back(file);
        // Taken after arrange, so whatever arrange set up counts as the starting point.
        const auto before = sceneOf(box);

        {
            // The guards exist only for their case and end with this block, so the checks below
            // and the next case run without them.
            std::optional<FileSizeLimit> fullDisk;
            std::optional<PermissionBitsEnforced> enforced;
            if (c.fault == Fault::fullDisk)
                fullDisk.emplace(16);
            if (c.fault == Fault::readOnlyFolder || c.fault == Fault::permissionBits)
            {
                enforced.emplace();
                if (!PermissionBitsEnforced::refusesWritesTo(probe))
                {
                    notRun.add(c.what);
                    // Skips the action and its checks; the guards end as control leaves the block.
                    continue;
                }
            }

            if (c.action == Action::save)
                box.saveCurrentPreset();
            else if (c.action == Action::load)
                box.setSelectedItemIndex(index, juce::sendNotificationAsync);
            else
                box.deleteSelectedPreset();
            // Pumped so that an asynchronous load or a reported failure has happened before
            // anything is compared.
            pumpMessages();
        }
        // The folder is made writable again so the snapshot below can read it and the next restart
        // can delete it.
        setMode(presetFolder(), 0755);

        if (c.action == Action::save)
        {
            // An empty queue shows the save dialog took the scripted answer.
            EXPECT_TRUE(dialogLog->saveAnswers.empty()) << "the save never asked";
        }
        if (c.action != Action::load)
        {
            // Load failures are not counted here; only saves and deletes must report, and exactly
            // once.
            ASSERT_EQ(reported.size(), 1u) << "a failed save or delete tells the user once";
            EXPECT_FALSE(reported.front().reason.isEmpty());
        }
        expectSame(before, sceneOf(box));
    }

    // The skip comes only after all cases, so the others are still checked and the message names
    // each case left out.
    if (!notRun.isEmpty())
        GTEST_SKIP() << "permission bits do not hold for this process, not run: "
                     << notRun.joinIntoString(", ");
}

// Next and Previous go on past a preset that cannot be loaded; when none but
// the shown one loads, nothing changes.
TEST_F(PresetBoxFailureTest, NextAndPreviousStepOverPresetsThatCannotBeLoaded)
{
    writePreset("A.zvp", 1.0f);
    const auto b = writePreset("B.zvp", 2.0f);
    const auto c = writePreset("C.zvp", 3.0f);
    // B was written as a preset and is then overwritten, so it stays listed but cannot be loaded.
    ASSERT_TRUE(writeUnparsable(b));
    PresetBox box(manager()); // A, B, C, Default
    box.setSelectedItemIndex(0, juce::sendNotificationAsync);
    pumpMessages();
    ASSERT_EQ(box.getText(), "A");

    struct Step
    {
        bool next;
        const char* text;
        float threshold;
    };
    auto run = [&](const std::vector<Step>& steps)
    {
        for (const auto& step : steps)
        {
            // Each step is pumped before checking, since loading goes through the message loop.
            step.next ? box.selectNextPreset() : box.selectPreviousPreset();
            pumpMessages();
            EXPECT_EQ(box.getText(), juce::String(step.text)) << (step.next ? "next" : "previous");
            EXPECT_FLOAT_EQ(threshold(), step.threshold);
        }
    };
    // Next from A skips B to C, and previous from C skips B back to A. Previous from A wraps to
    // Default, and next from Default wraps to A.
    run({{true, "C", 3.0f}, {false, "A", 1.0f}, {false, "Default", 0.0f}, {true, "A", 1.0f}});

    ASSERT_TRUE(writeUnparsable(c));
    ASSERT_TRUE(writeUnparsable(presetFolder().getChildFile("Default.zvp")));
    // With C and Default unloadable as well, both directions go round the list back to A, which is
    // already shown. The threshold stays 1.0 and the modified flag stays clear.
    run({{true, "A", 1.0f}, {false, "A", 1.0f}});
    EXPECT_FALSE(modifiedFlag());
}

// The process is killed in the middle of a save, as by a crash: the preset it
// was replacing survives and what the save left behind is not a preset.
TEST_F(PresetBoxFailureTest, ASaveCutShortLeavesTheOldPresetAndNothingNewInTheMenu)
{
    const auto kept = writePreset("Kept.zvp", 10.0f);
    // The edit makes the save write different contents from what Kept holds.
    test::set(*processor, ParameterIds::knob6, 3.0f);
    flushParametersToTree(*processor);
    const auto before = snapshotOf(presetFolder());

    // An exit status the child uses only when the signal ends it, so the parent can tell a
    // cut-short save from one that finished.
    constexpr int cutShort = 97;
    // Only the forked child changes its limits and dies, so the test process keeps running.
    const auto child = fork();
    if (child == 0)
    {
        // The first byte written ends the process on the spot.
        std::signal(SIGXFSZ, [](int) { _exit(cutShort); });
        // A file size limit of zero makes any write raise SIGXFSZ, whose handler ends the child at
        // once with cutShort.
        const rlimit nothing{0, 0};
        setrlimit(RLIMIT_FSIZE, &nothing);
        manager().savePresetToFile(kept);
        // _exit skips the exit handlers and destructors of the test framework copied into the
        // child.
        _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Any other status means the save finished or never wrote, so no crash was simulated.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == cutShort) << "the save ran to its end";

    const auto after = snapshotOf(presetFolder());
    // The preset being replaced keeps its bytes.
    EXPECT_EQ(after.at("Kept.zvp"), before.at("Kept.zvp"));
    // The folder differs in some other entry, so the cut-short save left something for the menu
    // check to cover.
    ASSERT_NE(after, before) << "the save left nothing behind to be listed";

    PresetBox box(manager());
    // Only Default and Kept are listed, so the leftover is not taken for a preset.
    EXPECT_EQ(describe(*box.getRootMenu()), "Default Kept");
}

// Only regular files, also through links, are presets; nothing is opened to
// find out. A folder is a folder, whatever its name.
TEST_F(PresetBoxTest, ListsRegularPresetFilesOnly)
{
    const auto folder = presetFolder();
    writePreset("Real.zvp", 1.0f);
    ASSERT_TRUE(makeLink("Real.zvp", folder.getChildFile("Link.zvp")));
    // Opening this fifo for reading would block with no writer, so a listing that opened files
    // would hang the test.
    ASSERT_TRUE(makeFifo(folder.getChildFile("Pipe.zvp")));
    ASSERT_TRUE(makeLink("Pipe.zvp", folder.getChildFile("Link To Pipe.zvp")));
    ASSERT_TRUE(makeLink("/dev/zero", folder.getChildFile("Zero.zvp")));
    ASSERT_TRUE(makeLink("Nowhere.zvp", folder.getChildFile("Dangling.zvp")));
    ASSERT_TRUE(folder.getChildFile("Folder.zvp").createDirectory());

    PresetBox box(manager());

    // The link to Real is listed under its own name. The fifo, the link to it, the link to a
    // device and the dangling link are all left out, and the folder appears as a disabled, empty
    // sub-menu.
    EXPECT_EQ(describe(*box.getRootMenu()), "-Folder.zvp{} Default Link Real");
    // presetFiles holds just the three regular files, in name order.
    EXPECT_EQ(manager().presetFiles, juce::Array<juce::File>({folder.getChildFile("Default.zvp"),
                                                              folder.getChildFile("Link.zvp"),
                                                              folder.getChildFile("Real.zvp")}));
}
} // namespace
