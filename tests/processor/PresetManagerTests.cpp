/*
 * Exercises ProcessorPresetManager through real files under the user's documents folder, which the
 * fixture wipes so each test starts without a preset folder. Constructing a processor creates the
 * folder and a Default.zvp preset. Saves write the processor's state blob through a temporary file
 * beside the target, and loads replace the parameters and the two preset properties,
 * Current_Selected_Preset and Preset_Has_Been_Modified. File dialogs are scripted through
 * scriptDialogs, whose log records what the manager offered and hands back queued answers.
 * Failures are forced with size limits, links, FIFOs, directories and permission bits, and the
 * whole state blob is compared before and after to show that nothing changed.
 */
#include "FileSystemFaults.h"
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
class PresetManagerTest : public ::testing::Test
{
protected:
    // Wiping before the test as well as after means a folder left by an aborted run cannot make a
    // first-start test see an existing preset.
    void SetUp() override { documents().deleteRecursively(); }
    void TearDown() override { documents().deleteRecursively(); }

    static juce::File documents()
    {
        return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    }
};

TEST_F(PresetManagerTest, FirstStartCreatesFolderAndDefaultPresetWithDefaultState)
{
    // This precondition holds only because SetUp wiped the documents folder.
    ASSERT_FALSE(presetFolder().exists());

    // Construction alone creates the preset folder and the default preset.
    GuipluginAudioProcessor processor;

    const auto defaultFile = presetFolder().getChildFile("Default.zvp");
    ASSERT_TRUE(defaultFile.existsAsFile());
    EXPECT_EQ(processor.getPresetFolder(), presetFolder());

    // The preset is exactly the state blob of a freshly built processor.
    juce::MemoryBlock onDisk;
    defaultFile.loadFileAsData(onDisk);
    // Byte equality with the live processor's blob shows that the default preset is written from
    // the untouched state.
    EXPECT_EQ(onDisk, test::stateOf(processor));

    const auto tree = parseFile(defaultFile);
    EXPECT_EQ(tree.getType().toString(), "Velmora");
    EXPECT_EQ(tree.getProperty("Current_Selected_Preset").toString(), "Default");
    EXPECT_FALSE(static_cast<bool>(tree.getProperty("Preset_Has_Been_Modified")));
    // The child count equals the processor's 13 parameters.
    EXPECT_EQ(tree.getNumChildren(), 13);
}

TEST_F(PresetManagerTest, ExistingDefaultPresetIsNeverRewritten)
{
    const auto defaultFile = presetFolder().getChildFile("Default.zvp");
    ASSERT_TRUE(presetFolder().createDirectory());
    // The content is deliberately not a state, so any rewrite by the constructor would show up as
    // changed text.
    ASSERT_TRUE(defaultFile.replaceWithText("not a state at all"));

    GuipluginAudioProcessor processor;

    EXPECT_EQ(defaultFile.loadFileAsString(), "not a state at all");
    // The selected-preset name is still "Default" even though that file's content is not a state.
    EXPECT_EQ(processor.getValueTreeState().state.getProperty("Current_Selected_Preset").toString(),
              "Default");
}

TEST_F(PresetManagerTest, SaveThenLoadRoundTripsEveryParameterAndBothProperties)
{
    GuipluginAudioProcessor source;
    const std::vector<std::pair<const char*, float>> edits{
        {ParameterIds::sidechainGain, 2.5f},
        {ParameterIds::sidechainFrequency, 120.0f},
        {ParameterIds::sidechainResonance, 0.25f},
        {ParameterIds::lowCutFrequency, 55.5f},
        {ParameterIds::threshold, 17.25f},
        {ParameterIds::dryShare, 33.0f},
        {ParameterIds::storedOnly, 12.0f},
        {ParameterIds::inputGain, -6.5f},
        {ParameterIds::outputGain, 3.2f},
        {ParameterIds::sidechainOn, 1.0f},
        {ParameterIds::autoGain, 1.0f},
        {ParameterIds::limit, 1.0f},
        {ParameterIds::oversampling, 2.0f}};
    // Plain values on each parameter's grid; the switches take 1.0 for on, and oversampling takes
    // index 2.
    for (const auto& [id, value] : edits)
        test::set(source, id, value);
    // Pushes the set values into the state tree before it is saved.
    flushParametersToTree(source);

    const auto file = presetFolder().getChildFile("Punchy.zvp");
    source.getPresetManager().savePresetToFile(file);

    auto& sourceState = source.getValueTreeState().state;
    // A save selects the preset under the file's stem and clears the modified flag.
    EXPECT_EQ(sourceState.getProperty("Current_Selected_Preset").toString(), "Punchy");
    EXPECT_FALSE(static_cast<bool>(sourceState.getProperty("Preset_Has_Been_Modified")));

    GuipluginAudioProcessor target;
    // The target starts marked as modified, so the load must be what clears the flag.
    target.getValueTreeState().state.setProperty("Preset_Has_Been_Modified", true, nullptr);
    target.getPresetManager().loadPresetFile(file);

    for (const auto& [id, value] : edits)
        EXPECT_NEAR(test::raw(target, id), test::raw(source, id), 1e-6f) << id;
    auto& targetState = target.getValueTreeState().state;
    EXPECT_EQ(targetState.getProperty("Current_Selected_Preset").toString(), "Punchy");
    EXPECT_FALSE(static_cast<bool>(targetState.getProperty("Preset_Has_Been_Modified")));
}

