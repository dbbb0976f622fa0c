#include "FileSystemFaults.h"
#include "PresetBoxFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace
{
TEST_F(PresetBoxTest, MenuListsSubFoldersFirstThenSortedPresetsInDepthFirstOrder)
{
    writePreset("b.zvp", 1.0f);
    writePreset("A.ZVP", 2.0f); // capitals in the extension still count
    writePreset("Sub/y.zvp", 3.0f);
    writePreset("Sub/X.zvp", 4.0f);
    presetFolder().getChildFile("Empty").createDirectory();
    presetFolder().getChildFile("notes.txt").replaceWithText("not a preset");

    PresetBox box(manager());

    // Sub's presets come first, sorted without regard to case (X before y), then the root's A, b
    // and Default; Empty adds no items and notes.txt is skipped for lacking the extension.
    EXPECT_EQ(itemTexts(box), (std::vector<juce::String>{"X", "y", "A", "b", "Default"}));
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        // Ids run index + 1 and presetFiles lines up with the items by index, which is how a
        // selected index leads back to its file.
        EXPECT_EQ(box.getItemId(i), i + 1);
        EXPECT_EQ(manager().presetFiles[i].getFileNameWithoutExtension(), box.getItemText(i));
    }
    EXPECT_EQ(manager().presetFiles.size(), box.getNumItems());

    // The root menu: two sub-menus (in the folder's order), then the presets.
    std::map<juce::String, bool> subMenus;
    std::vector<juce::String> rootItems;
    // The false asks for a flat walk, so only the root's own entries are seen and sub-menu
    // contents are not mixed in.
    for (juce::PopupMenu::MenuItemIterator it(*box.getRootMenu(), false); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            EXPECT_TRUE(rootItems.empty()) << "sub-menus come before the folder's presets";
            subMenus[item.text] = item.isEnabled;
        }
        else
        {
            rootItems.push_back(item.text);
        }
    }
    // A folder without presets still gets a sub-menu, but it is disabled.
    EXPECT_EQ(subMenus, (std::map<juce::String, bool>{{"Empty", false}, {"Sub", true}}));
    EXPECT_EQ(rootItems, (std::vector<juce::String>{"A", "b", "Default"}));
}

TEST_F(PresetBoxTest, OpeningShowsTheCurrentPresetAndLoadsNothing)
{
    test::set(*processor, ParameterIds::knob6, 11.0f);
    // Nothing is pumped before the check, but the pump afterwards would run any queued load;
    // threshold() still reading 11 shows none happened.
    PresetBox box(manager());
    pumpMessages();

    EXPECT_EQ(box.getText(), "Default");
    EXPECT_EQ(box.getSelectedItemIndex(), 0);
    EXPECT_FLOAT_EQ(threshold(), 11.0f);
}

TEST_F(PresetBoxTest, OpeningOnAModifiedStateShowsTheMark)
{
    state().setProperty("Preset_Has_Been_Modified", true, nullptr);
    PresetBox box(manager());
    EXPECT_EQ(box.getText(), "Default*");

    // A current name that matches no item is shown as it is; marked, only "*".
    state().setProperty("Preset_Has_Been_Modified", false, nullptr);
    state().setProperty("Current_Selected_Preset", "From A Session", nullptr);
    // The name change is pumped before checking, while the mark set below is checked without a
    // pump, so the mark must reach the text straight from the property change.
    pumpMessages();
    EXPECT_EQ(box.getText(), "From A Session");
    state().setProperty("Preset_Has_Been_Modified", true, nullptr);
    EXPECT_EQ(box.getText(), "*");
}

TEST_F(PresetBoxTest, DuplicateNamesSelectTheFirstInMenuOrder)
{
    writePreset("Sub/Default.zvp", 8.0f);
    PresetBox box(manager());

    // Sub/Default.zvp sorts ahead of the root's Default.zvp because sub-folders come first, so
    // index 0 is the nested one.
    ASSERT_EQ(box.getSelectedItemIndex(), 0);
    EXPECT_EQ(manager().presetFiles[0], presetFolder().getChildFile("Sub/Default.zvp"));
}

TEST_F(PresetBoxTest, ChoosingAnItemLoadsItWithoutAMarkAndTheFirstEditMarksIt)
{
    writePreset("Loud.zvp", 24.0f);
    PresetBox box(manager());
    test::set(*processor, ParameterIds::knob6, 3.0f);
    // The parameter change marks the preset only once it is flushed into the tree.
    flushParametersToTree(*processor);
    ASSERT_EQ(box.getText(), "Default*");

    // Items are Default then Loud, so index 1 loads Loud.
    box.setSelectedItemIndex(1, juce::sendNotificationSync);
    pumpMessages();

    EXPECT_FLOAT_EQ(threshold(), 24.0f);
    EXPECT_EQ(box.getText(), "Loud");
    EXPECT_FALSE(static_cast<bool>(state().getProperty("Preset_Has_Been_Modified")));

    test::set(*processor, ParameterIds::knob9, 4.0f);
    flushParametersToTree(*processor);

    EXPECT_EQ(box.getText(), "Loud*");
    EXPECT_TRUE(static_cast<bool>(state().getProperty("Preset_Has_Been_Modified")));
    // The first edit keeps "Loud" in the text but drops the selection to -1.
    EXPECT_EQ(box.getSelectedItemIndex(), -1);
}

