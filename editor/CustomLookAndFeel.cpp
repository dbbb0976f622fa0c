/*
 * Loads the small knob's strip from embedded data through the image cache and passes each
 * rotary-slider draw, with its 21 x 22 frame size, to KnobFrame::draw.
 */
#include "CustomLookAndFeel.h"

#include "KnobFrame.h"

#include <BinaryData.h>

namespace quorindale
{

namespace
{
constexpr int frameWidth = 21;
constexpr int frameHeight = 22;
} // namespace

CustomLookAndFeel::CustomLookAndFeel()
    : knobStrip(juce::ImageCache::getFromMemory(BinaryData::knob_small_png,
                                                BinaryData::knob_small_pngSize))
{
}

CustomLookAndFeel::~CustomLookAndFeel() = default;

void CustomLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int, int, float, float,
                                         float, juce::Slider& slider)
{
    // The area's width and height and the angles go unused; only the top-left corner is passed on.
    KnobFrame::draw(g, knobStrip, frameWidth, frameHeight, x, y, slider);
}

} // namespace quorindale
