// Times processBlock at 48 kHz in 512-frame blocks on a drum loop that is being
// compressed, at 1x, 2x, 4x and 8x, for Velmora's built VST3, optionally a
// baseline build of Velmora, and the peers a Linux user would pick instead (LSP
// Compressor Stereo at 1x, LSP Limiter Stereo with "Full" oversampling of the
// same factor at 2x to 8x). Everything is hosted the same way, through the
// framework's VST3 and LV2 hosting, and timed in interleaved rounds after a
// warm-up; the table shows medians.
//
//   velmora_processor_benchmark [--velmora PATH.vst3] [--baseline PATH.vst3]
//                               [--rounds N] [--blocks-per-round N]
//   velmora_processor_benchmark --only velmora|baseline|peer --factor 0..3 --blocks N
//                               [--block-size N]
//
// The second form only processes (no table): run under callgrind with
// --collect-atstart=no, it counts the instructions of the processing calls alone
// (scripts/bench-processor --callgrind does this). Its instance is prepared for,
// and given, blocks of --block-size frames (512 unless said).
#include "DemoDrumLoopBuffer.h"
#include "HostedContenders.h"
#include "IsolatedHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace bench;

struct Options
{
    juce::String velmora = VELMORA_VST3_BUNDLE;
    juce::String baseline;
    int rounds = 21;
    int blocksPerRound = 100;
    juce::String only;
    int factor = 0;
    int blocks = 1000;
    int blockSize = ::blockSize;
};

Options parse(const juce::StringArray& args)
{
    Options o;
    for (int i = 1; i + 1 < args.size(); i += 2)
    {
        const auto& key = args[i];
        const auto& value = args[i + 1];
        if (key == "--velmora")
            o.velmora = value;
        else if (key == "--baseline")
            o.baseline = value;
        else if (key == "--rounds")
            o.rounds = std::max(1, value.getIntValue());
        else if (key == "--blocks-per-round")
            o.blocksPerRound = std::max(1, value.getIntValue());
        else if (key == "--only")
            o.only = value;
        else if (key == "--factor")
            o.factor = std::clamp(value.getIntValue(), 0, 3);
        else if (key == "--blocks")
            o.blocks = std::max(1, value.getIntValue());
        else if (key == "--block-size")
            o.blockSize = std::max(1, value.getIntValue());
        else
            std::fprintf(stderr, "unknown option %s\n", key.toRawUTF8());
    }
    return o;
}

struct Contender
{
    std::string label;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    // The host's block size, which the instance was prepared for.
    int frames = blockSize;
    juce::AudioBuffer<float> block{2, blockSize};
    int next = 0;
    std::vector<double> nsPerFrame;
    double levelChangeDb = 0.0;
};

Contender contender(std::string label, std::unique_ptr<juce::AudioPluginInstance> plugin)
{
    Contender c;
    c.label = std::move(label);
    c.plugin = std::move(plugin);
    return c;
}

void process(Contender& c, const juce::AudioBuffer<float>& loop, juce::MidiBuffer& midi)
{
    const int blocks = loop.getNumSamples() / c.frames;
    for (int ch = 0; ch < 2; ++ch)
        c.block.copyFrom(ch, 0, loop, ch, c.next * c.frames, c.frames);
    c.plugin->processBlock(c.block, midi);
    c.next = (c.next + 1) % blocks;
}

// Two passes through the loop: parameters settle, caches fill, and the output's
// level against the input's shows that the loop is being compressed.
void warmUp(Contender& c, const juce::AudioBuffer<float>& loop, juce::MidiBuffer& midi)
{
    const int blocks = loop.getNumSamples() / c.frames;
    for (int b = 0; b < blocks; ++b)
        process(c, loop, midi);
    double in = 0.0;
    double out = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            in += std::pow(loop.getRMSLevel(ch, b * c.frames, c.frames), 2.0);
        process(c, loop, midi);
        for (int ch = 0; ch < 2; ++ch)
            out += std::pow(c.block.getRMSLevel(ch, 0, c.frames), 2.0);
    }
    c.levelChangeDb = 10.0 * std::log10(out / in);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

