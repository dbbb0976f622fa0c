#pragma once

#include <juce_graphics/juce_graphics.h>

// The typefaces every image is lettered with. They are loaded from fixed font files
// rather than found through the system's font matching, so that the same files give
// the same pixels on every machine.
class ArtworkFonts
{
public:
    // Returns false, and names the missing file in errorMessage, when a font file
    // cannot be read.
    bool load(juce::String& errorMessage);

    juce::Font regular(float height) const;
    juce::Font bold(float height) const;

private:
    juce::Typeface::Ptr regularTypeface;
    juce::Typeface::Ptr boldTypeface;
};