TEST_F(PresetBoxTest, NextAndPreviousWrapAround)
{
    writePreset("A.zvp", 1.0f);
    writePreset("B.zvp", 2.0f);
    PresetBox box(manager()); // items: A, B, Default; Default selected
    ASSERT_EQ(box.getSelectedItemIndex(), 2);

    // From Default (index 2), next wraps to A (1.0), then B (2.0), then Default (0.0); previous
    // walks back B, A, then wraps from A to Default.
    const std::vector<std::pair<bool, float>> steps{{true, 1.0f},  {true, 2.0f},  {true, 0.0f},
                                                    {false, 2.0f}, {false, 1.0f}, {false, 0.0f}};
    for (const auto& [next, expectedThreshold] : steps)
    {
        if (next)
            box.selectNextPreset();
        else
            box.selectPreviousPreset();
        pumpMessages();
        EXPECT_FLOAT_EQ(threshold(), expectedThreshold) << (next ? "next" : "previous");
    }
}

TEST_F(PresetBoxTest, EmptyListNextDoesNothingAndPreviousSelectsNothing)
{
    presetFolder().getChildFile("Default.zvp").deleteFile();
    PresetBox box(manager());
    // With Default.zvp deleted the folder holds no presets at all.
    ASSERT_EQ(box.getNumItems(), 0);
    test::set(*processor, ParameterIds::knob6, 6.0f);

    box.selectNextPreset();
    box.selectPreviousPreset();
    pumpMessages();

    EXPECT_EQ(box.getSelectedItemIndex(), -1);
    EXPECT_FLOAT_EQ(threshold(), 6.0f);
    // An empty list opens no file dialog either.
    EXPECT_TRUE(dialogLog->openInitialFolders.empty());
}

TEST_F(PresetBoxTest, DeleteRemovesTheSelectedPresetAndDeselects)
{
    const auto doomed = writePreset("Doomed.zvp", 5.0f);
    // Doomed sorts after Default, so it is index 1.
    PresetBox box(manager()); // items: Default, Doomed
    box.setSelectedItemIndex(1, juce::sendNotificationSync);
    pumpMessages();
    ASSERT_EQ(box.getText(), "Doomed");

    box.deleteSelectedPreset();
    pumpMessages();

    EXPECT_FALSE(doomed.exists());
    EXPECT_EQ(itemTexts(box), (std::vector<juce::String>{"Default"}));
    EXPECT_EQ(box.getSelectedItemIndex(), -1);
    EXPECT_EQ(box.getText(), "");
    EXPECT_EQ(state().getProperty("Current_Selected_Preset").toString(), "");
    // Deleting also clears the stored name and the modified flag.
    EXPECT_FALSE(static_cast<bool>(state().getProperty("Preset_Has_Been_Modified")));

    // With nothing selected, Delete does nothing.
    box.deleteSelectedPreset();
    EXPECT_TRUE(presetFolder().getChildFile("Default.zvp").existsAsFile());
}

TEST_F(PresetBoxTest, SaveWritesThroughTheDialogAndSelectsTheNewPreset)
{
    PresetBox box(manager());
    test::set(*processor, ParameterIds::knob6, 14.0f);
    flushParametersToTree(*processor);
    dialogLog->saveAnswers.push_back(presetFolder().getChildFile("Fresh.zvp"));

    // The queued answer makes the recorded dialog return Fresh.zvp.
    box.saveCurrentPreset();
    pumpMessages();

    EXPECT_EQ(box.getText(), "Fresh");
    // Fresh sorts after Default, so the new file is index 1.
    EXPECT_EQ(box.getSelectedItemIndex(), 1);
    EXPECT_FLOAT_EQ(test::raw(*processor, ParameterIds::knob6), 14.0f);
    EXPECT_EQ(parseFile(presetFolder().getChildFile("Fresh.zvp"))
                  .getProperty("Current_Selected_Preset")
                  .toString(),
              "Fresh");

    // A cancelled dialog keeps the name and the mark.
    test::set(*processor, ParameterIds::knob6, 15.0f);
    flushParametersToTree(*processor);
    ASSERT_EQ(box.getText(), "Fresh*");
    // No answer is queued now, so the dialog comes back cancelled.
    box.saveCurrentPreset();
    pumpMessages();
    EXPECT_EQ(box.getText(), "Fresh*");
    EXPECT_EQ(state().getProperty("Current_Selected_Preset").toString(), "Fresh");
}

