#pragma once

#include "FlushToZero.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Flush-to-zero and denormals-are-zero for a host block, and the host's mode
// again when it ends: the engine's own scope where the processor has MXCSR, so
// that a block of a few frames does not pay two calls into the framework for two
// register accesses, and the framework's ScopedNoDenormals elsewhere.
#if VELMORA_HAS_MXCSR
using ScopedFlushToZero = FlushToZeroScope;
#else
using ScopedFlushToZero = juce::ScopedNoDenormals;
#endif
