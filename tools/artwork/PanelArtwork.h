#pragma once

#include "ArtworkFonts.h"

// The 300 x 630 panel behind the window's controls.
enum class PanelVariant
{
    lettered,        // the panel with every legend and scale, opaque RGB
    letteredRounded, // the same with rounded, transparent corners, RGBA
    plain            // the bare panel: recesses, meter faces and housings, no lettering
};

juce::Image makePanel(PanelVariant variant, const ArtworkFonts& fonts);
