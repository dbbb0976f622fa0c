#pragma once

#include "FilmStripKnobLookAndFeel.h"

#include <BinaryData.h>

namespace quorindale
{

// Draws the low-cut knob (52 x 53) from its film strip.
class CustomLookAndFeel2 : public FilmStripKnobLookAndFeel
{
public:
    CustomLookAndFeel2()
        : FilmStripKnobLookAndFeel(BinaryData::knob_drive_png, BinaryData::knob_drive_pngSize, 52,
                                   53)
    {
    }
};

} // namespace quorindale
