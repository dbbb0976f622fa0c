/*
 * Loads the compress knob's strip from embedded data through the image cache and passes each
 * rotary-slider draw, with its 110 x 116 frame size, to KnobFrame::draw.
 */
#include "CustomLookAndFeel3.h"

#include "KnobFrame.h"

#include <BinaryData.h>

namespace quorindale
{

namespace
{
constexpr int frameWidth = 110;
constexpr int frameHeight = 116;
} // namespace

CustomLookAndFeel3::CustomLookAndFeel3()
    : knobStrip(juce::ImageCache::getFromMemory(BinaryData::knob_compress_png,
                                                BinaryData::knob_compress_pngSize))
{
}

CustomLookAndFeel3::~CustomLookAndFeel3() = default;

void CustomLookAndFeel3::drawRotarySlider(juce::Graphics& g, int x, int y, int, int, float, float,
                                          float, juce::Slider& slider)
{
    // The area's width and height and the angles go unused; only the top-left corner is passed on.
    KnobFrame::draw(g, knobStrip, frameWidth, frameHeight, x, y, slider);
}

} // namespace quorindale
