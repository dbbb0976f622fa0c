#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorindale
{

// Draws the low-cut knob (52 x 53) as a frame of its film strip.
class CustomLookAndFeel2 : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel2();
    ~CustomLookAndFeel2() override;

    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                          float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                          juce::Slider& slider) override;

private:
    juce::Image knobStrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomLookAndFeel2)
};

} // namespace quorindale
