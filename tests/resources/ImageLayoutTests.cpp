// What the drawing code relies on in the images: their encoding, their sizes and
// the layout of their frames and halves.

#include "ArtworkGeometry.h"
#include "BaseLayout.h"
#include "EmbeddedResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// PNG stores its integers most significant byte first, so the bytes 00 00 00 0D give 13.
std::uint32_t bigEndian32(const juce::uint8* p)
{
    return (std::uint32_t)p[0] << 24 | (std::uint32_t)p[1] << 16 | (std::uint32_t)p[2] << 8 |
           (std::uint32_t)p[3];
}

// Frames are stacked top to bottom with equal heights, and the integer division assumes the height
// divides evenly. knob_small.png's 2794 rows over 127 frames give 22-row frames, so frame 3 starts
// at y 66.
juce::Rectangle<int> frameArea(const juce::Image& strip, int frames, int k)
{
    const auto height = strip.getHeight() / frames;
    return {0, k * height, strip.getWidth(), height};
}

// Each image is checked as raw PNG bytes and then decoded, so both the header and what the decoder
// reports must match the table.
TEST(ResourceImages, EachPngHasItsSizeAndColourTypeAndEndsWithItsEndChunk)
{
    static const juce::uint8 signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static const juce::uint8 endChunk[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};

    for (const auto& resource : expectedResources())
    {
        if (!resource.isImage)
            continue;

        SCOPED_TRACE(resource.name);
        const auto* bytes = reinterpret_cast<const juce::uint8*>(resource.data);
        // Eight signature bytes plus the 25-byte header chunk make 33, and the end chunk adds 12.
        // Any shorter data would let the reads below run past the end.
        ASSERT_GT(resource.size, 33 + 12);
        EXPECT_EQ(0, std::memcmp(bytes, signature, sizeof(signature)));

        // The header chunk comes first: 13 bytes of IHDR.
        EXPECT_EQ(bigEndian32(bytes + 8), 13u);
        EXPECT_EQ(0, std::memcmp(bytes + 12, "IHDR", 4));
        // Width and height sit at bytes 16 and 20, after the chunk's length and type. Byte 24 is
        // the bit depth, 25 the colour type and 28 the interlace method, where 0 means none.
        EXPECT_EQ(bigEndian32(bytes + 16), (std::uint32_t)resource.width);
        EXPECT_EQ(bigEndian32(bytes + 20), (std::uint32_t)resource.height);
        EXPECT_EQ(bytes[24], 8) << "bit depth";
        EXPECT_EQ(bytes[25], resource.hasAlpha ? 6 : 2) << "colour type";
        EXPECT_EQ(bytes[28], 0) << "interlace";

        // The last 12 bytes must be the whole end chunk, so nothing may follow it.
        EXPECT_EQ(0, std::memcmp(bytes + resource.size - 12, endChunk, sizeof(endChunk)));

        const auto image = decode(resource);
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), resource.width);
        EXPECT_EQ(image.getHeight(), resource.height);
        EXPECT_EQ(image.hasAlphaChannel(), resource.hasAlpha);
    }
}

