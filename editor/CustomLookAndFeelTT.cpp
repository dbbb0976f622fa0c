/*
 * Sizes and paints the window's tooltips. getTooltipBounds measures the text in a 16-point font,
 * switches long text to a wrapped layout with a capped height, and anchors the box to the mouse.
 * drawTooltip then fills that box and writes the text, one line at most, in an 18-point font.
 */
#include "CustomLookAndFeelTT.h"

namespace quorindale
{

namespace
{
constexpr float measureFontHeight = 16.0f;
constexpr float drawFontHeight = 18.0f;
constexpr int singleLineLimit = 255;
constexpr int wrappedWidth = 275;
constexpr int maximumHeight = 200;
constexpr int padding = 20;
// The box's left edge sits this far left of the mouse, and its top sits this far below it.
constexpr int offsetFromMouse = 50;
} // namespace

CustomLookAndFeelTT::CustomLookAndFeelTT() = default;

CustomLookAndFeelTT::~CustomLookAndFeelTT() = default;

// The tip is measured as wrapped lines of a smaller font than it is drawn with,
// and it is never kept inside the parent area.
juce::Rectangle<int> CustomLookAndFeelTT::getTooltipBounds(const juce::String& tipText,
                                                           juce::Point<int> screenPos,
                                                           juce::Rectangle<int>)
{
    const juce::Font font(measureFontHeight);
    const int textWidth = font.getStringWidth(tipText);

    // A tip 100 pixels wide gives a box 120 pixels wide and one font height plus 20 tall.
    int width = textWidth + padding;
    int height = static_cast<int>(font.getHeight() + static_cast<float>(padding));

    if (textWidth >= singleLineLimit)
    {
        juce::AttributedString layoutText;
        layoutText.setJustification(juce::Justification::centredLeft);
        layoutText.append(tipText, font, juce::Colours::white);

        juce::TextLayout layout;
        layout.createLayout(layoutText, static_cast<float>(singleLineLimit));

        const int layoutHeight = static_cast<int>(layout.getHeight());
        width = wrappedWidth;
        // The height is the wrapped layout's plus padding, up to 200: a layout 150 tall gives 170,
        // and one 180 or taller gives 200.
        height = layoutHeight < maximumHeight - padding ? layoutHeight + padding : maximumHeight;
    }

    return {screenPos.x - offsetFromMouse, screenPos.y + offsetFromMouse, width, height};
}

void CustomLookAndFeelTT::drawTooltip(juce::Graphics& g, const juce::String& text, int width,
                                      int height)
{
    const juce::Font font(drawFontHeight);

    g.fillAll(juce::Colours::black.withAlpha(0.9f));

    g.setColour(juce::Colours::white.withAlpha(0.3f));
    g.drawRoundedRectangle(juce::Rectangle<int>(0, 0, width, height).toFloat(), 5.0f, 1.0f);

    g.setColour(juce::Colours::white);
    g.setFont(font);
    g.drawFittedText(text, juce::Rectangle<int>(5, 2, width - 10, height - 4),
                     juce::Justification::centredLeft, 1, 0.0f);
}

} // namespace quorindale
