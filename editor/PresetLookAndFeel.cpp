/*
 * Styles the preset menu. The combo box gets no outline or fill, and popup menus get a dark grey
 * background. Menu items keep the framework's layout, but their separator and highlight are
 * rounded with the same corner size as the menu background. cornerSize is set to zero in the
 * constructor and not changed in this file, so as it stands all three shapes are drawn square.
 */
#include "PresetLookAndFeel.h"

namespace quorindale
{

// Both box colours have zero alpha, so whatever lies behind the box shows through its text.
PresetLookAndFeel::PresetLookAndFeel() : cornerSize(0.0f)
{
    setColour(juce::ComboBox::outlineColourId, juce::Colour(0x00000000));
    setColour(juce::ComboBox::backgroundColourId, juce::Colour(0x00000000));
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0xff3e4042));
}

PresetLookAndFeel::~PresetLookAndFeel() = default;

void PresetLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.setColour(findColour(juce::PopupMenu::backgroundColourId));
    g.fillRoundedRectangle(juce::Rectangle<int>(0, 0, width, height).toFloat(), cornerSize);
}

// The framework's own item drawing, except that the separator line and the
// highlight share the menu's corner size.
void PresetLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                          bool isSeparator, bool isActive, bool isHighlighted,
                                          bool isTicked, bool hasSubMenu, const juce::String& text,
                                          const juce::String& shortcutKeyText,
                                          const juce::Drawable* icon,
                                          const juce::Colour* textColour)
{
    if (isSeparator)
    {
        auto r = area.reduced(5, 0);
        // This moves the one-pixel line to the middle: for a 9-pixel row, 4 pixels are removed, so
        // the line sits on row 4 of 0 to 8.
        r.removeFromTop(juce::roundToInt(static_cast<float>(r.getHeight()) * 0.5f - 0.5f));

        g.setColour(findColour(juce::PopupMenu::textColourId).withAlpha(0.3f));
        g.fillRoundedRectangle(r.removeFromTop(1).toFloat(), cornerSize);
        return;
    }

    const auto colour =
        textColour != nullptr ? *textColour : findColour(juce::PopupMenu::textColourId);

    auto r = area.reduced(1);

    // A disabled item never shows the highlight; it is drawn at half alpha instead.
    if (isHighlighted && isActive)
    {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle(r.toFloat(), cornerSize);
        g.setColour(findColour(juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour(colour.withMultipliedAlpha(isActive ? 1.0f : 0.5f));
    }

    // Side padding is at most 5 pixels, or a twentieth of a narrower row: a row 60 wide gets 3.
    r.reduce(juce::jmin(5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // The text is capped at the row height divided by 1.3 to keep a margin: a 26-pixel row allows
    // at most 20.
    const auto maxFontHeight = static_cast<float>(r.getHeight()) / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight(maxFontHeight);

    g.setFont(font);

    // The icon column is taken even when nothing is drawn in it, so the texts of all items line
    // up.
    const auto iconArea = r.removeFromLeft(juce::roundToInt(maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin(
            g, iconArea,
            juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        // The extra gap follows an icon only, not a tick.
        r.removeFromLeft(juce::roundToInt(maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape(1.0f);
        // The tick is narrowed by a fifth of the column's width on each side and then scaled to
        // fit, keeping its proportions.
        g.fillPath(tick, tick.getTransformToScaleToFit(iconArea.reduced(iconArea.getWidth() / 5, 0),
                                                       true));
    }

    if (hasSubMenu)
    {
        // The arrow is sized from the popup font's ascent, not from the capped font.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = static_cast<float>(r.removeFromRight(static_cast<int>(arrowH)).getX());
        const auto halfH = static_cast<float>(r.getCentreY());

        juce::Path arrow;
        arrow.startNewSubPath(x, halfH - arrowH * 0.5f);
        arrow.lineTo(x + arrowH * 0.6f, halfH);
        arrow.lineTo(x, halfH + arrowH * 0.5f);

        g.strokePath(arrow, juce::PathStrokeType(2.0f));
    }

    r.removeFromRight(3);
    g.drawFittedText(text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight(shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale(0.95f);
        g.setFont(shortcutFont);

        // The shortcut text is right-aligned in the same area as the item text, in a font three
        // quarters of its height.
        g.drawText(shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

} // namespace quorindale
