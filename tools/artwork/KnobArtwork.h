#pragma once

#include "ArtworkGeometry.h"

#include <juce_graphics/juce_graphics.h>

// A knob film strip: one frame per position, stacked from the top, frame 0 at the
// minimum and the last frame at the maximum.
juce::Image makeKnobStrip(const ArtworkGeometry::KnobStripGeometry& knob);

// One frame of that strip, the knob turned to an angle.
juce::Image makeKnobFrame(const ArtworkGeometry::KnobStripGeometry& knob, float angle);
