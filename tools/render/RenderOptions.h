#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// What the offline host was asked to do on its command line.
struct RenderOptions
{
    juce::File plugin;               // the VST3 bundle to load
    std::optional<juce::File> input; // a WAV file; the demo loop when absent
    juce::File output;               // where the result goes
    std::vector<std::pair<juce::String, juce::String>> settings; // parameter ID, value text
    int blockSize = 512;
    double demoSeconds = 8.0;
    bool listParameters = false; // print the parameters instead of rendering

    // Returns the options, or an error message (and no options) for a bad line.
    // "--help" gives no options and no message.
    static std::pair<std::optional<RenderOptions>, juce::String>
    parse(const juce::StringArray& args);
    // The usage, naming the plug-in and output that the options before "--help"
    // chose, so that a wrapper that passes its own defaults first shows those.
    static juce::String usage(const juce::StringArray& args);
};
