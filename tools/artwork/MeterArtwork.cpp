/*
 * Builds three meter images by writing pixels or filling paths straight into software images: the
 * level bar strip, the clip light and the VU needle strip. The bar strip stacks its frames
 * vertically, each barHeight rows tall, and frame k lights its bottom k rows with colours from
 * barColour. The needle strip stacks numFrames frames of frameHeight rows. Each frame holds a
 * blade at the angle angleForFrame gives for that index, so a frame index stands for a needle
 * position.
 */
#include "MeterArtwork.h"

#include "ArtworkGeometry.h"
#include "PaintHelpers.h"
#include "Palette.h"

namespace
{
constexpr int barWidth = 4;
constexpr int barHeight = 140;
// One frame for each lit-row count from 0 to barHeight, so frame 0 is empty and frame 140 fills
// the whole bar.
constexpr int barFrames = 141;

// Every third row is a little darker, so the bar reads as a column of LED segments;
// the outer columns are darker too, for a rounded lens.
juce::Colour barColour(int rowFromBottom, int column)
{
    // t runs from 0 at the bottom row to 1 at the top row; row 70 gives 70/139, about 0.50.
    const auto t = (float)rowFromBottom / (float)(barHeight - 1);
    auto colour = Palette::meterBottom.interpolatedWith(Palette::meterTop, t);

    // This darkens rows 2, 5, 8 and so on, counted from the bottom.
    if (rowFromBottom % 3 == 2)
        colour = colour.withMultipliedBrightness(0.72f);

    if (column == 0 || column == barWidth - 1)
        colour = colour.withMultipliedBrightness(0.84f);

    return colour;
}
} // namespace

juce::Image makeMeterStrip()
{
    // The strip is cleared to transparent, so any rows a frame leaves unlit stay see-through.
    juce::Image strip(juce::Image::ARGB, barWidth, barHeight * barFrames, true,
                      juce::SoftwareImageType());
    juce::Image::BitmapData pixels(strip, juce::Image::BitmapData::writeOnly);

    for (int frame = 0; frame < barFrames; ++frame)
        for (int row = 0; row < frame; ++row)
            for (int column = 0; column < barWidth; ++column)
                pixels.setPixelColour(column, frame * barHeight + barHeight - 1 - row,
                                      barColour(row, column));

    return strip;
}

juce::Image makeClipLight()
{
    // The image is RGB with no alpha channel, so the light is opaque everywhere.
    juce::Image light(juce::Image::RGB, 4, 2, false, juce::SoftwareImageType());
    // A literal pixel table, indexed by row y and column x.
    const juce::Colour rows[2][4] = {{juce::Colour(0xffd8362c), juce::Colour(0xffff6a55),
                                      juce::Colour(0xffff6a55), juce::Colour(0xffd8362c)},
                                     {juce::Colour(0xffb0221b), juce::Colour(0xffe8392d),
                                      juce::Colour(0xffe8392d), juce::Colour(0xffb0221b)}};

    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            light.setPixelAt(x, y, rows[y][x]);

    return light;
}

juce::Image makeNeedleStrip()
{
    using namespace ArtworkGeometry::vu;

    juce::Image strip(juce::Image::ARGB, frameWidth, frameHeight * numFrames, true,
                      juce::SoftwareImageType());
    juce::Graphics g(strip);
    const juce::Point<float> pivot{pivotX, pivotY};

    for (int k = 0; k < numFrames; ++k)
    {
        // The save state undoes this frame's clip and origin before the next frame. The clip keeps
        // the offset shadow from spilling into a neighbouring frame.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(0, k * frameHeight, frameWidth, frameHeight);
        // The clip is set in strip coordinates first; after this call the frame is drawn as if its
        // top-left were (0, 0).
        g.setOrigin(0, k * frameHeight);

        const auto angle = angleForFrame(k);

        // A tapered blade from behind the hood to the tip.
        auto blade = [&](float baseWidth, float tipWidth)
        {
            const auto tip = PaintHelpers::polar(pivot, needleLength, angle);
            const auto base = PaintHelpers::polar(pivot, 12.0f, angle);
            // across is perpendicular to the direction polar uses, (sin, -cos), so the widths
            // spread sideways across the blade.
            const juce::Point<float> across{std::cos(angle), std::sin(angle)};
            juce::Path p;
            p.startNewSubPath(base + across * (baseWidth * 0.5f));
            p.lineTo(tip + across * (tipWidth * 0.5f));
            p.lineTo(tip - across * (tipWidth * 0.5f));
            p.lineTo(base - across * (baseWidth * 0.5f));
            p.closeSubPath();
            return p;
        };

        // Its shadow falls on the face below and to the right.
        const auto shadow = blade(2.6f, 1.4f);
        g.setColour(juce::Colours::black.withAlpha(0.10f));
        g.fillPath(shadow, juce::AffineTransform::translation(2.2f, 3.2f));
        g.setColour(juce::Colours::black.withAlpha(0.12f));
        g.fillPath(shadow, juce::AffineTransform::translation(1.5f, 2.2f));

        g.setColour(Palette::needle);
        g.fillPath(blade(1.9f, 1.05f));
    }

    return strip;
}
