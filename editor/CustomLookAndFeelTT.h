#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorindale
{

// The look of the window's tooltips: white text in a translucent black box with a
// faint rounded outline, placed below and to the left of the mouse.
class CustomLookAndFeelTT : public juce::LookAndFeel_V2
{
public:
    CustomLookAndFeelTT();
    ~CustomLookAndFeelTT() override;

    juce::Rectangle<int> getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;

    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomLookAndFeelTT)
};

} // namespace quorindale
