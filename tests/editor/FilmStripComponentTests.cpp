#include "EditorTestSupport.h"
#include "FilmStripComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <string>

namespace
{
struct LevelCase
{
    const char* name;
    float level;
    int needleFrame; // of 96
    int barFrame;    // of 141
};

class FilmStripFrames : public testing::TestWithParam<LevelCase>
{
};

int shownFrame(float level, const juce::Image& strip, int frames, int width, int height)
{
    std::atomic<float> source{level};
    FilmStripComponent component(&source, 1.0f);
    component.setImage(strip, static_cast<std::uint64_t>(frames));
    component.setSize(width, height);

    const auto image = editortest::render(component);
    const int frame = editortest::bestFrame(image, 0, 0, strip, frames, width, height);
    EXPECT_LE(
        editortest::maxChannelDifference(image, 0, 0, strip, 0, frame * height, width, height), 1);
    return frame;
}
} // namespace

TEST_P(FilmStripFrames, LevelPicksTheFrameOfTheNeedleAndOfTheMeterBar)
{
    const auto& c = GetParam();
    EXPECT_EQ(shownFrame(c.level, editortest::needleStrip(), 96, 201, 79), c.needleFrame);
    EXPECT_EQ(shownFrame(c.level, editortest::meterStrip(), 141, 4, 140), c.barFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, FilmStripFrames,
    testing::Values(LevelCase{"zero", 0.0f, 0, 0}, LevelCase{"negative", -0.3f, 0, 0},
                    LevelCase{"quarter", 0.25f, 24, 35}, LevelCase{"half", 0.5f, 48, 70},
                    LevelCase{"justBelowFull", 0.99f, 95, 139}, LevelCase{"full", 1.0f, 95, 140},
                    LevelCase{"aboveFull", 7.3f, 95, 140},
                    LevelCase{"infinity", std::numeric_limits<float>::infinity(), 95, 140},
                    LevelCase{"notANumber", std::numeric_limits<float>::quiet_NaN(), 0, 0},
                    LevelCase{"negativeInfinity", -std::numeric_limits<float>::infinity(), 0, 0}),
    [](const testing::TestParamInfo<LevelCase>& p) { return std::string(p.param.name); });

TEST(FilmStrip, DrawsNothingAndRunsNoTimerBeforeItHasAnImage)
{
    std::atomic<float> source{0.5f};
    FilmStripComponent component(&source, 1.0f);
    component.setSize(201, 79);

    EXPECT_FALSE(component.isTimerRunning());
    EXPECT_TRUE(editortest::isTransparent(editortest::render(component), {0, 0, 201, 79}));

    component.setImage(editortest::needleStrip(), 96);
    EXPECT_TRUE(component.isTimerRunning());
    EXPECT_EQ(component.getTimerInterval(), 33);
}

TEST(FilmStrip, FramesOfAnUnevenStripAreTruncatedFromTheTop)
{
    // Ten rows, three frames: frames are three rows high and the last row is
    // never shown. Each row has its own grey.
    juce::Image strip(juce::Image::ARGB, 1, 10, true);
    for (int y = 0; y < 10; ++y)
        strip.setPixelAt(0, y, juce::Colour::greyLevel(static_cast<float>(y) / 10.0f));

    std::atomic<float> source{0.99f};
    FilmStripComponent component(&source, 1.0f);
    component.setImage(strip, 3);
    component.setSize(1, 3);

    const auto image = editortest::render(component);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(image.getPixelAt(0, y).getARGB(), strip.getPixelAt(0, 6 + y).getARGB()) << y;
}

TEST(FilmStrip, DrawsAtItsOpacity)
{
    std::atomic<float> source{1.0f};
    FilmStripComponent component(&source, 0.5f);
    component.setImage(editortest::meterStrip(), 141);
    component.setSize(4, 140);

    const auto image = editortest::render(component);
    const auto strip = editortest::meterStrip();
    const auto source0 = strip.getPixelAt(1, 140 * 140 + 139);
    ASSERT_EQ(source0.getAlpha(), 255);
    EXPECT_NEAR(image.getPixelAt(1, 139).getAlpha(), 128, 1);
}