TEST_F(PresetManagerTest, PresetKeepsTheNameItWasSavedUnderWhenRenamedOnDisk)
{
    GuipluginAudioProcessor processor;
    auto& manager = processor.getPresetManager();
    const auto saved = presetFolder().getChildFile("Original.zvp");
    manager.savePresetToFile(saved);
    const auto renamed = presetFolder().getChildFile("Renamed.zvp");
    // After the move, the file name and the name stored inside the preset differ.
    ASSERT_TRUE(saved.moveFileTo(renamed));

    processor.getValueTreeState().state.setProperty("Current_Selected_Preset", "Other", nullptr);
    // The load takes the name stored inside the preset, not the file's name; "Other" is set first
    // so that a load that changes nothing also fails.
    manager.loadPresetFile(renamed);

    EXPECT_EQ(processor.getValueTreeState().state.getProperty("Current_Selected_Preset").toString(),
              "Original");
}

TEST_F(PresetManagerTest, SavingOverAPresetLeavesExactlyOneBlob)
{
    GuipluginAudioProcessor processor;
    auto& manager = processor.getPresetManager();
    const auto file = presetFolder().getChildFile("Twice.zvp");

    manager.savePresetToFile(file);
    test::set(processor, ParameterIds::threshold, 9.0f);
    flushParametersToTree(processor);
    manager.savePresetToFile(file);

    juce::MemoryBlock onDisk;
    file.loadFileAsData(onDisk);
    // After the second save the file holds the current state, including threshold 9, not the first
    // save.
    EXPECT_EQ(onDisk, test::stateOf(processor));
    // Nothing else is left beside it (no stray temporary file).
    EXPECT_EQ(presetFolder().findChildFiles(juce::File::findFiles, false, "*").size(), 2);
}

TEST_F(PresetManagerTest, SaveWithoutFileAsksForOneAndWritesTheAnswer)
{
    GuipluginAudioProcessor processor;
    auto& manager = processor.getPresetManager();
    // The returned log outlives each call; queued answers are used in order, and a dialog with no
    // queued answer acts as cancelled.
    auto log = scriptDialogs(manager);
    const auto chosen = presetFolder().getChildFile("Chosen.zvp");
    log->saveAnswers.push_back(chosen);

    // A null component with an empty File means no target is known, so the manager opens the save
    // dialog.
    manager.savePreset(nullptr, juce::File());

    ASSERT_EQ(log->saveInitialFiles.size(), 1u);
    // The suggestion is "New Preset.zvp" inside the preset folder, with the *.zvp filter.
    EXPECT_EQ(log->saveInitialFiles[0], presetFolder().getChildFile("New Preset.zvp"));
    EXPECT_EQ(log->patterns[0], "*.zvp");
    EXPECT_TRUE(chosen.existsAsFile());
    // The saved preset is named after the chosen file's stem.
    EXPECT_EQ(parseFile(chosen).getProperty("Current_Selected_Preset").toString(), "Chosen");

    // The next suggestion skips names that are taken, numbered as the framework does.
    ASSERT_TRUE(presetFolder().getChildFile("New Preset.zvp").create());
    manager.savePreset(nullptr, juce::File());
    EXPECT_EQ(log->saveInitialFiles[1].getFileName(), "New Preset(2).zvp");
}

