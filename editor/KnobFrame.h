#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

// The rule shared by the three knob looks: a knob is one frame of a vertical film
// strip of 127 frames, chosen linearly from the slider's value between its minimum
// and maximum (not from the skewed drag position), drawn at its own pixel size at
// the top-left corner of the knob's area.
namespace KnobFrame
{
constexpr int lastFrame = 126;

// Any value above the minimum shows at least frame 1, hence the ceiling. A range
// without width or a value outside it cannot come from an attached slider; the
// result is still kept on the strip.
inline int frameFor(double value, double minimum, double maximum) noexcept
{
    const double proportion = (value - minimum) / (maximum - minimum);
    const double frame = std::ceil(proportion * static_cast<double>(lastFrame));

    if (!(frame > 0.0))
        return 0;
    if (frame >= static_cast<double>(lastFrame))
        return lastFrame;
    return static_cast<int>(frame);
}

inline void draw(juce::Graphics& g, const juce::Image& strip, int frameWidth, int frameHeight,
                 int x, int y, const juce::Slider& slider)
{
    if (!strip.isValid())
        return;

    const int frame = frameFor(slider.getValue(), slider.getMinimum(), slider.getMaximum());
    g.drawImage(strip, x, y, frameWidth, frameHeight, 0, frame * frameHeight, frameWidth,
                frameHeight, false);
}
} // namespace KnobFrame