// Each layout box must match the artwork exactly: as tall as one frame, and as wide as the whole
// image or half of it for a two-state switch. For knob_small.png, 2794 / 127 gives 22, so each
// small knob box must be 22 tall and 21 wide.
TEST(ResourceImages, EachControlBoxIsOneFrameOrOneHalfOfItsImage)
{
    struct Case
    {
        const char* resource;
        BaseLayout::BaseRect box;
        int frames;
        bool half;
    };

    using namespace BaseLayout;
    const Case cases[] = {
        {"knob_compress_png", knob6Slider, 127, false},
        {"knob_drive_png", knob5Slider, 127, false},
        {"knob_small_png", knob2Slider, 127, false},
        {"knob_small_png", knob3Slider, 127, false},
        {"knob_small_png", knob4Slider, 127, false},
        {"knob_small_png", knob7Slider, 127, false},
        {"knob_small_png", knob9Slider, 127, false},
        {"knob_small_png", knob10Slider, 127, false},
        {"vu_needle_png", gainReductionMeter, 96, false},
        {"meter_led_png", meterLeftBar, 141, false},
        {"meter_led_png", meterRightBar, 141, false},
        {"clip_led_png", meterLeftClipLed, 1, false},
        {"clip_led_png", meterRightClipLed, 1, false},
        {"switch_SC_png", moogButton, 1, true},
        {"switch_auto_png", driveButton, 1, true},
        {"switch_CL_png", compButton, 1, true},
        // A push button's box is as wide as its whole image and shows one half in
        // its left half.
        {"btn_save_png", saveButton, 1, false},
        {"btn_delete_png", deleteButton, 1, false},
        {"btn_left_png", previousPresetButton, 1, false},
        {"btn_right_png", nextPresetButton, 1, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.resource);
        const auto& resource = expectedResource(c.resource);
        EXPECT_EQ(resource.height % c.frames, 0);
        EXPECT_EQ(c.box.height, resource.height / c.frames);
        EXPECT_EQ(c.box.width, c.half ? resource.width / 2 : resource.width);
    }
}

// The meter strip holds 141 frames of 140 rows, 4 pixels wide. Frame k is fully opaque in its
// bottom k rows and fully transparent above them. Frame 0 is dark, frame 3 lights rows 137 to 139,
// and frame 140 lights every row.
TEST(ResourceImages, MeterFrameLightsExactlyItsBottomRows)
{
    const auto strip = decode(expectedResource("meter_led_png"));
    const juce::Image::BitmapData pixels(strip, juce::Image::BitmapData::readOnly);

    for (int k = 0; k < 141; ++k)
    {
        for (int row = 0; row < 140; ++row)
        {
            const auto lit = row >= 140 - k;
            for (int x = 0; x < 4; ++x)
            {
                const auto alpha = pixels.getPixelColour(x, k * 140 + row).getAlpha();
                // ASSERT ends the test at the first wrong pixel rather than reporting up to 78960
                // failures.
                ASSERT_EQ(alpha, lit ? 255 : 0) << "frame " << k << " row " << row << " x " << x;
            }
        }
    }
}

TEST(ResourceImages, MeterBarRunsFromGreyAtTheBottomToRedAtTheTop)
{
    const auto strip = decode(expectedResource("meter_led_png"));
    // Skipping 140 frames of 140 rows lands on the first row of frame 140, the fully lit one.
    const auto full = 140 * 140;

    // Only the two middle columns of the four-wide bar are sampled.
    for (const int x : {1, 2})
    {
        const auto bottom = strip.getPixelAt(x, full + 139);
        EXPECT_NEAR(bottom.getRed(), 79, 1);
        EXPECT_NEAR(bottom.getGreen(), 77, 1);
        EXPECT_NEAR(bottom.getBlue(), 77, 1);

        const auto top = strip.getPixelAt(x, full);
        EXPECT_NEAR(top.getRed(), 179, 1);
        EXPECT_NEAR(top.getGreen(), 69, 1);
        EXPECT_NEAR(top.getBlue(), 69, 1);
    }

    // A lower frame shows the same rows: the bar is cut, not squeezed.
    EXPECT_EQ(strip.getPixelAt(1, 10 * 140 + 139), strip.getPixelAt(1, full + 139));
}

TEST(ResourceImages, FilmStripFramesChangeFromEachFrameToTheNext)
{
    for (const auto* name : {"vu_needle_png", "knob_small_png", "knob_drive_png",
                             "knob_compress_png", "knob_02_128frms_68X8704_png"})
    {
        SCOPED_TRACE(name);
        const auto& resource = expectedResource(name);
        const auto strip = decode(resource);

        // Each frame is compared with the one before it, and previous is moved rather than copied
        // into the next round.
        auto previous = pixelsOf(strip, frameArea(strip, resource.frames, 0));
        const auto first = previous;
        for (int k = 1; k < resource.frames; ++k)
        {
            auto current = pixelsOf(strip, frameArea(strip, resource.frames, k));
            EXPECT_NE(current, previous) << "frame " << k;
            previous = std::move(current);
        }
        // A strip whose last frame matches its first fails here even when every step changes.
        EXPECT_NE(first, previous);
    }
}

