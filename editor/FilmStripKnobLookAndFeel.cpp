/*
 * Picks a knob's frame from the slider's value and copies it, unscaled, from the strip's rows into
 * the knob's area. The strip is decoded once in the constructor, and nothing is drawn if decoding
 * failed.
 */
#include "FilmStripKnobLookAndFeel.h"

#include <cmath>

namespace quorindale
{

FilmStripKnobLookAndFeel::FilmStripKnobLookAndFeel(const void* stripData, int stripSize,
                                                   int frameWidthToUse, int frameHeightToUse)
    : knobStrip(juce::ImageCache::getFromMemory(stripData, stripSize)), frameWidth(frameWidthToUse),
      frameHeight(frameHeightToUse)
{
}

FilmStripKnobLookAndFeel::~FilmStripKnobLookAndFeel() = default;

int FilmStripKnobLookAndFeel::frameFor(double value, double minimum, double maximum) noexcept
{
    const double proportion = (value - minimum) / (maximum - minimum);
    const double frame = std::ceil(proportion * static_cast<double>(lastFrame));

    // NaN from a zero-width range fails this test and shows frame 0. With a range of 0 to 10, a
    // value of 0.05 gives ceil(0.005 * 126) = ceil(0.63) = frame 1.
    if (!(frame > 0.0))
        return 0;
    if (frame >= static_cast<double>(lastFrame))
        return lastFrame;
    return static_cast<int>(frame);
}

void FilmStripKnobLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int, int, float,
                                                float, float, juce::Slider& slider)
{
    if (!knobStrip.isValid())
        return;

    const int frame = frameFor(slider.getValue(), slider.getMinimum(), slider.getMaximum());
    g.drawImage(knobStrip, x, y, frameWidth, frameHeight, 0, frame * frameHeight, frameWidth,
                frameHeight, false);
}

} // namespace quorindale
