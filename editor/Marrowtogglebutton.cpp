/*
 * Paints the toggle from whichever half of buttonImage the toggle state picks, copied at its own
 * size to the top-left corner.
 */
#include "Marrowtogglebutton.h"

namespace quorindale
{

Marrowtogglebutton::Marrowtogglebutton(const juce::String& name) : juce::ToggleButton(name) {}

Marrowtogglebutton::~Marrowtogglebutton() = default;

void Marrowtogglebutton::paintButton(juce::Graphics& g, bool, bool)
{
    // Integer halving: an odd image width leaves its last column unused.
    const int half = buttonImage.getWidth() / 2;
    const int sourceX = getToggleState() ? half : 0;

    g.drawImage(buttonImage, 0, 0, half, buttonImage.getHeight(), sourceX, 0, half,
                buttonImage.getHeight(), false);
}

} // namespace quorindale
