#include "EditorFixture.h"
#include "FileSystemFaults.h"
#include "SettingsFileCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

using namespace editortest;

namespace
{
struct StoredScale
{
    const char* name;
    const char* stored;
    int width, height;
};

class RememberedScale : public EditorTest, public testing::WithParamInterface<StoredScale>
{
};
} // namespace

TEST_F(EditorTest, FirstOpeningIsAtBaseSizeAndRemembersIt)
{
    ASSERT_FALSE(settingsFile().exists());
    auto& e = open();
    EXPECT_EQ(e.getWidth(), 300);
    EXPECT_EQ(e.getHeight(), 630);
    close();

    ASSERT_TRUE(settingsFile().existsAsFile());
    EXPECT_EQ(storedSizeRatio().getDoubleValue(), 1.0);
    // The framework's XML form, one entry.
    const auto xml = juce::parseXML(settingsFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getNumChildElements(), 1);
}

TEST_P(RememberedScale, ReopensAtTheStoredScaleHeldToTheLimits)
{
    storeSizeRatio(GetParam().stored);
    auto& e = open();
    EXPECT_EQ(e.getWidth(), GetParam().width);
    EXPECT_EQ(e.getHeight(), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(
    Stored, RememberedScale,
    testing::Values(StoredScale{"oneAndAHalf", "1.5", 450, 945},
                    StoredScale{"half", "0.5", 150, 315}, StoredScale{"one", "1", 300, 630},
                    StoredScale{"storedOnePixelWider", "1.0033333301544189", 300, 632},
                    StoredScale{"oneFifthUp", "1.2", 360, 756},
                    // Outside the limits, or not a number at all.
                    StoredScale{"aboveTheLimit", "3", 450, 945},
                    StoredScale{"belowTheLimit", "0.1", 150, 315},
                    StoredScale{"negative", "-2", 150, 315}, StoredScale{"zero", "0", 150, 315},
                    StoredScale{"huge", "1e300", 450, 945}, StoredScale{"letters", "abc", 300, 630},
                    StoredScale{"empty", "", 300, 630}, StoredScale{"nanText", "nan", 300, 630},
                    StoredScale{"trailingText", "1.2x", 300, 630}),
    [](const testing::TestParamInfo<StoredScale>& p) { return std::string(p.param.name); });

TEST_F(EditorTest, TruncatedSizeSettlesBackAtBaseSize)
{
    auto& e = open();
    e.setSize(301, 632);
    close();
    EXPECT_EQ(storedSizeRatio().getDoubleValue(), static_cast<double>(301.0f / 300.0f));
    EXPECT_NEAR(storedSizeRatio().getDoubleValue(), 1.003333330154419, 1e-15);

    open();
    EXPECT_EQ(editor->getWidth(), 300);
    EXPECT_EQ(editor->getHeight(), 632);
    close();
    EXPECT_EQ(storedSizeRatio().getDoubleValue(), 1.0);

    open();
    EXPECT_EQ(editor->getWidth(), 300);
    EXPECT_EQ(editor->getHeight(), 630);
}

TEST_F(EditorTest, OneWidthInTwoReopensOnePixelNarrower)
{
    int narrower = 0;
    for (int width = 150; width <= 450; ++width)
    {
        open().setSize(width, juce::roundToInt(width * 2.1));
        close();
        open();
        const int reopened = editor->getWidth();
        const int reopenedHeight = editor->getHeight();
        close();

        EXPECT_TRUE(reopened == width || reopened == width - 1) << width;
        if (width == 151)
        {
            EXPECT_EQ(reopened, 150);
            EXPECT_EQ(reopenedHeight, 317);
        }
        if (width == 152)
        {
            EXPECT_EQ(reopened, 151);
            EXPECT_EQ(reopenedHeight, 319);
        }
        narrower += reopened == width - 1 ? 1 : 0;
    }
    EXPECT_EQ(narrower, 148);
}

TEST(EditorScaleText, ReadsOnlyNumbersWrittenInFull)
{
    using Editor = quorindale::GuipluginAudioProcessorEditor;
    EXPECT_EQ(Editor::scaleFromStoredText("1.25"), 1.25);
    EXPECT_EQ(Editor::scaleFromStoredText(" 0.75 "), 0.75);
    EXPECT_EQ(Editor::scaleFromStoredText("inf"), 1.5);
    EXPECT_EQ(Editor::scaleFromStoredText("-inf"), 0.5);
    EXPECT_EQ(Editor::scaleFromStoredText("."), 1.0);
    EXPECT_EQ(Editor::scaleFromStoredText("-"), 1.0);
}

namespace
{
// Tells whether anyone opened a FIFO for reading while it watched, without ever
// leaving a reader blocked: it keeps trying to open the FIFO for writing without
// waiting, which succeeds only while a reader holds it open, and closes it again
// at once, so the reader sees an empty file.
class FifoReaderWatch
{
public:
    explicit FifoReaderWatch(const juce::File& fifo)
        : path(fifo.getFullPathName().toStdString()), watcher([this] { watch(); })
    {
    }

    ~FifoReaderWatch()
    {
        stopped = true;
        watcher.join();
    }

    FifoReaderWatch(const FifoReaderWatch&) = delete;
    FifoReaderWatch& operator=(const FifoReaderWatch&) = delete;

    bool readerCame() const { return opened; }

private:
    void watch()
    {
        while (!stopped)
        {
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
            {
                opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string path;
    std::atomic<bool> stopped{false};
    std::atomic<bool> opened{false};
    std::thread watcher;
};

// Each entry in the settings folder as the file system has it, opening nothing:
// its type, a link's target, a file's size and time of last change.
std::map<std::string, std::string> settingsEntries()
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    const fs::path folder(settingsFile().getParentDirectory().getFullPathName().toStdString());
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const auto status = it->symlink_status();
        auto& entry = entries[it->path().filename().string()];
        entry = std::to_string(static_cast<int>(status.type()));
        if (fs::is_symlink(status))
            entry += " to " + fs::read_symlink(it->path(), error).string();
        if (fs::is_regular_file(status))
            entry +=
                " of " + std::to_string(fs::file_size(it->path(), error)) + " bytes at " +
                std::to_string(fs::last_write_time(it->path(), error).time_since_epoch().count());
    }
    return entries;
}

void clearSettingsFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(settingsFile().getParentDirectory().getFullPathName().toStdString(),
                                ignored);
    settingsFile().getParentDirectory().createDirectory();
}

// What the window writes for the scale 1.5, padded with blanks to a given size.
bool writeSettingsOfSize(const juce::File& file, size_t size)
{
    auto text = juce::String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                             "  <VALUE name=\"sizeRatio\" val=\"1.5\"/>\n</PROPERTIES>\n");
    const auto length = static_cast<size_t>(text.getNumBytesAsUTF8());
    if (size > length)
        text += juce::String::repeatedString(" ", static_cast<int>(size - length));
    return file.replaceWithText(text, false, false, nullptr);
}

struct SettingsEntry
{
    const char* what;
    std::function<bool(const juce::File&)> make;
    // Whether the window may read and write it, and so opens at the scale 1.5 it
    // holds, where there is one.
    bool fit;
    // The FIFO the entry leads to, if any, to watch for readers.
    const char* fifo = nullptr;
};
} // namespace

// Whatever stands where the settings file goes, the window opens at once. What is
// not a regular file of a few kilobytes is neither read (the window keeps its
// defaults) nor written: the entry stays exactly as it was.
TEST_F(EditorTest, OpensAtOnceAndLeavesASettingsFileUnfitToRead)
{
    const auto folder = settingsFile().getParentDirectory();
    const auto cap = static_cast<size_t>(SettingsFileCheck::maximumSize);
    const std::vector<SettingsEntry> entries{
        {"a FIFO", [](const juce::File& f) { return makeFifo(f); }, false, "Velmora.settings"},
        {"a link to a FIFO",
         [folder](const juce::File& f)
         { return makeFifo(folder.getChildFile("pipe")) && makeLink("pipe", f); },
         false, "pipe"},
        {"a settings file grown to 2 GB",
         [](const juce::File& f)
         {
             if (!writeSettingsOfSize(f, 0))
                 return false;
             std::error_code error;
             std::filesystem::resize_file(f.getFullPathName().toStdString(), 2'000'000'000ull,
                                          error);
             return !error;
         },
         false},
        {"a file one byte over the size limit",
         [cap](const juce::File& f) { return writeSettingsOfSize(f, cap + 1); }, false},
        {"a folder", [](const juce::File& f) { return f.createDirectory().wasOk(); }, false},
        {"a link to a device", [](const juce::File& f) { return makeLink("/dev/null", f); }, false},
        {"a file at the size limit",
         [cap](const juce::File& f) { return writeSettingsOfSize(f, cap); }, true},
        {"a link to a regular file",
         [folder](const juce::File& f)
         {
             return writeSettingsOfSize(folder.getChildFile("real.settings"), 0) &&
                    makeLink("real.settings", f);
         },
         true},
    };

    for (const auto& entry : entries)
    {
        SCOPED_TRACE(entry.what);
        clearSettingsFolder();
        ASSERT_TRUE(entry.make(settingsFile()));
        const auto before = settingsEntries();

        {
            std::optional<FifoReaderWatch> watch;
            if (entry.fifo != nullptr)
                watch.emplace(folder.getChildFile(entry.fifo));

            auto& e = open();
            EXPECT_EQ(e.getWidth(), entry.fit ? 450 : 300);
            EXPECT_EQ(e.getHeight(), entry.fit ? 945 : 630);
            e.setSize(360, 756);
            close();

            if (watch)
            {
                EXPECT_FALSE(watch->readerCame());
            }
        }

        if (entry.fit)
        {
            EXPECT_NEAR(storedSizeRatio().getDoubleValue(), 1.2, 1e-6);
        }
        else
        {
            EXPECT_EQ(settingsEntries(), before);
        }
    }
    clearSettingsFolder();
}

// The framework opens the user's own file together with the one common to all
// users, so a FIFO in the user's folder would hang the window even where the
// common file is fine.
TEST(EditorSettingsCheck, LooksAtTheUsersOwnFileToo)
{
    auto options = Editor::settingsOptions();
    // A folder name of its own that is not a path puts the common file under the
    // machine's folder, where it is only looked for, and the user's in the home
    // folder of the tests.
    options.folderName =
        ".velmora-check-" + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64());
    EXPECT_TRUE(SettingsFileCheck::mayOpen(options));

    auto user = options;
    user.commonToAllUsers = false;
    const auto userFile = user.getDefaultFile();
    ASSERT_TRUE(userFile.getParentDirectory().createDirectory());
    ASSERT_TRUE(makeFifo(userFile));
    EXPECT_FALSE(SettingsFileCheck::mayOpen(options));

    userFile.getParentDirectory().deleteRecursively();
}
