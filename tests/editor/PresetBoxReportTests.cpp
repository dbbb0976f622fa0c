/*
 * Checks what a failed save or delete hands to the failure reporter: exactly one report naming the
 * action, the file, and the system error text for the expected errno. The box's text and the
 * current preset name stay as they were. Each case starts from a fresh processor, arranges its
 * fault, and runs the action inside a scoped file size or permission guard. Cases that need
 * permission bits are probed first and are not run where this process can write anyway.
 */
#include "FileSystemFaults.h"
#include "PresetBoxFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

// A save or delete that fails tells the user which file and why, and otherwise
// changes nothing.
namespace
{
class PresetBoxReportTest : public PresetBoxTest
{
protected:
    void startAgain()
    {
        processor.reset();
        // A previous case may have left the preset folder's parent read-only, and deleting below
        // it needs write permission there.
        setMode(presetFolder().getParentDirectory(), 0755);
        documents().deleteRecursively();
        processor = std::make_unique<GuipluginAudioProcessor>();
        dialogLog = scriptDialogs(manager());
    }
};

TEST_F(PresetBoxReportTest, FailedSavesAndDeletesSayWhichFileAndWhy)
{
    enum class Condition
    {
        none,
        fullDisk,
        permissionBits
    };
    struct Case
    {
        const char* what;
        PresetBox::Failure::Action action;
        Condition condition;
        // The errno whose strerror text the report must carry.
        int error;
        // Readies the failure and returns the file the action is about.
        std::function<juce::File(const juce::File& kept)> arrange;
    };
    const auto readOnly = [](const juce::File& folder, const juce::File& file)
    {
        setMode(folder, 0555);
        return file;
    };
    using Act = PresetBox::Failure::Action;

    // Expected errors: EACCES where a folder forbids writing, EFBIG where the size limit stops a
    // write, ENAMETOOLONG for a 256-character name past the usual 255-byte limit, and EISDIR where
    // a folder holds the name.
    const std::vector<Case> cases{
        {"save a new preset in a read-only folder", Act::save, Condition::permissionBits, EACCES,
         [readOnly](const juce::File&)
         { return readOnly(presetFolder(), presetFolder().getChildFile("New.zvp")); }},
        {"save over a preset on a full disk", Act::save, Condition::fullDisk, EFBIG,
         [](const juce::File& kept) { return kept; }},
        {"save under a name too long for the file system", Act::save, Condition::none, ENAMETOOLONG,
         [](const juce::File&)
         { return presetFolder().getChildFile(juce::String::repeatedString("n", 252) + ".zvp"); }},
        {"save onto a folder of that name", Act::save, Condition::none, EISDIR,
         [](const juce::File&)
         {
             auto taken = presetFolder().getChildFile("Taken.zvp");
             EXPECT_TRUE(taken.createDirectory());
             return taken;
         }},
        {"save after the preset folder was removed and cannot be made again", Act::save,
         Condition::permissionBits, EACCES,
         [readOnly](const juce::File&)
         {
             // With the preset folder gone and its parent read-only, the save cannot make the
             // folder again, which gives EACCES.
             EXPECT_TRUE(presetFolder().deleteRecursively());
             return readOnly(presetFolder().getParentDirectory(),
                             presetFolder().getChildFile("New.zvp"));
         }},
        {"delete in a read-only folder", Act::remove, Condition::permissionBits, EACCES,
         [readOnly](const juce::File& kept) { return readOnly(presetFolder(), kept); }},
    };

    juce::StringArray notRun;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        startAgain();
        const auto kept = writePreset("Kept.zvp", 10.0f);
        const auto probe = documents().getChildFile("Probe");
        ASSERT_TRUE(probe.createDirectory());
        setMode(probe, 0555);

        PresetBox box(manager());
        std::vector<PresetBox::Failure> failures;
        box.setFailureReporter([&](const PresetBox::Failure& f) { failures.push_back(f); });
        // Selected synchronously, so Kept is loaded without pumping messages.
        box.setSelectedItemIndex(indexOf(kept), juce::sendNotificationSync);
        if (c.action == Act::save)
        {
            test::set(*processor, ParameterIds::knob6, 3.0f);
            flushParametersToTree(*processor);
        }
        // Recorded after the edit, so a save case expects the mark to remain.
        const auto shown = box.getText();
        const auto name = currentName();
        const auto file = c.arrange(kept);
        if (c.action == Act::save)
            dialogLog->saveAnswers.push_back(file);

        {
            std::optional<FileSizeLimit> fullDisk;
            std::optional<PermissionBitsEnforced> enforced;
            if (c.condition == Condition::fullDisk)
                fullDisk.emplace(16);
            if (c.condition == Condition::permissionBits)
            {
                enforced.emplace();
                if (!PermissionBitsEnforced::refusesWritesTo(probe))
                {
                    notRun.add(c.what);
                    continue;
                }
            }

            if (c.action == Act::save)
                box.saveCurrentPreset();
            else
                box.deleteSelectedPreset();
            pumpMessages();
        }

        // The reason is compared with the C library's text for the errno, so the report must carry
        // the system's message unchanged.
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_TRUE(failures[0].action == c.action);
        EXPECT_EQ(failures[0].file, file);
        EXPECT_EQ(failures[0].reason, juce::String(std::strerror(c.error)));
        EXPECT_EQ(box.getText(), shown);
        EXPECT_EQ(currentName(), name);
    }
    // The last case may leave these folders read-only, and TearDown needs them writable to delete
    // them.
    setMode(presetFolder().getParentDirectory(), 0755);
    setMode(presetFolder(), 0755);

    // The skip comes after all cases, so the others are still checked and every case left out is
    // named.
    if (!notRun.isEmpty())
        GTEST_SKIP() << "permission bits do not hold for this process, not run: "
                     << notRun.joinIntoString(", ");
}
} // namespace