TEST_F(PresetBoxTest, FolderLinksThatLeadBackUpTheTreeEndTheScan)
{
    writePreset("Sub/Inner.zvp", 1.0f);
    std::error_code error;
    // The error_code overload reports a failed link, for instance where links are not allowed,
    // through the assert below rather than by throwing.
    std::filesystem::create_directory_symlink(
        presetFolder().getFullPathName().toStdString(),
        presetFolder().getChildFile("Sub/BackToTop").getFullPathName().toStdString(), error);
    ASSERT_FALSE(error) << error.message();

    PresetBox box(manager());

    // The link back to the top is not followed, so Inner and Default each appear once.
    EXPECT_EQ(itemTexts(box), (std::vector<juce::String>{"Inner", "Default"}));
}

TEST_F(PresetBoxTest, HostRestoreRebindsTheBoxToTheRestoredState)
{
    writePreset("Restored.zvp", 9.0f);
    // A second processor builds a session whose state already names Restored.
    GuipluginAudioProcessor other;
    other.getPresetManager().loadPresetFile(presetFolder().getChildFile("Restored.zvp"));
    juce::MemoryBlock session;
    other.getStateInformation(session);

    PresetBox box(manager());
    // The restore replaces the state tree; the box must drop its old tree and listen to the new
    // one.
    processor->setStateInformation(session.getData(), static_cast<int>(session.getSize()));
    pumpMessages();

    EXPECT_EQ(box.getText(), "Restored");
    // Items are Default then Restored, so Restored is index 1.
    ASSERT_EQ(box.getSelectedItemIndex(), 1);
    EXPECT_FLOAT_EQ(threshold(), 9.0f);

    // Delete now writes into the restored state, not the replaced one.
    box.deleteSelectedPreset();
    EXPECT_FALSE(presetFolder().getChildFile("Restored.zvp").exists());
    EXPECT_EQ(state().getProperty("Current_Selected_Preset").toString(), "");
}

// The file just written is selected, not the first item of its name, and
// nothing is loaded over the settings it holds.
TEST_F(PresetBoxTest, SaveSelectsTheFileWrittenAndLoadsNothing)
{
    for (const auto* target : {"Loud.zvp", "Sub/Loud.zvp"})
    {
        SCOPED_TRACE(target);
        const auto top = writePreset("Loud.zvp", 24.0f);
        const auto nested = writePreset("Sub/Loud.zvp", 8.0f);
        const auto saved = presetFolder().getChildFile(target);
        // Both files share the name Loud; the other one must come out of the save byte for byte
        // unchanged.
        const auto other = saved == top ? nested : top;
        juce::MemoryBlock otherBytes, otherBytesAfter;
        other.loadFileAsData(otherBytes);

        {
            // The box lives in this scope so it is destroyed before the files are removed at the
            // end of the iteration.
            PresetBox box(manager());
            test::set(*processor, ParameterIds::knob6, 3.0f);
            flushParametersToTree(*processor);
            dialogLog->saveAnswers.push_back(saved);
            // ValueTree equality compares identity, so the check below fails if the state was
            // swapped for another tree.
            const auto tree = state();

            box.saveCurrentPreset();
            pumpMessages();

            EXPECT_TRUE(state() == tree) << "a preset was loaded";
            EXPECT_FLOAT_EQ(threshold(), 3.0f);
            EXPECT_EQ(box.getText(), "Loud");
            // For the top-level target this is not the first Loud, since Sub/Loud sorts ahead of
            // it.
            EXPECT_EQ(box.getSelectedItemIndex(), indexOf(saved));
            EXPECT_EQ(currentName(), "Loud");
            EXPECT_FALSE(modifiedFlag());
            EXPECT_FLOAT_EQ(thresholdIn(saved), 3.0f);
            other.loadFileAsData(otherBytesAfter);
            EXPECT_EQ(otherBytesAfter, otherBytes);
        }
        // Both files are removed so the next target starts from the same folder.
        presetFolder().getChildFile("Sub").deleteRecursively();
        top.deleteFile();
    }
}

// A save takes parameter changes that have not reached the tree yet. Taken while
// the box hears them, they would mark the preset it just saved.
TEST_F(PresetBoxTest, SaveTakesPendingParameterChangesWithoutMarkingThePreset)
{
    PresetBox box(manager());
    // Without a flush the tree still holds the old value; the save itself must take 14.
    test::set(*processor, ParameterIds::knob6, 14.0f); // not in the tree yet
    const auto fresh = presetFolder().getChildFile("Fresh.zvp");
    dialogLog->saveAnswers.push_back(fresh);

    box.saveCurrentPreset();
    pumpMessages();

    EXPECT_EQ(box.getText(), "Fresh");
    EXPECT_FALSE(modifiedFlag());
    const auto saved = parseFile(fresh);
    // The file is written unmarked as well as the state.
    EXPECT_FALSE(static_cast<bool>(saved.getProperty("Preset_Has_Been_Modified")));
    EXPECT_FLOAT_EQ(thresholdIn(fresh), 14.0f);
}

