#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Whether the framework may open the window's settings files. Its properties file
// reads a file whole before anything can look at what was read: a FIFO in its
// place blocks the window's opening until someone writes to it, a device never
// ends, and a file of gigabytes is read and parsed in full. Asked for the common
// file, it also writes that back at once. So the files are looked at first, from
// their entries alone, and when one is not fit the window keeps its defaults and
// neither reads nor writes it.
namespace SettingsFileCheck
{
// The window writes one entry, about a hundred bytes. A few hundred times that
// leaves room for entries added by hand, and is read and parsed well within a
// millisecond.
inline constexpr juce::int64 maximumSize = 64 * 1024;

// True when each file the framework would read for these options (the one common
// to all users and the user's own) is absent or out of its sight, or a regular
// file, through links, of at most maximumSize bytes.
bool mayOpen(const juce::PropertiesFile::Options& options);
} // namespace SettingsFileCheck