TEST_F(PresetManagerTest, CancelledSaveDialogChangesNothing)
{
    GuipluginAudioProcessor processor;
    auto& manager = processor.getPresetManager();
    auto log = scriptDialogs(manager);
    auto& state = processor.getValueTreeState().state;
    state.setProperty("Current_Selected_Preset", "Keep Me", nullptr);
    state.setProperty("Preset_Has_Been_Modified", true, nullptr);
    // The recursive listing is compared afterwards to show that the cancelled save wrote no file.
    const auto before = presetFolder().findChildFiles(juce::File::findFiles, true, "*");

    // No answer is queued, so the dialog returns as cancelled.
    manager.savePreset(nullptr, juce::File());

    EXPECT_EQ(log->saveInitialFiles.size(), 1u);
    EXPECT_EQ(state.getProperty("Current_Selected_Preset").toString(), "Keep Me");
    EXPECT_TRUE(static_cast<bool>(state.getProperty("Preset_Has_Been_Modified")));
    EXPECT_EQ(presetFolder().findChildFiles(juce::File::findFiles, true, "*"), before);
}

TEST_F(PresetManagerTest, FailedWriteLeavesTheOldPresetIntact)
{
    GuipluginAudioProcessor processor;
    auto& manager = processor.getPresetManager();
    const auto file = presetFolder().getChildFile("Precious.zvp");
    manager.savePresetToFile(file);
    juce::MemoryBlock original;
    file.loadFileAsData(original);
    // The preset is larger than the 16-byte limit below, so the second write must fail partway.
    ASSERT_GT(original.getSize(), 64u);

    test::set(processor, ParameterIds::threshold, 21.0f);
    flushParametersToTree(processor);
    {
        // The limit holds only inside this scope, so later file operations in the test write
        // normally.
        const FileSizeLimit limit(16);
        manager.savePresetToFile(file);
    }

    juce::MemoryBlock afterwards;
    file.loadFileAsData(afterwards);
    // The failed save leaves the previously saved bytes unchanged.
    EXPECT_EQ(afterwards, original);
    EXPECT_EQ(presetFolder().findChildFiles(juce::File::findFiles, false, "*").size(), 2)
        << "the half-written temporary file must not stay behind";
}

TEST_F(PresetManagerTest, LoadingAMissingFileAsksAndACancelledAskChangesNothing)
{
    GuipluginAudioProcessor processor;
    auto& manager = processor.getPresetManager();
    auto log = scriptDialogs(manager);
    test::set(processor, ParameterIds::threshold, 12.0f);

    // A missing file makes the manager ask for one in the preset folder. With no answer queued,
    // nothing is loaded and threshold keeps its value of 12.
    manager.loadPresetFile(presetFolder().getChildFile("Gone.zvp"));

    ASSERT_EQ(log->openInitialFolders.size(), 1u);
    EXPECT_EQ(log->openInitialFolders[0], presetFolder());
    EXPECT_EQ(log->patterns[0], "*.zvp");
    EXPECT_FLOAT_EQ(test::raw(processor, ParameterIds::threshold), 12.0f);

    // Answering the dialog loads the chosen file.
    log->openAnswers.push_back(presetFolder().getChildFile("Default.zvp"));
    // An empty File goes straight to the dialog. The queued Default.zvp is loaded, which sets
    // threshold back to its default of 0.
    manager.loadPresetFile(juce::File());
    EXPECT_FLOAT_EQ(test::raw(processor, ParameterIds::threshold), 0.0f);
}

TEST_F(PresetManagerTest, LoadPresetAtIndexes)
{
    GuipluginAudioProcessor processor;
    auto& manager = processor.getPresetManager();
    auto log = scriptDialogs(manager);
    test::set(processor, ParameterIds::threshold, 7.0f);
    // The preset list is filled by hand, so index 0 is Default.zvp and index 1 is past the end.
    manager.presetFiles.add(presetFolder().getChildFile("Default.zvp"));

    // A negative index neither loads anything nor asks for a file.
    manager.loadPresetAt(-1, nullptr);
    EXPECT_TRUE(log->openInitialFolders.empty());
    EXPECT_FLOAT_EQ(test::raw(processor, ParameterIds::threshold), 7.0f);

    manager.loadPresetAt(1, nullptr);
    EXPECT_EQ(log->openInitialFolders.size(), 1u) << "an index past the list asks for a file";

    // The valid index loads Default.zvp, so threshold returns from 7 to 0.
    manager.loadPresetAt(0, nullptr);
    EXPECT_FLOAT_EQ(test::raw(processor, ParameterIds::threshold), 0.0f);
}

