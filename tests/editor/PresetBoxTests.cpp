#include "PresetBox.h"
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// A processor, a preset folder holding presets that differ in their threshold,
// and helpers to look at the box.
class PresetBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        documents().deleteRecursively();
        processor = std::make_unique<GuipluginAudioProcessor>();
        dialogLog = scriptDialogs(manager());
    }

    void TearDown() override
    {
        processor.reset();
        documents().deleteRecursively();
    }

    static juce::File documents()
    {
        return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    }

    ProcessorPresetManager& manager() { return processor->getPresetManager(); }
    juce::ValueTree& state() { return processor->getValueTreeState().state; }

    // Writes a preset whose threshold tells it apart.
    juce::File writePreset(const juce::String& relativePath, float threshold)
    {
        GuipluginAudioProcessor other;
        test::set(other, ParameterIds::knob6, threshold);
        flushParametersToTree(other);
        const auto file = presetFolder().getChildFile(relativePath);
        file.getParentDirectory().createDirectory();
        other.getPresetManager().savePresetToFile(file);
        return file;
    }

    float threshold() { return test::raw(*processor, ParameterIds::knob6); }

    std::vector<juce::String> itemTexts(const PresetBox& box)
    {
        std::vector<juce::String> texts;
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.push_back(box.getItemText(i));
        return texts;
    }

    std::unique_ptr<GuipluginAudioProcessor> processor;
    std::shared_ptr<ScriptedDialogs::Log> dialogLog;
};

TEST_F(PresetBoxTest, MenuListsSubFoldersFirstThenSortedPresetsInDepthFirstOrder)
{
    writePreset("b.zvp", 1.0f);
    writePreset("A.ZVP", 2.0f); // capitals in the extension still count
    writePreset("Sub/y.zvp", 3.0f);
    writePreset("Sub/X.zvp", 4.0f);
    presetFolder().getChildFile("Empty").createDirectory();
    presetFolder().getChildFile("notes.txt").replaceWithText("not a preset");

    PresetBox box(manager());

    EXPECT_EQ(itemTexts(box), (std::vector<juce::String>{"X", "y", "A", "b", "Default"}));
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        EXPECT_EQ(box.getItemId(i), i + 1);
        EXPECT_EQ(manager().presetFiles[i].getFileNameWithoutExtension(), box.getItemText(i));
    }
    EXPECT_EQ(manager().presetFiles.size(), box.getNumItems());

    // The root menu: two sub-menus (in the folder's order), then the presets.
    std::map<juce::String, bool> subMenus;
    std::vector<juce::String> rootItems;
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
    EXPECT_EQ(subMenus, (std::map<juce::String, bool>{{"Empty", false}, {"Sub", true}}));
    EXPECT_EQ(rootItems, (std::vector<juce::String>{"A", "b", "Default"}));
}

TEST_F(PresetBoxTest, OpeningShowsTheCurrentPresetAndLoadsNothing)
{
    test::set(*processor, ParameterIds::knob6, 11.0f);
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
    pumpMessages();
    EXPECT_EQ(box.getText(), "From A Session");
    state().setProperty("Preset_Has_Been_Modified", true, nullptr);
    EXPECT_EQ(box.getText(), "*");
}

TEST_F(PresetBoxTest, DuplicateNamesSelectTheFirstInMenuOrder)
{
    writePreset("Sub/Default.zvp", 8.0f);
    PresetBox box(manager());

    ASSERT_EQ(box.getSelectedItemIndex(), 0);
    EXPECT_EQ(manager().presetFiles[0], presetFolder().getChildFile("Sub/Default.zvp"));
}

TEST_F(PresetBoxTest, ChoosingAnItemLoadsItWithoutAMarkAndTheFirstEditMarksIt)
{
    writePreset("Loud.zvp", 24.0f);
    PresetBox box(manager());
    test::set(*processor, ParameterIds::knob6, 3.0f);
    flushParametersToTree(*processor);
    ASSERT_EQ(box.getText(), "Default*");

    box.setSelectedItemIndex(1, juce::sendNotificationSync);
    pumpMessages();

    EXPECT_FLOAT_EQ(threshold(), 24.0f);
    EXPECT_EQ(box.getText(), "Loud");
    EXPECT_FALSE(static_cast<bool>(state().getProperty("Preset_Has_Been_Modified")));

    test::set(*processor, ParameterIds::knob9, 4.0f);
    flushParametersToTree(*processor);

    EXPECT_EQ(box.getText(), "Loud*");
    EXPECT_TRUE(static_cast<bool>(state().getProperty("Preset_Has_Been_Modified")));
    EXPECT_EQ(box.getSelectedItemIndex(), -1);
}

TEST_F(PresetBoxTest, NextAndPreviousWrapAround)
{
    writePreset("A.zvp", 1.0f);
    writePreset("B.zvp", 2.0f);
    PresetBox box(manager()); // items: A, B, Default; Default selected
    ASSERT_EQ(box.getSelectedItemIndex(), 2);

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
    ASSERT_EQ(box.getNumItems(), 0);
    test::set(*processor, ParameterIds::knob6, 6.0f);

    box.selectNextPreset();
    box.selectPreviousPreset();
    pumpMessages();

    EXPECT_EQ(box.getSelectedItemIndex(), -1);
    EXPECT_FLOAT_EQ(threshold(), 6.0f);
    EXPECT_TRUE(dialogLog->openInitialFolders.empty());
}

TEST_F(PresetBoxTest, DeleteRemovesTheSelectedPresetAndDeselects)
{
    const auto doomed = writePreset("Doomed.zvp", 5.0f);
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

    box.saveCurrentPreset();
    pumpMessages();

    EXPECT_EQ(box.getText(), "Fresh");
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
    box.saveCurrentPreset();
    pumpMessages();
    EXPECT_EQ(box.getText(), "Fresh*");
    EXPECT_EQ(state().getProperty("Current_Selected_Preset").toString(), "Fresh");
}

TEST_F(PresetBoxTest, FolderLinksThatLeadBackUpTheTreeEndTheScan)
{
    writePreset("Sub/Inner.zvp", 1.0f);
    std::error_code error;
    std::filesystem::create_directory_symlink(
        presetFolder().getFullPathName().toStdString(),
        presetFolder().getChildFile("Sub/BackToTop").getFullPathName().toStdString(), error);
    ASSERT_FALSE(error) << error.message();

    PresetBox box(manager());

    EXPECT_EQ(itemTexts(box), (std::vector<juce::String>{"Inner", "Default"}));
}

TEST_F(PresetBoxTest, HostRestoreRebindsTheBoxToTheRestoredState)
{
    writePreset("Restored.zvp", 9.0f);
    GuipluginAudioProcessor other;
    other.getPresetManager().loadPresetFile(presetFolder().getChildFile("Restored.zvp"));
    juce::MemoryBlock session;
    other.getStateInformation(session);

    PresetBox box(manager());
    processor->setStateInformation(session.getData(), static_cast<int>(session.getSize()));
    pumpMessages();

    EXPECT_EQ(box.getText(), "Restored");
    ASSERT_EQ(box.getSelectedItemIndex(), 1);
    EXPECT_FLOAT_EQ(threshold(), 9.0f);

    // Delete now writes into the restored state, not the replaced one.
    box.deleteSelectedPreset();
    EXPECT_FALSE(presetFolder().getChildFile("Restored.zvp").exists());
    EXPECT_EQ(state().getProperty("Current_Selected_Preset").toString(), "");
}
} // namespace
