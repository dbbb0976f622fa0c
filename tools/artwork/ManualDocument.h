#pragma once

#include <juce_core/juce_core.h>

// A one-page manual of the window's controls, as a PDF document that any reader can
// open. It uses only the standard PDF fonts, so nothing has to be embedded.
juce::MemoryBlock makeManualDocument();