TEST_F(PresetManagerTest, UnreadablePresetsChangeNothingAndDoNotHang)
{
    GuipluginAudioProcessor processor;
    auto& manager = processor.getPresetManager();
    // No answers are queued, so any dialog a failed load opens returns as cancelled instead of
    // waiting.
    scriptDialogs(manager);
    test::set(processor, ParameterIds::threshold, 5.0f);
    flushParametersToTree(processor);
    const auto before = test::stateOf(processor);

    const auto empty = presetFolder().getChildFile("Empty.zvp");
    // A zero-length file.
    ASSERT_TRUE(empty.create());
    const auto garbage = presetFolder().getChildFile("Garbage.zvp");
    // No type name: the first byte ends it.
    const char noTypeName[] = "\0\x05 not a value tree";
    // sizeof includes the terminating nul, so every byte of the array is written.
    ASSERT_TRUE(garbage.replaceWithData(noTypeName, sizeof(noTypeName)));
    const auto folder = presetFolder().getChildFile("Folder.zvp");
    // A directory with a preset's name must be refused like a bad file.
    ASSERT_TRUE(folder.createDirectory());

    for (const auto& f : {empty, garbage, folder})
    {
        manager.loadPresetFile(f);
        EXPECT_EQ(test::stateOf(processor), before) << f.getFileName();
    }
}

TEST_F(PresetManagerTest, LoadReadsOnlyRegularFilesUpToTheSizeLimit)
{
    GuipluginAudioProcessor processor;
    auto& manager = processor.getPresetManager();
    scriptDialogs(manager);
    const auto preset = test::stateOf(processor);

    // Copies the default-state blob and zero-fills it up to the given size, so only the size
    // differs between cases.
    auto padded = [&](size_t size)
    {
        return [&preset, size](const juce::File& f)
        {
            juce::MemoryBlock data(preset);
            data.setSize(size, true);
            return f.replaceWithData(data.getData(), data.getSize());
        };
    };
    // The largest preset size a load accepts; the first two cases straddle it by one byte.
    const auto limit = static_cast<size_t>(ProcessorPresetManager::maximumPresetSize);

    struct Case
    {
        const char* what;
        std::function<bool(const juce::File&)> make;
        bool loads;
        // The case can be run only where the process is actually refused by permission bits.
        bool needsPermissionBits;
    };
    const std::vector<Case> cases{
        {"a preset padded to the limit", padded(limit), true, false},
        {"a preset padded one byte past the limit", padded(limit + 1), false, false},
        {"a sparse file of 2.2 GB",
         [](const juce::File& f)
         {
             if (!f.create().wasOk())
                 return false;
             std::error_code error;
             // resize_file extends the empty file to 2.2 GB, far past the limit, without writing
             // its content, so the case costs no disk space.
             std::filesystem::resize_file(f.getFullPathName().toStdString(), 2'200'000'000ull,
                                          error);
             return !error;
         },
         false, false},
        {"a link to /dev/zero", [](const juce::File& f) { return makeLink("/dev/zero", f); }, false,
         false},
        {"a link to /dev/urandom", [](const juce::File& f) { return makeLink("/dev/urandom", f); },
         false, false},
        {"a file without read permission",
         [&](const juce::File& f)
         {
             const bool written = padded(preset.getSize())(f);
             // Mode 0 removes all access after the content is written, so the file is a valid
             // preset that cannot be read.
             setMode(f, 0);
             return written;
         },
         false, true},
    };

    const auto probeFolder = presetFolder().getChildFile("probe");
    ASSERT_TRUE(probeFolder.createDirectory());
    // A read-only folder used to test whether this process is refused writes by permission bits.
    setMode(probeFolder, 0555);

    juce::StringArray notRun;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case reuses one file name, deleted first, so nothing from the previous case
        // affects it.
        const auto file = presetFolder().getChildFile("Case.zvp");
        file.deleteFile();
        ASSERT_TRUE(c.make(file));

        test::set(processor, ParameterIds::threshold, 5.0f);
        flushParametersToTree(processor);
        const auto before = test::stateOf(processor);

        const PermissionBitsEnforced enforced;
        // Cases that rely on permission bits are recorded and passed over when the probe folder
        // still accepts writes.
        if (c.needsPermissionBits && !PermissionBitsEnforced::refusesWritesTo(probeFolder))
        {
            notRun.add(c.what);
            continue;
        }

        EXPECT_EQ(manager.loadPresetFile(file), c.loads);
        // Each loadable case holds the default state, so threshold returns from 5 to 0.
        if (c.loads)
            EXPECT_FLOAT_EQ(test::raw(processor, ParameterIds::threshold), 0.0f);
        else
            EXPECT_EQ(test::stateOf(processor), before);
    }

    // The skip is reported only after every other case has run, naming the cases that did not.
    if (!notRun.isEmpty())
        GTEST_SKIP() << "permission bits do not hold for this process, not run: "
                     << notRun.joinIntoString(", ");
}