// The pointer is the amber mark inside the knob's body; the direction of its centre
// of weight from the turning centre is the angle the frame shows.
float pointerAngle(const juce::Image& strip, const ArtworkGeometry::KnobStripGeometry& knob, int k)
{
    // Coordinates are taken relative to the frame's top, so the knob's centre is in frame
    // coordinates. Distances are measured from pixel centres, hence the half pixel below.
    const auto area = frameArea(strip, knob.numFrames, k);
    const juce::Image::BitmapData pixels(strip, juce::Image::BitmapData::readOnly);
    double sx = 0.0, sy = 0.0;

    for (int y = 0; y < area.getHeight(); ++y)
    {
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto dx = (float)x + 0.5f - knob.centreX;
            const auto dy = (float)y + 0.5f - knob.centreY;
            // Only pixels inside the body, half a pixel in from its edge, count; anything outside
            // it is ignored.
            if (std::hypot(dx, dy) > knob.bodyRadius - 0.5f)
                continue;

            const auto c = pixels.getPixelColour(x, area.getY() + y);
            // Warmth is how far red exceeds blue beyond 60. Grey and cool pixels come out zero or
            // below and are skipped, and warmer pixels pull the weighted sum harder.
            const auto warmth = (float)c.getRed() - (float)c.getBlue() - 60.0f;
            if (warmth > 0.0f)
            {
                sx += warmth * dx;
                sy += warmth * dy;
            }
        }
    }

    // Image y grows downward, so -sy points up. A pointer straight up gives 0, one right of centre
    // +90 degrees, and one left of centre -90.
    return std::atan2((float)sx, (float)-sy);
}

TEST(ResourceImages, KnobPointerTurnsEvenlyFromMinimumToMaximum)
{
    struct Case
    {
        const char* name;
        const ArtworkGeometry::KnobStripGeometry& knob;
        float toleranceDegrees;
    };

    const Case cases[] = {{"knob_compress_png", ArtworkGeometry::compressKnob, 2.0f},
                          {"knob_drive_png", ArtworkGeometry::driveKnob, 3.0f},
                          {"knob_small_png", ArtworkGeometry::smallKnob, 6.0f},
                          {"knob_02_128frms_68X8704_png", ArtworkGeometry::spareKnob, 3.0f}};

    for (const auto& c : cases)
    {
        const auto strip = decode(expectedResource(c.name));
        // The strip must agree with the geometry's frame height and count before any frame is
        // located with it.
        ASSERT_EQ(strip.getHeight(), c.knob.frameHeight * c.knob.numFrames);

        // Every seventh frame is checked, ending at 126. For the 128-frame spare knob that misses
        // the final frame, so the last frame is checked separately below. Frame 63 of 127 expects
        // -135 + 270 * 63 / 126, which is 0 degrees, straight up.
        for (int k = 0; k < c.knob.numFrames; k += 7)
        {
            SCOPED_TRACE(juce::String(c.name) + " frame " + juce::String(k));
            // Evenly over 270 degrees, from seven to five o'clock.
            const auto expected = -135.0f + 270.0f * (float)k / (float)(c.knob.numFrames - 1);
            EXPECT_NEAR(pointerAngle(strip, c.knob, k) * 180.0f / ArtworkGeometry::pi, expected,
                        c.toleranceDegrees);
        }

        SCOPED_TRACE(c.name);
        EXPECT_NEAR(pointerAngle(strip, c.knob, c.knob.numFrames - 1) * 180.0f /
                        ArtworkGeometry::pi,
                    135.0f, c.toleranceDegrees);
    }
}

// Each resource marked as having halves must have an even width, and its two halves must not be
// pixel-identical; switch_CL.png splits 216 into two halves of 108.
TEST(ResourceImages, ButtonAndSwitchHalvesDiffer)
{
    for (const auto& resource : expectedResources())
    {
        if (!resource.halves)
            continue;

        SCOPED_TRACE(resource.name);
        const auto image = decode(resource);
        const auto half = image.getWidth() / 2;
        ASSERT_EQ(image.getWidth(), half * 2);
        EXPECT_NE(pixelsOf(image, {0, 0, half, image.getHeight()}),
                  pixelsOf(image, {half, 0, half, image.getHeight()}));
    }
}

