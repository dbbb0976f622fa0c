#pragma once

#include <juce_graphics/juce_graphics.h>

// One palette for every image, so the knobs, switches, meters and panel read as one
// instrument: a dark satin-black panel, light grey lettering and one warm amber
// accent for everything that is lit or selected.
namespace Palette
{
inline const juce::Colour panelTop{0xff33353a};
inline const juce::Colour panelBottom{0xff1f2024};
inline const juce::Colour recess{0xff141518};
inline const juce::Colour recessEdge{0xff0b0b0d};
inline const juce::Colour bevelLight{0x30ffffff};
inline const juce::Colour bevelDark{0x90000000};

inline const juce::Colour label{0xffd3d6da};
inline const juce::Colour labelDim{0xff9aa0a7};
inline const juce::Colour scale{0xff8b9199};
inline const juce::Colour textShadow{0xb0000000};

inline const juce::Colour accent{0xfff2a33a};
inline const juce::Colour accentBright{0xffffc870};
inline const juce::Colour accentDim{0xff5a3d19};

inline const juce::Colour ledOff{0xff3a2418};
inline const juce::Colour clipOff{0xff3c1414};

inline const juce::Colour vuFaceLight{0xfff6e7c1};
inline const juce::Colour vuFaceDark{0xffdcc48d};
inline const juce::Colour vuInk{0xff2a2118};
inline const juce::Colour vuInkRed{0xffa3332b};
inline const juce::Colour needle{0xff17130f};

// The level meter's bar runs between these two colours, bottom to top.
inline const juce::Colour meterBottom{0xff4f4d4d}; // 79, 77, 77
inline const juce::Colour meterTop{0xffb34545};    // 179, 69, 69
} // namespace Palette
