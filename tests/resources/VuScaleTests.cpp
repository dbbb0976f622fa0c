// The printed VU scale must read true: each mark lies where the needle points when
// the processor shows that gain reduction, through the meter curve and the needle's
// frame rule.

#include "ArtworkGeometry.h"
#include "BaseLayout.h"
#include "EmbeddedResources.h"
#include "GainReductionMeterCurve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace vu = ArtworkGeometry::vu;

float luminance(juce::Colour c)
{
    return 0.299f * (float)c.getRed() + 0.587f * (float)c.getGreen() + 0.114f * (float)c.getBlue();
}

juce::Point<int> pointOnRay(juce::Point<float> pivot, float radius, float angle)
{
    return {(int)std::floor(pivot.x + radius * std::sin(angle)),
            (int)std::floor(pivot.y - radius * std::cos(angle))};
}

struct Mark
{
    double decibels;
    int frame; // the needle's frame for that reduction
};

// Frames from the curve's values: 0 dB gives 0.99942333, -1 dB 0.88513815, -3 dB
// 0.64529234, -6 dB 0.39585945, -10 dB 0.21587734, -20 dB 0.051985744, each times 96
// and truncated.
const Mark labelledMarks[] = {{0.0, 95},  {-1.0, 84},  {-3.0, 61},
                              {-6.0, 38}, {-10.0, 20}, {-20.0, 4}};

TEST(VuScale, NeedleFrameForEachMarkFollowsTheMeterCurve)
{
    for (const auto& mark : labelledMarks)
    {
        SCOPED_TRACE(mark.decibels);
        const auto level = gainReductionMeterCurve(std::pow(10.0, mark.decibels / 20.0));
        EXPECT_EQ(vu::frameForLevel(level), mark.frame);
    }
}

TEST(VuScale, EachMarkIsPrintedWhereTheNeedlePoints)
{
    const auto background = decode(expectedResource("BG3_png"));
    const auto& box = BaseLayout::gainReductionMeter;
    const juce::Point<float> pivot{(float)box.x + vu::pivotX, (float)box.y + vu::pivotY};

    // Sample the outer part of each tick, clear of the arc and the shorter ticks.
    const auto inner = vu::minorTickOuterRadius + 1.0f;
    const auto outer = vu::majorTickOuterRadius - 1.0f;

    for (const auto& mark : labelledMarks)
    {
        SCOPED_TRACE(mark.decibels);
        const auto angle = vu::angleForFrame(mark.frame);

        for (auto r = inner; r <= outer; r += 1.0f)
        {
            // Dark ink on the needle's line; three degrees to either side, bare face.
            const auto on = pointOnRay(pivot, r, angle);
            const auto ink = luminance(background.getPixelAt(on.x, on.y));

            for (const auto side : {-1.0f, 1.0f})
            {
                const auto off =
                    pointOnRay(pivot, r, angle + side * ArtworkGeometry::degrees(3.0f));
                const auto face = luminance(background.getPixelAt(off.x, off.y));
                EXPECT_GT(face, 150.0f) << "radius " << r;
                EXPECT_LT(ink, face - 60.0f) << "radius " << r;
            }
        }
    }
}

// The direction of the needle in a frame: the mean angle, about the pivot, of its
// solid pixels (the faint shadow is left out).
float needleAngle(const juce::Image& strip, int frame, int& clearPixels)
{
    const juce::Image::BitmapData pixels(strip, juce::Image::BitmapData::readOnly);
    double sum = 0.0, weight = 0.0;
    clearPixels = 0;

    for (int y = 0; y < vu::frameHeight; ++y)
    {
        for (int x = 0; x < vu::frameWidth; ++x)
        {
            const auto alpha = pixels.getPixelColour(x, frame * vu::frameHeight + y).getAlpha();
            clearPixels += alpha == 0 ? 1 : 0;
            if (alpha > 150)
            {
                const auto angle =
                    std::atan2((float)x + 0.5f - vu::pivotX, vu::pivotY - ((float)y + 0.5f));
                sum += angle * alpha;
                weight += alpha;
            }
        }
    }

    return weight > 0.0 ? (float)(sum / weight) : std::nanf("");
}

TEST(VuScale, NeedleFrameForEachMarkPointsAlongTheMark)
{
    const auto strip = decode(expectedResource("vu_needle_png"));

    for (const auto& mark : labelledMarks)
    {
        SCOPED_TRACE(mark.decibels);
        int clear = 0;
        EXPECT_NEAR(needleAngle(strip, mark.frame, clear), vu::angleForFrame(mark.frame),
                    ArtworkGeometry::degrees(0.4f));
    }
}

TEST(VuScale, NeedleSweepsFromLeftToRightOnATransparentGround)
{
    const auto strip = decode(expectedResource("vu_needle_png"));
    auto previous = -ArtworkGeometry::pi;

    for (int k = 0; k < vu::numFrames; ++k)
    {
        SCOPED_TRACE(k);
        int clear = 0;
        const auto angle = needleAngle(strip, k, clear);
        EXPECT_GT(angle, previous);
        EXPECT_GT(clear, vu::frameWidth * vu::frameHeight * 9 / 10);
        previous = angle;

        if (k == 0)
        {
            EXPECT_LT(angle, ArtworkGeometry::degrees(-45.0f));
        }
    }

    EXPECT_GT(previous, ArtworkGeometry::degrees(45.0f));
}
} // namespace
