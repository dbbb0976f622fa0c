/*
 * Loads the drive knob's strip from embedded data through the image cache and passes each
 * rotary-slider draw, with its 52 x 53 frame size, to KnobFrame::draw.
 */
#include "CustomLookAndFeel2.h"

#include "KnobFrame.h"

#include <BinaryData.h>

namespace quorindale
{

namespace
{
constexpr int frameWidth = 52;
constexpr int frameHeight = 53;
} // namespace

CustomLookAndFeel2::CustomLookAndFeel2()
    : knobStrip(juce::ImageCache::getFromMemory(BinaryData::knob_drive_png,
                                                BinaryData::knob_drive_pngSize))
{
}

CustomLookAndFeel2::~CustomLookAndFeel2() = default;

void CustomLookAndFeel2::drawRotarySlider(juce::Graphics& g, int x, int y, int, int, float, float,
                                          float, juce::Slider& slider)
{
    // The area's width and height and the angles go unused; only the top-left corner is passed on.
    KnobFrame::draw(g, knobStrip, frameWidth, frameHeight, x, y, slider);
}

} // namespace quorindale