// Opening a FIFO for reading waits for a writer. One waits at the other end here,
// so a load that opens the FIFO gets to its end instead of hanging the test, and
// the writer tells that it was opened.
TEST_F(PresetManagerTest, AFifoIsNeverOpened)
{
    GuipluginAudioProcessor processor;
    auto& manager = processor.getPresetManager();
    scriptDialogs(manager);
    // A FIFO named like a preset, plus a symlink to it below, so that following the link is
    // covered too.
    const auto fifo = presetFolder().getChildFile("Pipe.zvp");
    ASSERT_TRUE(makeFifo(fifo));
    const auto link = presetFolder().getChildFile("Link To Pipe.zvp");
    ASSERT_TRUE(makeLink(fifo.getFullPathName(), link));
    const auto path = fifo.getFullPathName().toStdString();

    for (const auto& file : {fifo, link})
    {
        SCOPED_TRACE(file.getFileName());
        std::atomic<bool> released{false};
        std::atomic<bool> openedByTheLoad{false};
        // The writer's open blocks until some reader opens the FIFO.
        std::thread writer(
            [&]
            {
                const int fd = ::open(path.c_str(), O_WRONLY);
                // If the load opened the FIFO, the writer wakes before released is set and records
                // it.
                if (!released)
                    openedByTheLoad = true;
                if (fd >= 0)
                    ::close(fd);
            });

        test::set(processor, ParameterIds::threshold, 5.0f);
        flushParametersToTree(processor);
        const auto before = test::stateOf(processor);

        EXPECT_FALSE(manager.loadPresetFile(file));
        EXPECT_EQ(test::stateOf(processor), before);

        released = true;
        // Releasing first, then opening a non-blocking reader, unblocks the writer without being
        // counted as the load's open.
        const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        // Joined before the next iteration, so the two writers never wait on the FIFO at the same
        // time.
        writer.join();
        if (reader >= 0)
            ::close(reader);
        EXPECT_FALSE(openedByTheLoad);
    }
}

TEST_F(PresetManagerTest, FailedSaveReportsItAndPutsBothPropertiesBack)
{
    GuipluginAudioProcessor processor;
    auto& manager = processor.getPresetManager();
    auto& state = processor.getValueTreeState().state;
    const juce::Identifier name("Current_Selected_Preset"), modified("Preset_Has_Been_Modified");

    // As a host may restore them: set, or missing from an older session.
    const std::vector<std::pair<const char*, std::function<void()>>> starts{
        {"set",
         [&]
         {
             state.setProperty(name, "Mine", nullptr);
             state.setProperty(modified, true, nullptr);
         }},
        {"missing",
         [&]
         {
             // Removed rather than set to defaults; after a failed save they must be absent again,
             // which the blob comparison checks.
             state.removeProperty(name, nullptr);
             state.removeProperty(modified, nullptr);
         }},
    };

    for (const auto& [what, start] : starts)
    {
        SCOPED_TRACE(what);
        start();
        const auto before = test::stateOf(processor);
        // A listing of the folder taken before the save, to show that the failed save leaves no
        // file behind.
        const auto files = snapshotOf(presetFolder());
        {
            const FileSizeLimit full(16);
            // The save reports failure through its return value.
            EXPECT_FALSE(manager.savePresetToFile(presetFolder().getChildFile("Lost.zvp")));
        }
        EXPECT_EQ(test::stateOf(processor), before);
        EXPECT_EQ(snapshotOf(presetFolder()), files);
    }
}

// A save writes a temporary file beside the preset; the longest name the file
// system takes must still save, and a longer one fails without a trace.
TEST_F(PresetManagerTest, EveryNameTheFileSystemTakesSaves)
{
    GuipluginAudioProcessor processor;
    auto& manager = processor.getPresetManager();

    for (const auto& [fileNameBytes, saves] :
         std::vector<std::pair<int, bool>>{{243, true}, {255, true}, {256, false}})
    {
        SCOPED_TRACE(fileNameBytes);
        const auto before = snapshotOf(presetFolder());
        // The ".zvp" suffix adds 4 bytes, so the whole file name is exactly fileNameBytes long;
        // for example 251 "n"s plus the suffix make 255.
        const auto stem = juce::String::repeatedString("n", fileNameBytes - 4);
        const auto file = presetFolder().getChildFile(stem + ".zvp");

        EXPECT_EQ(manager.savePresetToFile(file), saves);

        if (saves)
        {
            // A save that succeeds names the preset after the long stem, unshortened.
            EXPECT_EQ(parseFile(file).getProperty("Current_Selected_Preset").toString(), stem);
            // Deleted, so the folder matches the snapshot taken at the start of this case.
            ASSERT_TRUE(file.deleteFile());
        }
        EXPECT_EQ(snapshotOf(presetFolder()), before) << "nothing else is left behind";
    }
}
} // namespace
