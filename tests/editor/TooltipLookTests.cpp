/*
 * Tests of the look-and-feel's tooltip: its size, where it sits relative to the mouse, and how it
 * paints. Sizes are probed at exact pixel widths found by searching strings of two characters of
 * different widths, so the boundary between one line and wrapping is tested without relying on
 * particular font metrics.
 */
#include "CustomLookAndFeelTT.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// A text of exactly the given width in the tip's 16-pixel measuring font, made
// of two characters of different widths.
std::optional<juce::String> textOfWidth(int width)
{
    const juce::Font font(16.0f);
    // Tries each count of W with every count of dots and returns the first exact match; the tests
    // assert that one was found.
    for (int wide = 0; wide < 60; ++wide)
        for (int narrow = 0; narrow < 120; ++narrow)
        {
            const auto text =
                juce::String::repeatedString("W", wide) + juce::String::repeatedString(".", narrow);
            if (font.getStringWidth(text) == width)
                return text;
        }
    return std::nullopt;
}

class TooltipLook : public testing::Test
{
protected:
    juce::Rectangle<int> boundsFor(const juce::String& tip, juce::Point<int> mouse = {400, 300},
                                   juce::Rectangle<int> parent = {0, 0, 1280, 1024})
    {
        return look.getTooltipBounds(tip, mouse, parent);
    }

    quorindale::CustomLookAndFeelTT look;
};
} // namespace

TEST_F(TooltipLook, ShortTipIsOneLineTwentyPixelsWiderThanItsText)
{
    const auto text = textOfWidth(254);
    ASSERT_TRUE(text.has_value());
    // The mouse at (400, 300) puts the tip at (350, 350); the width is 254 + 20 = 274 and one line
    // is 36 high.
    EXPECT_EQ(boundsFor(*text), juce::Rectangle<int>(350, 350, 274, 36));

    EXPECT_EQ(boundsFor("Hi").getHeight(), 36);
    EXPECT_EQ(boundsFor("Hi").getWidth(), juce::Font(16.0f).getStringWidth("Hi") + 20);
}

TEST_F(TooltipLook, LongTipIsWrappedIntoAFixedWidthAndAtMostTwoHundredHigh)
{
    const auto atLimit = textOfWidth(255);
    ASSERT_TRUE(atLimit.has_value());
    // At 255 the text is one pixel past the widest that stays on one line, so it wraps to the
    // fixed width 275.
    const auto wrapped = boundsFor(*atLimit);
    EXPECT_EQ(wrapped.getWidth(), 275);
    EXPECT_GE(wrapped.getHeight(), 36);

    // Two lines of a 16-pixel font, plus the margin.
    const auto twoLines = boundsFor("Sidechain gain sets how strongly the detector hears the "
                                    "filtered feed");
    EXPECT_EQ(twoLines.getWidth(), 275);
    EXPECT_GE(twoLines.getHeight(), 20 + 2 * 16);
    EXPECT_LE(twoLines.getHeight(), 20 + 2 * 20);

    const auto huge = boundsFor(juce::String::repeatedString("a long tooltip text ", 100));
    EXPECT_EQ(huge.getWidth(), 275);
    // A hundred repeats need far more than 200 pixels, so the height is clamped.
    EXPECT_EQ(huge.getHeight(), 200);
}

TEST_F(TooltipLook, TipSitsFiftyLeftAndFiftyBelowTheMouseEvenAtTheScreenEdge)
{
    const juce::Rectangle<int> screen{0, 0, 1280, 1024};
    for (const auto& mouse :
         {juce::Point<int>{400, 300}, juce::Point<int>{1279, 1023}, juce::Point<int>{10, 5}})
    {
        const auto r = boundsFor("Threshold", mouse, screen);
        // At (1279, 1023) the tip starts at (1229, 1073), below the screen, so no clamping to the
        // screen happens.
        EXPECT_EQ(r.getPosition(), mouse.translated(-50, 50));
    }
}

TEST_F(TooltipLook, TipIsWhiteTextInATranslucentBlackBoxWithAFaintOutline)
{
    const int width = 120, height = 36;
    const auto image = editortest::paintInto(
        width, height, [&](juce::Graphics& g) { look.drawTooltip(g, "Output", width, height); });

    const auto corner = image.getPixelAt(0, 0);
    // 0.9 of 255 is 229.5; the tolerance covers rounding.
    EXPECT_NEAR(corner.getAlpha(), 0.9 * 255.0, 1.5);
    EXPECT_EQ(corner.getRed(), 0);

    // The outline lies on the edges, lighter than the fill but far from white.
    const auto edge = image.getPixelAt(60, 0);
    EXPECT_GT(edge.getRed(), 20);
    EXPECT_LT(edge.getRed(), 120);
    EXPECT_EQ(image.getPixelAt(60, 0).getRed(), image.getPixelAt(60, height - 1).getRed());

    // Text starts near the left and is white.
    int brightest = 0;
    // The scan stays clear of the outline rows and columns at the edges.
    for (int y = 2; y < height - 2; ++y)
        for (int x = 5; x < 40; ++x)
            brightest = std::max(brightest, int(image.getPixelAt(x, y).getRed()));
    EXPECT_GT(brightest, 200);
}
