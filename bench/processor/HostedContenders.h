#pragma once

// What the processor and window benchmarks share: loading Velmora's built VST3 and
// the LSP peers through the framework's hosting, with the settings that make the
// demo drum loop be compressed.
#include "PluginParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <memory>
#include <string>

namespace bench
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr const char* compressorUri = "http://lsp-plug.in/plugins/lv2/compressor_stereo";
constexpr const char* limiterUri = "http://lsp-plug.in/plugins/lv2/limiter_stereo";
inline const char* const factorNames[] = {"1x", "2x", "4x", "8x"};

class Host
{
public:
    // The LV2 format finds the system's bundles (where the peers install) by itself.
    Host() { formats.addDefaultFormats(); }

    // Prepared for blocks of `frames`.
    std::unique_ptr<juce::AudioPluginInstance>
    load(const juce::String& formatName, const juce::String& identifier, int frames = blockSize)
    {
        for (int i = 0; i < formats.getNumFormats(); ++i)
        {
            auto* format = formats.getFormat(i);
            if (format->getName() != formatName)
                continue;
            juce::OwnedArray<juce::PluginDescription> found;
            format->findAllTypesForFile(found, identifier);
            if (found.isEmpty())
                break;
            juce::String error;
            auto instance = formats.createPluginInstance(*found.getFirst(), rate, frames, error);
            if (instance == nullptr)
            {
                std::fprintf(stderr, "%s: %s\n", identifier.toRawUTF8(), error.toRawUTF8());
                return nullptr;
            }
            // Prepared before any parameter is set: the LV2 host rebuilds the
            // plug-in on preparation and takes the values back from it.
            instance->prepareToPlay(rate, frames);
            return instance;
        }
        std::fprintf(stderr, "%s: not found through %s hosting\n", identifier.toRawUTF8(),
                     formatName.toRawUTF8());
        return nullptr;
    }

private:
    juce::AudioPluginFormatManager formats;
};

// Sets a parameter, found by its identifier or its name, from its text form.
inline bool set(juce::AudioPluginInstance& plugin, const juce::String& key,
                const juce::String& text)
{
    if (auto* p = test::findParameter(plugin, key))
    {
        test::setAsHost(*p, p->getValueForText(text));
        return true;
    }
    std::fprintf(stderr, "%s has no parameter %s\n", plugin.getName().toRawUTF8(), key.toRawUTF8());
    return false;
}

inline std::unique_ptr<juce::AudioPluginInstance>
loadVelmora(Host& host, const juce::String& bundle, int factor, int frames = blockSize)
{
    auto plugin = host.load("VST3", bundle, frames);
    if (plugin != nullptr)
    {
        set(*plugin, "Threshold", "20");
        set(*plugin, "OverSampling", factorNames[factor]);
    }
    return plugin;
}

// Threshold -23 dB (0.0708) in both; the compressor at ratio 4, the limiter with
// "Full" oversampling: control values 11, 15 and 19 for 2x, 4x and 8x.
inline std::unique_ptr<juce::AudioPluginInstance> loadPeer(Host& host, int factor,
                                                           int frames = blockSize)
{
    if (factor == 0)
    {
        auto plugin = host.load("LV2", compressorUri, frames);
        if (plugin != nullptr)
        {
            set(*plugin, "sym:al", "0.0708");
            set(*plugin, "sym:cr", "4");
        }
        return plugin;
    }
    const char* fullOversampling[] = {"", "Full x2(2L)", "Full x4(2L)", "Full x8(2L)"};
    auto plugin = host.load("LV2", limiterUri, frames);
    if (plugin != nullptr)
    {
        set(*plugin, "sym:th", "0.0708");
        set(*plugin, "sym:ovs", fullOversampling[factor]);
    }
    return plugin;
}

inline std::string peerName(int factor)
{
    return factor == 0 ? "LSP Compressor Stereo"
                       : std::string("LSP Limiter Stereo Full ") + factorNames[factor];
}
} // namespace bench
