/*
 * Checks the level meter against two channels of shared atomic level pairs that the test writes
 * directly. Updates are driven by calling timerCallback itself rather than by waiting for the
 * timer. Each test renders the component to an image and reads alpha values: column counts the lit
 * rows of a bar from the bottom, lightShows tests a clip light's rectangle, and other tests
 * inspect the children's layout and timers. The fixture zeroes every level and fixes the size at
 * 16 by 147, which every pixel coordinate below depends on.
 */
#include "EditorTestSupport.h"
#include "MeterComponent.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>

namespace
{
// Two channels' level pairs, peak then RMS, as the processor lays them out.
struct Levels
{
    // Index 0 holds the peak and index 1 the RMS level; the component gets a pointer to the first
    // element of each array.
    std::array<std::atomic<float>, 2> left{};
    std::array<std::atomic<float>, 2> right{};
};

class Meter : public testing::Test
{
protected:
    Meter()
    {
        for (auto* v : {&levels.left[0], &levels.left[1], &levels.right[0], &levels.right[1]})
            v->store(0.0f);
        meter.setSize(16, 147);
    }

    // Lit rows of one column from the bottom: opaque ones, then half-transparent.
    struct Column
    {
        int opaque = 0, half = 0, other = 0;
    };

    // Scans rows 146 up to 7, the 140 rows of a bar placed at y 7, at one x inside a column. Alpha
    // within 2 of 128 counts as half, to allow for rounding. Any other non-zero alpha counts as
    // other, so a stray blend fails the test.
    Column column(const juce::Image& image, int x) const
    {
        Column c;
        for (int y = 146; y >= 7; --y)
        {
            const int a = image.getPixelAt(x, y).getAlpha();
            if (a == 255)
                ++c.opaque;
            else if (std::abs(a - 128) <= 2)
                ++c.half;
            else if (a != 0)
                ++c.other;
        }
        return c;
    }

    // The 4 by 2 rectangle at the top matches a clip light's bounds, so x is 0 for the left light
    // and 8 for the right.
    bool lightShows(const juce::Image& image, int x) const
    {
        return !editortest::isTransparent(image, {x, 0, 4, 2});
    }

    Levels levels;
    MeterComponent meter{levels.left.data(), levels.right.data()};
};
} // namespace

TEST_F(Meter, PlacesLightsAndBarsAtFixedPositions)
{
    std::vector<juce::Rectangle<int>> lights, bars;
    // Lights are ImageComponents and bars are FilmStripComponents; the vectors compare in child
    // order, so reordered children fail as well.
    for (auto* child : meter.getChildren())
    {
        if (dynamic_cast<juce::ImageComponent*>(child) != nullptr)
            lights.push_back(child->getBounds());
        else if (dynamic_cast<FilmStripComponent*>(child) != nullptr)
            bars.push_back(child->getBounds());
    }

    const std::vector<juce::Rectangle<int>> expectedLights{{0, 0, 4, 2}, {8, 0, 4, 2}};
    // Each channel has two bars with the same bounds, peak and RMS stacked in one column, 140 high
    // from y 7 to the bottom of the 147-high component.
    const std::vector<juce::Rectangle<int>> expectedBars{
        {0, 7, 4, 140}, {8, 7, 4, 140}, {0, 7, 4, 140}, {8, 7, 4, 140}};
    EXPECT_EQ(lights, expectedLights);
    EXPECT_EQ(bars, expectedBars);
}

TEST_F(Meter, RmsBarCoversThePeakBarWhichShowsAtHalfOpacityAbove)
{
    levels.left[0] = 0.5f;  // peak: frame 70
    levels.left[1] = 0.25f; // RMS: frame 35
    levels.right[0] = 0.5f; // both frame 70
    levels.right[1] = 0.5f;

    const auto image = editortest::render(meter);

    // Left: the RMS bar fills the lowest 35 rows opaque, and the half-opacity peak bar shows only
    // in the 35 rows between frame 35 and frame 70.
    const auto left = column(image, 1);
    EXPECT_EQ(left.opaque, 35);
    EXPECT_EQ(left.half, 35);
    EXPECT_EQ(left.other, 0);

    const auto right = column(image, 9);
    // Right: with both levels at frame 70, the opaque RMS bar hides the peak bar. Its 4 by 140
    // pixels at x 8, y 7 match the strip region at 0, 70 * 140 within one step per channel.
    EXPECT_EQ(right.opaque, 70);
    EXPECT_EQ(right.half, 0);
    EXPECT_LE(editortest::maxChannelDifference(image, 8, 7, editortest::meterStrip(), 0, 70 * 140,
                                               4, 140),
              1);

    // Nothing is drawn between the columns.
    EXPECT_TRUE(editortest::isTransparent(image, {4, 0, 4, 147}));
}

TEST_F(Meter, ClipLightsFollowTheirPairWithoutHold)
{
    // Lit from construction until the first tick.
    EXPECT_TRUE(lightShows(editortest::render(meter), 0));
    EXPECT_TRUE(lightShows(editortest::render(meter), 8));

    // The smallest float above 1.0, to show that only a level strictly past full scale lights the
    // clip, while exactly 1.0 does not.
    const float aboveFullScale = std::nextafter(1.0f, 2.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Step
    {
        float leftPeak, leftRms, rightPeak, rightRms;
        bool leftLit, rightLit;
    };
    // Each step follows the previous one with no pause, so a light that goes dark right after
    // being lit shows there is no hold. A NaN level never lights, and either level of a pair past
    // 1.0 lights that channel.
    for (const auto& s :
         {Step{1.0f, 1.0f, 1.0f, 1.0f, false, false},
          Step{aboveFullScale, 0.0f, 0.0f, 0.0f, true, false},
          Step{0.2f, 0.1f, 0.0f, aboveFullScale, false, true},
          Step{nan, nan, nan, 1.0f, false, false}, Step{4.0f, 1.5f, 1.0f, 0.5f, true, false},
          Step{1.0f, 0.3f, 1.0f, 0.5f, false, false}})
    {
        levels.left[0] = s.leftPeak;
        levels.left[1] = s.leftRms;
        levels.right[0] = s.rightPeak;
        levels.right[1] = s.rightRms;
        // Called directly so each step takes effect at once.
        meter.timerCallback();

        const auto image = editortest::render(meter);
        EXPECT_EQ(lightShows(image, 0), s.leftLit) << s.leftPeak << " / " << s.leftRms;
        EXPECT_EQ(lightShows(image, 8), s.rightLit) << s.rightPeak << " / " << s.rightRms;
    }
}

TEST_F(Meter, RunsItsOwnTimerAndOneForEachBar)
{
    EXPECT_TRUE(meter.isTimerRunning());
    // Integer division gives an interval of 33 ms.
    EXPECT_EQ(meter.getTimerInterval(), 1000 / 30);

    int runningBars = 0;
    for (auto* child : meter.getChildren())
        if (auto* bar = dynamic_cast<FilmStripComponent*>(child))
            runningBars += bar->isTimerRunning() ? 1 : 0;
    // There are four bars, each running its own timer besides the meter's.
    EXPECT_EQ(runningBars, 4);
}
