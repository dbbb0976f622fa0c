#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>

// Checks on state data from hosts, old sessions and files before it reaches the
// parameter state. The framework's value-tree reader trusts the counts and sizes
// written in the data; these checks keep a corrupt or hostile blob from making it
// allocate gigabytes, recurse off the stack or loop for minutes.
namespace StateBlobGuard
{
// True when the framework's reader can parse these bytes within bounds of time
// and memory proportional to their size. It follows the reader byte for byte, so
// for every blob it passes the reader's own result is unchanged.
bool isSafeToParse(const void* data, std::size_t numBytes);

// True unless a child that the parameter state would bind to one of its
// parameters carries a value that is not a number.
bool hasUsableParameterValues(const juce::ValueTree& tree,
                              const juce::AudioProcessorValueTreeState& parameters);
} // namespace StateBlobGuard
