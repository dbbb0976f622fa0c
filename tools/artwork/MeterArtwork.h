#pragma once

#include <juce_graphics/juce_graphics.h>

// The level meter's bar strip: 141 frames of 4 x 140, frame k lit over its bottom k
// rows and transparent above.
juce::Image makeMeterStrip();

// The clip light: 4 x 2, opaque red.
juce::Image makeClipLight();

// The VU needle strip: 96 frames of 201 x 79 on a transparent ground, frame 0 at the
// far left of the arc and the last frame at the far right.
juce::Image makeNeedleStrip();
