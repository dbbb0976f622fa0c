#include "FileSystemFaults.h"
#include "PresetBoxFixture.h"

#include <gtest/gtest.h>

// Saving from the box: the file written is always a preset the menu lists.
namespace
{
class PresetBoxSaveTest : public PresetBoxTest
{
protected:
    void SetUp() override
    {
        PresetBoxTest::SetUp();
        openBox();
    }

    void openBox()
    {
        box = std::make_unique<PresetBox>(manager());
        box->setFailureReporter([this](const PresetBox::Failure& f) { failures.push_back(f); });
    }

    void TearDown() override
    {
        box.reset();
        PresetBoxTest::TearDown();
    }

    void saveAnswering(const juce::File& answer)
    {
        dialogLog->saveAnswers.push_back(answer);
        box->saveCurrentPreset();
        pumpMessages();
    }

    std::unique_ptr<PresetBox> box;
    std::vector<PresetBox::Failure> failures;
};

// The framework's dialog on Linux returns the name as typed; the preset gets the
// extension unless it has it already, in any case.
TEST_F(PresetBoxSaveTest, ANameTypedWithoutTheExtensionGetsIt)
{
    struct Case
    {
        const char* typed;
        const char* written;
        const char* item;
    };
    const std::vector<Case> cases{
        {"Alpha", "Alpha.zvp", "Alpha"},
        {"Bass.Vol2", "Bass.Vol2.zvp", "Bass.Vol2"},
        {"Loud.ZVP", "Loud.ZVP", "Loud"},
        {"Sub/Nested", "Sub/Nested.zvp", "Nested"},
    };
    ASSERT_TRUE(presetFolder().getChildFile("Sub").createDirectory());

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        test::set(*processor, ParameterIds::knob6, 7.0f);
        flushParametersToTree(*processor);
        saveAnswering(presetFolder().getChildFile(c.typed));

        const auto written = presetFolder().getChildFile(c.written);
        ASSERT_GE(indexOf(written), 0) << "not in the menu";
        if (juce::String(c.typed) != c.written)
        {
            EXPECT_FALSE(presetFolder().getChildFile(c.typed).exists());
        }
        EXPECT_FLOAT_EQ(thresholdIn(written), 7.0f);
        EXPECT_EQ(box->getText(), c.item);
        EXPECT_EQ(box->getSelectedItemIndex(), indexOf(written));
        EXPECT_EQ(currentName(), c.item);
        EXPECT_TRUE(dialogLog->overwriteQuestions.empty());
    }
    EXPECT_TRUE(failures.empty());
}

// The dialog asks before it replaces a file of the name typed; the file written
// is the one with the extension, so that is asked about, and a "no" goes back to
// the dialog.
TEST_F(PresetBoxSaveTest, ReplacingAPresetByANameTypedWithoutTheExtensionAsksFirst)
{
    const auto alpha = writePreset("Alpha.zvp", 1.0f);
    openBox(); // lists it
    test::set(*processor, ParameterIds::knob6, 3.0f);
    flushParametersToTree(*processor);
    const auto typed = presetFolder().getChildFile("Alpha");

    // No, then the dialog is cancelled: nothing changes.
    const auto before = snapshotOf(presetFolder());
    const auto shown = box->getText();
    dialogLog->overwriteAnswers = {false};
    saveAnswering(typed);
    EXPECT_EQ(dialogLog->overwriteQuestions, std::vector<juce::File>{alpha});
    ASSERT_EQ(dialogLog->saveInitialFiles.size(), 2u) << "the dialog comes back after a no";
    EXPECT_EQ(dialogLog->saveInitialFiles[1], alpha);
    EXPECT_EQ(snapshotOf(presetFolder()), before);
    EXPECT_EQ(box->getText(), shown);

    // Yes replaces it.
    dialogLog->overwriteAnswers = {true};
    saveAnswering(typed);
    EXPECT_FLOAT_EQ(thresholdIn(alpha), 3.0f);
    EXPECT_EQ(box->getText(), "Alpha");

    // Typed with the extension, the dialog itself has asked.
    saveAnswering(alpha);
    EXPECT_EQ(dialogLog->overwriteQuestions.size(), 2u);
    EXPECT_TRUE(failures.empty());
}

// The preset folder is removed while the window is open: a save makes it again,
// before the dialog opens in it.
TEST_F(PresetBoxSaveTest, ASaveRecreatesTheRemovedPresetFolder)
{
    ASSERT_TRUE(presetFolder().deleteRecursively());
    test::set(*processor, ParameterIds::knob6, 5.0f);
    flushParametersToTree(*processor);

    // Looks at the folder when the dialog opens.
    struct Dialogs : PresetFileDialogs
    {
        juce::File chooseFileToSave(const juce::File& initialFile, const juce::String&) override
        {
            suggested = initialFile;
            folderExisted = initialFile.getParentDirectory().isDirectory();
            return answer;
        }
        juce::File chooseFileToOpen(const juce::File&, const juce::String&) override { return {}; }
        bool confirmOverwrite(const juce::File&) override { return false; }

        juce::File answer, suggested;
        bool folderExisted = false;
    };
    auto dialogs = std::make_unique<Dialogs>();
    auto& asked = *dialogs;
    manager().setFileDialogs(std::move(dialogs));

    const auto fresh = presetFolder().getChildFile("Fresh.zvp");
    asked.answer = fresh;
    box->saveCurrentPreset();
    pumpMessages();

    EXPECT_TRUE(asked.folderExisted);
    EXPECT_EQ(asked.suggested, presetFolder().getChildFile("New Preset.zvp"));
    EXPECT_FLOAT_EQ(thresholdIn(fresh), 5.0f);
    EXPECT_EQ(box->getText(), "Fresh");
    EXPECT_FALSE(modifiedFlag());
    EXPECT_TRUE(failures.empty());
}
} // namespace
