#pragma once

#include "FilmStripKnobLookAndFeel.h"

#include <BinaryData.h>

namespace quorindale
{

// Draws the small knobs (21 x 22) from their film strip.
class CustomLookAndFeel : public FilmStripKnobLookAndFeel
{
public:
    CustomLookAndFeel()
        : FilmStripKnobLookAndFeel(BinaryData::knob_small_png, BinaryData::knob_small_pngSize, 21,
                                   22)
    {
    }
};

} // namespace quorindale
