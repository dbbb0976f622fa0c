/*
 * Paints parts of the preset menu look into images and checks their pixels. The popup background
 * must be one flat dark grey, and a separator a faint one-pixel line in the text colour. A
 * highlight must fill an active item's inner area with square corners, and inactive text must be
 * drawn at half alpha. The tick and the submenu arrow must sit in their own areas, and a combo box
 * must show only its text and arrow. item() wraps drawPopupMenuItem with the whole image as the
 * item area and with no shortcut, icon or text colour.
 */
#include "EditorTestSupport.h"
#include "PresetLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// The colour the background must have, compared exactly at the corner pixel.
const juce::Colour menuBackground(0xff3e4042);

class MenuLook : public testing::Test
{
protected:
    // The empty shortcut text and the null icon and text colour leave the drawing to the look's
    // own colours.
    juce::Image item(int width, int height, bool isSeparator, bool isActive, bool isHighlighted,
                     bool isTicked, bool hasSubMenu, const juce::String& text)
    {
        return editortest::paintInto(width, height,
                                     [&](juce::Graphics& g)
                                     {
                                         look.drawPopupMenuItem(g, {0, 0, width, height},
                                                                isSeparator, isActive,
                                                                isHighlighted, isTicked, hasSubMenu,
                                                                text, {}, nullptr, nullptr);
                                     });
    }

    quorindale::PresetLookAndFeel look;
};

juce::Image solid(int width, int height, juce::Colour colour)
{
    return editortest::paintInto(width, height, [&](juce::Graphics& g) { g.fillAll(colour); });
}

// A sum of 0 means every pixel in the row is fully transparent.
int rowAlphaSum(const juce::Image& image, int y)
{
    int sum = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        sum += image.getPixelAt(x, y).getAlpha();
    return sum;
}
} // namespace

TEST_F(MenuLook, BackgroundIsPlainDarkGreyToTheCorners)
{
    const auto image = editortest::paintInto(
        120, 80, [&](juce::Graphics& g) { look.drawPopupMenuBackground(g, 120, 80); });

    // Every pixel, corners included, is the background. The framework's path
    // filling may leave the last column a hair short of opaque, while a rounded
    // corner of even half a pixel would take a tenth of the corner pixel away.
    EXPECT_LE(editortest::maxChannelDifference(image, 0, 0, solid(120, 80, menuBackground), 0, 0,
                                               120, 80),
              3);
    // The corner pixel is held to an exact match, stricter than the 3 allowed above, because a
    // rounded corner would show first there.
    EXPECT_EQ(image.getPixelAt(0, 0).getARGB(), menuBackground.getARGB());
}

TEST_F(MenuLook, SeparatorIsAOnePixelLineInsetFivePixels)
{
    // roundToInt takes the half of a 10-pixel area to the even neighbour: 4, as for 9.
    for (const int height : {9, 10})
    {
        // Separators are 60 pixels wide here, so the checks below expect the line from x 5 to 54
        // and nothing at x 4 or x 55.
        const auto image = item(60, height, true, true, false, false, false, {});
        for (int y = 0; y < height; ++y)
        {
            if (y == 4)
                continue;
            EXPECT_EQ(rowAlphaSum(image, y), 0) << "height " << height << ", row " << y;
        }

        const auto text = look.findColour(juce::PopupMenu::textColourId);
        EXPECT_EQ(image.getPixelAt(4, 4).getAlpha(), 0);
        EXPECT_EQ(image.getPixelAt(55, 4).getAlpha(), 0);
        for (const int x : {5, 30, 54})
        {
            const auto pixel = image.getPixelAt(x, 4);
            // 0.3 × 255 = 76.5, so the alpha must fall between 75 and 78.
            EXPECT_NEAR(pixel.getAlpha(), 0.3 * 255.0, 1.5) << "height " << height;
            EXPECT_NEAR(pixel.getRed(), text.getRed(), 2);
            EXPECT_NEAR(pixel.getGreen(), text.getGreen(), 2);
            EXPECT_NEAR(pixel.getBlue(), text.getBlue(), 2);
        }
    }
}

