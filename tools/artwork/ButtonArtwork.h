#pragma once

#include "ArtworkFonts.h"

// Push buttons: two 26 x 21 halves side by side, the left one up, the right one
// pressed.
enum class PushButtonIcon
{
    save,
    remove,
    previous,
    next
};

juce::Image makePushButton(PushButtonIcon icon);

// Switches: two halves side by side, the left one off, the right one on.
juce::Image makeSidechainSwitch(const ArtworkFonts& fonts); // 82 x 64
juce::Image makeAutoGainSwitch(const ArtworkFonts& fonts);  // 110 x 31
juce::Image makeModeSwitch(const ArtworkFonts& fonts);      // 216 x 46, compress / limit
