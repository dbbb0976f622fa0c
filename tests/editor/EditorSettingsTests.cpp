#include "EditorFixture.h"

#include <gtest/gtest.h>

#include <string>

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