// Hosts may restore or take the state from a thread of their own; the box
// follows only on the message thread, once its queue runs.
TEST_F(PresetBoxTest, StateChangesFromAHostThreadReachTheBoxOnTheMessageThread)
{
    const auto restored = writePreset("Restored.zvp", 9.0f);
    GuipluginAudioProcessor other;
    other.getPresetManager().loadPresetFile(restored);
    juce::MemoryBlock session;
    other.getStateInformation(session);

    struct Case
    {
        const char* what;
        std::function<void()> onHostThread;
        const char* textAfterwards;
    };
    const std::vector<Case> cases{
        {"restore",
         [&] {
             processor->setStateInformation(session.getData(), static_cast<int>(session.getSize()));
         },
         "Restored"},
        // Taking the state writes a pending parameter change into the tree,
        // which marks the preset.
        {"automate, then take",
         [&]
         {
             test::set(*processor, ParameterIds::knob9, 2.0f);
             juce::MemoryBlock taken;
             // Taking the state flushes the knob9 change into the tree, which sets the mark.
             processor->getStateInformation(taken);
         },
         "Restored*"},
    };

    // The cases share this box and run in order, so "Restored*" relies on the restore case having
    // run first.
    PresetBox box(manager());
    ASSERT_EQ(box.getText(), "Default");

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto shown = box.getText();

        std::thread host(c.onHostThread);
        // Joining before the check makes sure the host's work is over, so an unchanged text means
        // the update is waiting on the queue.
        host.join();
        EXPECT_EQ(box.getText(), shown) << "the box was changed on the host's thread";

        pumpMessages();
        EXPECT_EQ(box.getText(), c.textAfterwards);
    }
}

// Each real folder is shown once, whatever number of links lead to it: where it
// really is when that is inside the preset folder, else under the first link by
// name. Links are made before and after their target, so that the directory's
// order cannot decide.
TEST_F(PresetBoxTest, AFolderReachedAgainThroughALinkIsShownOnce)
{
    struct Entry
    {
        const char* name;
        const char* linkTarget; // empty: a real folder holding Kick.zvp
    };
    struct Case
    {
        std::vector<Entry> entries;
        const char* menu;
    };
    const auto elsewhere = documents().getChildFile("Elsewhere").getFullPathName();
    // "@" links point outside the preset folder to Elsewhere. Traces: a link named before the real
    // folder it leads to still yields the real name; Sub/To Drums adds no sub-menu under Sub
    // because Drums is already shown; two outside links show once, under A Fav, in either creation
    // order.
    const std::vector<Case> cases{
        {{{"Drums", ""}, {"Favourites", "Drums"}}, "Drums{Kick} Default"},
        {{{"Favourites", "Drums"}, {"Drums", ""}}, "Drums{Kick} Default"},
        {{{"A Link", "Z Real"}, {"Z Real", ""}}, "Z Real{Kick} Default"},
        {{{"Z Real", ""}, {"A Link", "Z Real"}}, "Z Real{Kick} Default"},
        {{{"Z Link", "A Real"}, {"A Real", ""}}, "A Real{Kick} Default"},
        {{{"Drums", ""}, {"Sub", ""}, {"Sub/To Drums", "../Drums"}},
         "Drums{Kick} Sub{Kick} Default"},
        {{{"B Fav", "@"}, {"A Fav", "@"}}, "A Fav{Far} Default"},
        {{{"A Fav", "@"}, {"B Fav", "@"}}, "A Fav{Far} Default"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.menu);
        // The whole folder goes, Default.zvp included, so each case writes it back.
        presetFolder().deleteRecursively();
        writePreset("Default.zvp", 0.0f);
        // The expected menus list Far under the "@" links, so this path lands in the Elsewhere
        // folder they point to.
        writePreset("../../../Elsewhere/Far.zvp", 1.0f);
        for (const auto& e : c.entries)
        {
            const auto entry = presetFolder().getChildFile(e.name);
            // An empty target marks a real folder to create, not a link.
            if (*e.linkTarget == '\0')
                writePreset(juce::String(e.name) + "/Kick.zvp", 2.0f);
            else
                ASSERT_TRUE(makeLink(*e.linkTarget == '@' ? elsewhere : e.linkTarget, entry));
        }

        PresetBox box(manager());
        EXPECT_EQ(describe(*box.getRootMenu()), c.menu);
    }
}
} // namespace
