#pragma once

#include "FilmStripKnobLookAndFeel.h"

#include <BinaryData.h>

namespace quorindale
{

// Draws the threshold knob (110 x 116) from its film strip.
class CustomLookAndFeel3 : public FilmStripKnobLookAndFeel
{
public:
    CustomLookAndFeel3()
        : FilmStripKnobLookAndFeel(BinaryData::knob_compress_png, BinaryData::knob_compress_pngSize,
                                   110, 116)
    {
    }
};

} // namespace quorindale
