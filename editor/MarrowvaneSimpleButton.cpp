/*
 * Paints the button from whichever half of buttonImage the pressed state picks, stretched to fill
 * the button's left half, and limits clicks to that same half.
 */
#include "MarrowvaneSimpleButton.h"

namespace quorindale
{

MarrowvaneSimpleButton::MarrowvaneSimpleButton(const juce::String& name) : juce::Button(name) {}

MarrowvaneSimpleButton::~MarrowvaneSimpleButton() = default;

bool MarrowvaneSimpleButton::hitTest(int x, int y)
{
    // Points from width / 2 rightward report no hit.
    return x >= 0 && x < getWidth() / 2 && y >= 0 && y < getHeight();
}

void MarrowvaneSimpleButton::paintButton(juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    const int half = buttonImage.getWidth() / 2;
    const int sourceX = shouldDrawButtonAsDown ? half : 0;

    g.drawImage(buttonImage, 0, 0, getWidth() / 2, getHeight(), sourceX, 0, half,
                buttonImage.getHeight(), false);
}

} // namespace quorindale
