#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorindale
{

// A knob drawn as one frame of a vertical film strip of 127 frames. The frame
// follows the slider's value linearly between its minimum and maximum (not the
// skewed drag position) and is drawn at its own pixel size at the top-left corner
// of the knob's area; the window's scale transform does any scaling.
class FilmStripKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr int lastFrame = 126;

    // The strip is decoded once, through the image cache, from an embedded image.
    FilmStripKnobLookAndFeel(const void* stripData, int stripSize, int frameWidth, int frameHeight);
    ~FilmStripKnobLookAndFeel() override;

    // Any value above the minimum shows at least frame 1, hence the ceiling. A range
    // without width or a value outside it cannot come from an attached slider; the
    // result is still kept on the strip.
    static int frameFor(double value, double minimum, double maximum) noexcept;

    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                          float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                          juce::Slider& slider) override;

private:
    juce::Image knobStrip;
    const int frameWidth;
    const int frameHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilmStripKnobLookAndFeel)
};

} // namespace quorindale