TEST_F(MenuLook, HighlightFillsTheItemWithSquareCornersOnlyWhenActive)
{
    const auto highlight = look.findColour(juce::PopupMenu::highlightedBackgroundColourId);

    // The highlight must cover the inner corners (1, 1) to (98, 22) exactly, while the outer
    // corner pixels stay clear.
    const auto active = item(100, 24, false, true, true, false, false, "2x");
    for (const auto& p : {juce::Point<int>{1, 1}, juce::Point<int>{98, 1}, juce::Point<int>{1, 22},
                          juce::Point<int>{98, 22}})
        EXPECT_EQ(active.getPixelAt(p.x, p.y).getARGB(), highlight.getARGB()) << p.x << ", " << p.y;
    EXPECT_EQ(active.getPixelAt(0, 0).getAlpha(), 0);
    EXPECT_EQ(active.getPixelAt(99, 23).getAlpha(), 0);

    // The same highlight flag on an inactive item must leave the item unfilled.
    const auto inactive =
        item(100, 24, false, false, true, false, false, "No Presets In Directory");
    EXPECT_EQ(inactive.getPixelAt(1, 1).getAlpha(), 0);
    EXPECT_EQ(inactive.getPixelAt(98, 22).getAlpha(), 0);
}

TEST_F(MenuLook, InactiveTextIsDrawnAtHalfAlpha)
{
    // The brightest alpha anywhere in the image, taken as the text's alpha since nothing else is
    // drawn.
    auto maxAlpha = [](const juce::Image& image)
    {
        int m = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                m = std::max(m, int(image.getPixelAt(x, y).getAlpha()));
        return m;
    };

    const auto active = item(200, 24, false, true, false, false, false, "No Presets In Directory");
    const auto inactive =
        item(200, 24, false, false, false, false, false, "No Presets In Directory");
    EXPECT_NEAR(maxAlpha(inactive), maxAlpha(active) / 2.0, 2.0);
}

TEST_F(MenuLook, TickAndSubMenuArrowAreDrawnInTheirPlaces)
{
    // Areas where only the tick (left icon area) or the arrow (right end) can be.
    const juce::Rectangle<int> iconArea{6, 2, 12, 20};
    const juce::Rectangle<int> arrowArea{180, 2, 19, 20};

    // With no text, tick or submenu, the item must draw nothing at all.
    const auto plain = item(200, 24, false, true, false, false, false, {});
    EXPECT_TRUE(editortest::isTransparent(plain, {0, 0, 200, 24}));

    const auto ticked = item(200, 24, false, true, false, true, false, {});
    EXPECT_FALSE(editortest::isTransparent(ticked, iconArea));
    EXPECT_TRUE(editortest::isTransparent(ticked, arrowArea));

    const auto folder = item(200, 24, false, true, false, false, true, {});
    EXPECT_TRUE(editortest::isTransparent(folder, iconArea));
    EXPECT_FALSE(editortest::isTransparent(folder, arrowArea));
}

TEST_F(MenuLook, ComboBoxShowsNoFillAndNoOutline)
{
    juce::ComboBox box;
    box.setLookAndFeel(&look);
    box.setSize(75, 21);
    box.addItemList({"1x", "2x", "4x", "8x"}, 1);
    box.setSelectedId(1, juce::dontSendNotification);

    const auto image = editortest::render(box);
    // The box drops its pointer to the fixture's look right after rendering, before any check can
    // end the test.
    box.setLookAndFeel(nullptr);

    // The border and the empty middle stay transparent; the text and arrow show.
    EXPECT_TRUE(editortest::isTransparent(image, {0, 0, 75, 2}));
    EXPECT_TRUE(editortest::isTransparent(image, {0, 19, 75, 2}));
    EXPECT_TRUE(editortest::isTransparent(image, {0, 0, 2, 21}));
    EXPECT_TRUE(editortest::isTransparent(image, {73, 0, 2, 21}));
    // The gap between the text on the left (x 2 to 25) and the arrow on the right (x 44 to 68)
    // must stay empty, showing the box has no fill.
    EXPECT_TRUE(editortest::isTransparent(image, {26, 2, 18, 17}));
    EXPECT_FALSE(editortest::isTransparent(image, {2, 2, 24, 17}));
    EXPECT_FALSE(editortest::isTransparent(image, {44, 2, 25, 17}));
}
