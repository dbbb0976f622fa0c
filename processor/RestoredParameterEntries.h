#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Readies a state tree from a host or a preset file for the parameter state, so
// that once it is in place the tree holds exactly the values the parameters
// hold. Left to itself, the parameter state binds each parameter to the last
// entry carrying its ID and leaves earlier ones in the tree; reads a value held
// as text as whatever number the text gives, which need not be the number that
// text gives once written out and read back (text that is not valid UTF-8); and
// writes a parameter's value back to its entry only when the parameter moved,
// and then not over a value within about 1e-16 of it. So a value that clamps or
// snaps to where the parameter already is stays in the tree, and a session saved
// right after the load restores other values than the parameters took.
namespace RestoredParameterEntries
{
// Leaves one entry per parameter, the last that carries its ID, holding as a
// number the value that the parameter takes from it: what its own value, or its
// parameter's default where it has none, becomes once clamped and snapped. A
// parameter without an entry gets one holding its current value, which it
// keeps. Each parameter ends where the parameter state alone would put it;
// entries for no parameter are left as they are.
void settle(juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters);
} // namespace RestoredParameterEntries
