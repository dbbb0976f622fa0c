#include "FileSystemFaults.h"
#include "PresetBoxFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Which file the box takes for the current preset: the one the user loaded or
// saved, never merely the first of its name, and Delete removes only that one.
namespace
{
class PresetBoxCurrentFileTest : public PresetBoxTest
{
protected:
    std::unique_ptr<PresetBox> openBox() { return std::make_unique<PresetBox>(manager()); }

    void choose(PresetBox& box, const juce::File& file)
    {
        const auto index = indexOf(file);
        ASSERT_GE(index, 0) << file.getFullPathName();
        box.setSelectedItemIndex(index, juce::sendNotificationSync);
        pumpMessages();
    }

    // The host takes the state and hands it back, as on saving and reopening a
    // session without closing the plug-in.
    void hostSavesAndRestores()
    {
        juce::MemoryBlock session;
        processor->getStateInformation(session);
        processor->setStateInformation(session.getData(), static_cast<int>(session.getSize()));
        pumpMessages();
    }

    // Every preset file below the folder and what it holds.
    static std::map<std::string, std::string> presets() { return snapshotOf(presetFolder()); }
};

TEST_F(PresetBoxCurrentFileTest, DeleteRemovesTheFileTheUserChoseNotAnotherOfItsName)
{
    struct Case
    {
        const char* what;
        std::function<void()> writeFiles;
        const char* chosen;
        // What happens between the choice and Delete; it may replace the box.
        std::function<void(std::unique_ptr<PresetBox>&)> meanwhile;
    };
    const auto reopen = [this](std::unique_ptr<PresetBox>& box)
    {
        box.reset();
        box = openBox();
    };
    const auto copyOfA = [this]
    {
        writePreset("A.zvp", 1.0f);
        ASSERT_TRUE(
            presetFolder().getChildFile("A.zvp").copyFileTo(presetFolder().getChildFile("B.zvp")));
    };
    const auto twoOfX = [this]
    {
        writePreset("X.zvp", 1.0f);
        writePreset("Sub/X.zvp", 2.0f);
    };

    const std::vector<Case> cases{
        {"a copy another program made, window reopened", copyOfA, "B.zvp", reopen},
        {"the same name in a sub-folder, host saves and restores", twoOfX, "X.zvp",
         [this](std::unique_ptr<PresetBox>&) { hostSavesAndRestores(); }},
        {"the same name in a sub-folder, host saves and restores while the window is closed",
         twoOfX, "X.zvp",
         [this](std::unique_ptr<PresetBox>& box)
         {
             box.reset();
             hostSavesAndRestores();
             box = openBox();
         }},
        {"the sub-folder's one of the same name, window reopened", twoOfX, "Sub/X.zvp", reopen},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        presetFolder().deleteRecursively();
        writePreset("Default.zvp", 0.0f);
        c.writeFiles();
        const auto chosen = presetFolder().getChildFile(c.chosen);

        auto box = openBox();
        choose(*box, chosen);
        ASSERT_EQ(box->getText(), chosen.getFileNameWithoutExtension());
        c.meanwhile(box);

        EXPECT_EQ(currentName(), chosen.getFileNameWithoutExtension());
        EXPECT_EQ(box->getText(), chosen.getFileNameWithoutExtension());
        EXPECT_EQ(box->getSelectedItemIndex(), indexOf(chosen));

        auto expected = presets();
        expected.erase(c.chosen);
        box->deleteSelectedPreset();
        pumpMessages();
        EXPECT_EQ(presets(), expected);
    }
}

// Edited, "Mark" shows as "Mark*", which is also the name of another preset: the
// mark selects nothing, so Delete removes nothing, as for any edited preset.
TEST_F(PresetBoxCurrentFileTest, TheMarkNeverSelectsAPresetOfThatName)
{
    const auto mark = writePreset("Mark.zvp", 1.0f);
    writePreset("Mark*.zvp", 2.0f);
    const auto files = presets();

    auto box = openBox();
    choose(*box, mark);
    test::set(*processor, ParameterIds::knob6, 3.0f);
    flushParametersToTree(*processor);

    for (const auto* when : {"marked by an edit", "window reopened"})
    {
        SCOPED_TRACE(when);
        EXPECT_EQ(box->getText(), "Mark*");
        EXPECT_EQ(box->getSelectedItemIndex(), -1);

        box->deleteSelectedPreset();
        pumpMessages();
        EXPECT_EQ(presets(), files);
        EXPECT_FLOAT_EQ(threshold(), 3.0f);
        box = openBox();
    }
}

// A fresh instance restores a session: it knows no file, only a name. It deletes
// the one file of that name, and none where several share it.
TEST_F(PresetBoxCurrentFileTest, WithoutAKnownFileDeleteNeverGuesses)
{
    struct Case
    {
        const char* sessionName;
        const char* deleted; // empty: nothing
    };
    const std::vector<Case> cases{{"X", ""}, {"Only", "Only.zvp"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sessionName);
        writePreset("X.zvp", 1.0f);
        writePreset("Sub/X.zvp", 2.0f);
        writePreset("Only.zvp", 3.0f);

        juce::MemoryBlock session;
        {
            GuipluginAudioProcessor earlier;
            earlier.getValueTreeState().state.setProperty("Current_Selected_Preset", c.sessionName,
                                                          nullptr);
            earlier.getStateInformation(session);
        }
        processor = std::make_unique<GuipluginAudioProcessor>();
        dialogLog = scriptDialogs(manager());
        processor->setStateInformation(session.getData(), static_cast<int>(session.getSize()));
        ASSERT_EQ(currentName(), c.sessionName);

        auto box = openBox();
        EXPECT_EQ(box->getText(), c.sessionName);

        auto expected = presets();
        expected.erase(c.deleted);
        box->deleteSelectedPreset();
        pumpMessages();
        EXPECT_EQ(presets(), expected);
    }
}
} // namespace
