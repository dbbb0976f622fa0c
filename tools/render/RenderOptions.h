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

    // Returns the options, or an error message (and no options) for a bad line.
    static std::pair<std::optional<RenderOptions>, juce::String>
    parse(const juce::StringArray& args);
    static juce::String usage();
};
