/*
 * Tests a component that reads a level through a pointer to an atomic float and paints one frame
 * of a vertical strip image over its whole area. The parameterised level cases check which frame
 * the 96-frame needle strip and the 141-frame meter-bar strip show, including negative, over-full,
 * infinite and NaN levels. Other tests cover an empty component, a strip whose height is not a
 * multiple of its frame count, opacity, and painting that is scaled and clipped as the window does
 * it. Every test calls setImage before setSize and then renders, keeping the atomic source alive
 * for the component's whole life.
 */
#include "EditorTestSupport.h"
#include "FilmStripComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace
{
struct LevelCase
{
    const char* name;
    // The level stored in the atomic source; the expected frames agree with level times frame
    // count, truncated and capped at the last frame, for example 0.99 × 141 = 139.59 giving bar
    // frame 139 and 1.0 × 96 = 96 capped to 95.
    float level;
    int needleFrame; // of 96
    int barFrame;    // of 141
};

class FilmStripFrames : public testing::TestWithParam<LevelCase>
{
};

// Builds a component exactly one frame in size, so nothing is scaled, and returns the strip frame
// its rendering most resembles. The extra check rejects a frame that is merely the nearest one, by
// requiring every channel to match that frame within 1.
int shownFrame(float level, const juce::Image& strip, int frames, int width, int height)
{
    // Declared before the component, so it is destroyed after it; the component is handed only its
    // address.
    std::atomic<float> source{level};
    FilmStripComponent component(&source, 1.0f);
    // The frame count is passed as std::uint64_t, so the int is cast explicitly.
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
    // The level is valid, so the only reason nothing is drawn and no timer runs is the missing
    // image.
    std::atomic<float> source{0.5f};
    FilmStripComponent component(&source, 1.0f);
    component.setSize(201, 79);

    EXPECT_FALSE(component.isTimerRunning());
    EXPECT_TRUE(editortest::isTransparent(editortest::render(component), {0, 0, 201, 79}));

    component.setImage(editortest::needleStrip(), 96);
    EXPECT_TRUE(component.isTimerRunning());
    // A 33 ms interval repaints about 30 times a second (1000 / 33 ≈ 30.3).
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
    // 10 rows / 3 frames gives 3-row frames by integer division; level 0.99 picks frame 2 (0.99 ×
    // 3 = 2.97), whose rows are 6 to 8, so row 9 is never shown.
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
    // Level 1.0 picks the last of 141 frames; with 140-row frames its bottom row is strip row 140
    // × 140 + 139.
    component.setImage(editortest::meterStrip(), 141);
    component.setSize(4, 140);

    const auto image = editortest::render(component);
    const auto strip = editortest::meterStrip();
    const auto source0 = strip.getPixelAt(1, 140 * 140 + 139);
    // The source pixel must be opaque for the 128 below to prove the 0.5 opacity: 255 × 0.5 =
    // 127.5.
    ASSERT_EQ(source0.getAlpha(), 255);
    EXPECT_NEAR(image.getPixelAt(1, 139).getAlpha(), 128, 1);
}

namespace
{
struct DrawCase
{
    const char* name;
    bool needle; // else a meter bar
    float level;
    int frame; // the frame the level shows
    float opacity;
    float scale;               // of the drawing, as the window's scale gives it
    juce::Rectangle<int> clip; // the part being repainted, in the component's pixels; empty: all
};

class FilmStripDrawing : public testing::TestWithParam<DrawCase>
{
};

// The frame as the component has always drawn it: the whole frame stretched over
// the component.
void drawWholeFrame(juce::Graphics& g, const juce::Image& strip, int frame, int frameHeight,
                    float opacity)
{
    g.setOpacity(opacity);
    // Source and destination rectangles are the same size, so the frame is copied unscaled apart
    // from whatever transform the Graphics carries; false means the image's own colours are used
    // rather than the current brush.
    g.drawImage(strip, 0, 0, strip.getWidth(), frameHeight, 0, frame * frameHeight,
                strip.getWidth(), frameHeight, false);
}
} // namespace

TEST_P(FilmStripDrawing, GivesThePixelsOfTheWholeFrameDrawnOverWhateverIsBelow)
{
    const auto& c = GetParam();
    const auto strip = c.needle ? editortest::needleStrip() : editortest::meterStrip();
    const int frames = c.needle ? 96 : 141;
    // Integer division, so any leftover rows at the bottom of the strip are never part of a frame.
    const int frameHeight = strip.getHeight() / frames;

    std::atomic<float> source{c.level};
    FilmStripComponent component(&source, c.opacity);
    component.setImage(strip, static_cast<std::uint64_t>(frames));
    component.setSize(strip.getWidth(), frameHeight);

    // Over a backdrop that shows any difference in blending, scaled and clipped as
    // the window paints the component.
    const int width = static_cast<int>(std::ceil(static_cast<float>(strip.getWidth()) * c.scale));
    const int height = static_cast<int>(std::ceil(static_cast<float>(frameHeight) * c.scale));
    // Both images are made through this one lambda, with the same backdrop, scale and clip, so
    // only what the paint callback draws can make them differ.
    auto draw = [&](const std::function<void(juce::Graphics&)>& paint)
    {
        return editortest::paintInto(width, height,
                                     [&](juce::Graphics& g)
                                     {
                                         // The gradient runs from opaque to half-transparent, so
                                         // any difference in how the frame's alpha or opacity is
                                         // blended changes the result.
                                         g.setGradientFill(juce::ColourGradient(
                                             juce::Colour(0xff203040), 0.0f, 0.0f,
                                             juce::Colour(0x80c0a060), static_cast<float>(width),
                                             static_cast<float>(height), false));
                                         g.fillAll();
                                         g.addTransform(juce::AffineTransform::scale(c.scale));
                                         // An empty clip in a case means the whole component is
                                         // repainted.
                                         if (!c.clip.isEmpty())
                                             g.reduceClipRegion(c.clip);
                                         paint(g);
                                     });
    };

    const auto shown = draw([&](juce::Graphics& g) { component.paint(g); });
    const auto expected =
        draw([&](juce::Graphics& g) { drawWholeFrame(g, strip, c.frame, frameHeight, c.opacity); });
    // firstDifference returns an empty string when the two images agree pixel for pixel.
    EXPECT_EQ(editortest::firstDifference(shown, expected), juce::String());
}

// The needle's frame 48 stands upright around x 99 to 105 and y 12 to 79; a bar's
// frame k is lit over its bottom k rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilmStripDrawing,
    testing::Values(
        DrawCase{"needleWhole", true, 0.5f, 48, 1.0f, 1.0f, {}},
        DrawCase{"needlePartCuttingIt", true, 0.5f, 48, 1.0f, 1.0f, {95, 10, 20, 30}},
        DrawCase{"needlePartBesideIt", true, 0.5f, 48, 1.0f, 1.0f, {0, 0, 40, 40}},
        DrawCase{"needleScaledWhole", true, 0.25f, 24, 1.0f, 1.5f, {}},
        DrawCase{"needleScaledPart", true, 0.25f, 24, 1.0f, 1.5f, {60, 20, 30, 30}},
        DrawCase{"needleHalfScalePartBesideIt", true, 0.25f, 24, 1.0f, 0.5f, {150, 0, 51, 79}},
        DrawCase{
            "needleSlightlyScaledPart", true, 0.99f, 95, 1.0f, 301.0f / 300.0f, {100, 5, 90, 40}},
        DrawCase{"barWhole", false, 0.5f, 70, 0.5f, 1.0f, {}},
        DrawCase{"barPartInItsLight", false, 0.5f, 70, 0.5f, 1.0f, {0, 100, 4, 20}},
        DrawCase{"barPartAboveItsLight", false, 0.5f, 70, 0.5f, 1.0f, {0, 0, 4, 40}},
        DrawCase{"barEmptyScaled", false, 0.0f, 0, 1.0f, 1.5f, {}},
        DrawCase{"barFullScaledPart", false, 1.0f, 140, 1.0f, 1.5f, {0, 60, 4, 30}},
        DrawCase{"barScaledPartAtTheTopOfItsLight", false, 0.25f, 35, 0.5f, 0.75f, {0, 100, 4, 8}},
        DrawCase{"barScaledPartJustAboveItsLight", false, 0.25f, 35, 1.0f, 0.75f, {0, 92, 4, 13}},
        // Doubled, as on a display of twice the density: the last row above the light
        // is resampled from the light's first row.
        DrawCase{"barDoubledPartJustAboveItsLight", false, 0.25f, 35, 1.0f, 2.0f, {0, 90, 4, 15}}),
    [](const testing::TestParamInfo<DrawCase>& p) { return std::string(p.param.name); });