int runOnly(const Options& o, Host& host, const juce::AudioBuffer<float>& loop)
{
    Contender c;
    c.label = o.only.toStdString();
    c.frames = o.blockSize;
    c.block.setSize(2, o.blockSize);
    if (o.only == "velmora")
        c.plugin = loadVelmora(host, o.velmora, o.factor, o.blockSize);
    else if (o.only == "baseline")
        c.plugin = loadVelmora(host, o.baseline, o.factor, o.blockSize);
    else
        c.plugin = loadPeer(host, o.factor, o.blockSize);
    if (c.plugin == nullptr)
        return 1;
    juce::MidiBuffer midi;
    warmUp(c, loop, midi);
    // Under callgrind with --collect-atstart=no, only the processing calls count.
    const int loopBlocks = loop.getNumSamples() / c.frames;
    for (int b = 0; b < o.blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            c.block.copyFrom(ch, 0, loop, ch, c.next * c.frames, c.frames);
        CALLGRIND_TOGGLE_COLLECT;
        c.plugin->processBlock(c.block, midi);
        CALLGRIND_TOGGLE_COLLECT;
        c.next = (c.next + 1) % loopBlocks;
    }
    std::printf("%s %s: %d blocks of %d frames, level change %.1f dB\n", c.label.c_str(),
                factorNames[o.factor], o.blocks, c.frames, c.levelChangeDb);
    return 0;
}

int runTable(const Options& o, Host& host, const juce::AudioBuffer<float>& loop)
{
    std::vector<std::vector<Contender>> rows(4);
    for (int f = 0; f < 4; ++f)
    {
        auto& row = rows[static_cast<size_t>(f)];
        row.push_back(contender("velmora", loadVelmora(host, o.velmora, f)));
        if (o.baseline.isNotEmpty())
            row.push_back(contender("baseline", loadVelmora(host, o.baseline, f)));
        row.push_back(contender("peer", loadPeer(host, f)));
        for (const auto& c : row)
            if (c.plugin == nullptr)
                return 1;
    }

    juce::MidiBuffer midi;
    for (auto& row : rows)
        for (auto& c : row)
            warmUp(c, loop, midi);

    // Every round times every contender once, in an order that rotates, so that
    // clock drift and cache effects fall on all of them alike.
    std::vector<Contender*> all;
    for (auto& row : rows)
        for (auto& c : row)
            all.push_back(&c);
    using Clock = std::chrono::steady_clock;
    for (int r = 0; r < o.rounds; ++r)
    {
        for (size_t k = 0; k < all.size(); ++k)
        {
            auto& c = *all[(k + static_cast<size_t>(r)) % all.size()];
            Clock::duration spent{};
            for (int b = 0; b < o.blocksPerRound; ++b)
            {
                for (int ch = 0; ch < 2; ++ch)
                    c.block.copyFrom(ch, 0, loop, ch, c.next * blockSize, blockSize);
                const auto start = Clock::now();
                c.plugin->processBlock(c.block, midi);
                spent += Clock::now() - start;
                c.next = (c.next + 1) % (loop.getNumSamples() / blockSize);
            }
            const double ns = std::chrono::duration<double, std::nano>(spent).count();
            c.nsPerFrame.push_back(ns / (o.blocksPerRound * blockSize));
        }
    }

    std::printf("ns per stereo frame, 48 kHz, %d-frame blocks, median of %d interleaved rounds "
                "of %d blocks\n",
                blockSize, o.rounds, o.blocksPerRound);
    std::printf("%-6s %10s %10s %8s %10s %8s  %s\n", "factor", "velmora", "baseline", "v/base",
                "peer", "v/peer", "peer (level change dB: velmora, baseline, peer)");
    for (int f = 0; f < 4; ++f)
    {
        auto& row = rows[static_cast<size_t>(f)];
        std::map<std::string, Contender*> by;
        for (auto& c : row)
            by[c.label] = &c;
        const double v = median(by["velmora"]->nsPerFrame);
        const double p = median(by["peer"]->nsPerFrame);
        const bool hasBaseline = by.count("baseline") != 0;
        const double b = hasBaseline ? median(by["baseline"]->nsPerFrame) : 0.0;
        char baseText[16] = "-";
        char ratioText[16] = "-";
        if (hasBaseline)
        {
            std::snprintf(baseText, sizeof(baseText), "%.1f", b);
            std::snprintf(ratioText, sizeof(ratioText), "%.2f", v / b);
        }
        std::printf("%-6s %10.1f %10s %8s %10.1f %8.2f  %s (%.1f, %s, %.1f)\n", factorNames[f], v,
                    baseText, ratioText, p, v / p, peerName(f).c_str(),
                    by["velmora"]->levelChangeDb,
                    hasBaseline ? juce::String(by["baseline"]->levelChangeDb, 1).toRawUTF8() : "-",
                    by["peer"]->levelChangeDb);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // The plug-ins write their preset folders and settings into a home of their own.
    const IsolatedHome home;
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto options = parse(juce::StringArray(argv, argc));
    const auto loop = DemoDrumLoop::renderBuffer(rate, 8.0);
    Host host;
    const int result =
        options.only.isNotEmpty() ? runOnly(options, host, loop) : runTable(options, host, loop);
    return result;
}