// The lettered background differs from the plain one only by its legends and
// numbers; none of them may lie where a control draws itself.
TEST(ResourceImages, LegendsStayClearOfTheControls)
{
    const auto plain = decode(expectedResource("BG2_png"));
    const auto lettered = decode(expectedResource("BG3_png"));

    using namespace BaseLayout;
    // A push button draws only the left half of its box, so only that half is compared.
    const auto pushButton = [](BaseRect r) { return BaseRect{r.x, r.y, r.width / 2, r.height}; };
    // Each box must be pixel-identical in both backgrounds. The next-preset box is widened to run
    // from its left edge to designWidth.
    const BaseRect boxes[] = {presetBox,
                              oversamplingBox,
                              pushButton(saveButton),
                              pushButton(deleteButton),
                              pushButton(previousPresetButton),
                              BaseRect{nextPresetButton.x, nextPresetButton.y,
                                       designWidth - nextPresetButton.x, nextPresetButton.height},
                              moogButton,
                              driveButton,
                              compButton,
                              inputMeter,
                              outputMeter};

    for (const auto& box : boxes)
    {
        SCOPED_TRACE(juce::String(box.x) + ", " + juce::String(box.y));
        const juce::Rectangle<int> area(box.x, box.y, box.width, box.height);
        EXPECT_EQ(pixelsOf(plain, area), pixelsOf(lettered, area));
    }

    // Knobs: their body and value ring.
    struct Knob
    {
        BaseRect box;
        const ArtworkGeometry::KnobStripGeometry& knob;
    };
    const Knob knobs[] = {
        {knob6Slider, ArtworkGeometry::compressKnob}, {knob5Slider, ArtworkGeometry::driveKnob},
        {knob2Slider, ArtworkGeometry::smallKnob},    {knob3Slider, ArtworkGeometry::smallKnob},
        {knob4Slider, ArtworkGeometry::smallKnob},    {knob7Slider, ArtworkGeometry::smallKnob},
        {knob9Slider, ArtworkGeometry::smallKnob},    {knob10Slider, ArtworkGeometry::smallKnob}};

    for (const auto& k : knobs)
    {
        SCOPED_TRACE(juce::String(k.box.x) + ", " + juce::String(k.box.y));
        // The guarded disc reaches whichever is further out, the body edge or the ring's outer
        // edge, plus half a pixel.
        const auto radius =
            std::max(k.knob.bodyRadius, k.knob.ringRadius + k.knob.ringThickness) + 0.5f;
        for (int y = k.box.y; y < k.box.getBottom(); ++y)
        {
            for (int x = k.box.x; x < k.box.getRight(); ++x)
            {
                // Geometry is in frame coordinates, so the box origin is taken off and the pixel
                // centre used.
                const auto dx = (float)(x - k.box.x) + 0.5f - k.knob.centreX;
                const auto dy = (float)(y - k.box.y) + 0.5f - k.knob.centreY;
                if (std::hypot(dx, dy) <= radius)
                {
                    ASSERT_EQ(plain.getPixelAt(x, y), lettered.getPixelAt(x, y)) << x << ", " << y;
                }
            }
        }
    }
}

// Every pixel of the 4 by 2 light must be bright red. Red must be above 150 and more than twice
// both green and blue: 200, 90, 90 passes and 200, 110, 60 fails.
TEST(ResourceImages, ClipLightIsRedAllOver)
{
    const auto light = decode(expectedResource("clip_led_png"));
    for (int y = 0; y < light.getHeight(); ++y)
    {
        for (int x = 0; x < light.getWidth(); ++x)
        {
            const auto c = light.getPixelAt(x, y);
            EXPECT_GT(c.getRed(), 150);
            EXPECT_GT(c.getRed(), 2 * c.getGreen());
            EXPECT_GT(c.getRed(), 2 * c.getBlue());
        }
    }
}
} // namespace
