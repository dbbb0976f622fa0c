// Runs Velmora's LV2 and the peers' LV2 plug-ins through lilv, as a lean host
// does, at the host block sizes of low-latency sessions (16 to 512 frames, each
// instance prepared for its block size), on the drum loop being compressed
// (Velmora at Threshold 20 dB; LSP Compressor Stereo at 1x with ratio 4 and
// threshold -23 dB, LSP Limiter Stereo with "Full" oversampling of the same
// factor above it, threshold -23 dB). The host does nothing per block but point
// the audio ports at the block and empty the event ports, so what is measured
// is the plug-ins' own work, format wrapper included.
//
//   velmora_lv2_block_size_benchmark [--velmora PATH.lv2] [--rounds N] [--sizes 16,32,...]
//   velmora_lv2_block_size_benchmark --only velmora|peer --factor 0..3 --block-size N
//                                    [--frames N] [--velmora PATH.lv2]
//
// The first form prints nanoseconds per stereo frame: medians of interleaved
// rounds, each figure also over the same plug-in's at the largest block size
// (512 frames unless --sizes says otherwise). The second only processes: run
// under callgrind with --collect-atstart=no, it counts the instructions of the
// plug-in's run calls alone (scripts/bench-processor --block-sizes --callgrind
// does this).
#include "DemoDrumLoop.h"
#include "IsolatedHome.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int referenceBlockSize = 512;
constexpr const char* velmoraUri = "urn:fennicvale:velmora";
constexpr const char* compressorUri = "http://lsp-plug.in/plugins/lv2/compressor_stereo";
constexpr const char* limiterUri = "http://lsp-plug.in/plugins/lv2/limiter_stereo";
const char* const factorNames[] = {"1x", "2x", "4x", "8x"};
constexpr size_t atomCapacity = 16384;

struct Options
{
    std::string velmora = VELMORA_LV2_BUNDLE;
    int rounds = 21;
    std::string only;
    int factor = 0;
    int blockSize = referenceBlockSize;
    int frames = 51200;
    std::vector<int> sizes{16, 32, 64, 128, 512};
};

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--velmora")
            o.velmora = value;
        else if (key == "--rounds")
            o.rounds = std::max(1, std::atoi(value.c_str()));
        else if (key == "--only")
            o.only = value;
        else if (key == "--factor")
            o.factor = std::clamp(std::atoi(value.c_str()), 0, 3);
        else if (key == "--block-size")
            o.blockSize = std::max(1, std::atoi(value.c_str()));
        else if (key == "--frames")
            o.frames = std::max(1, std::atoi(value.c_str()));
        else if (key == "--sizes")
        {
            o.sizes.clear();
            for (const char* p = value.c_str(); *p != '\0';)
            {
                char* end = nullptr;
                const long size = std::strtol(p, &end, 10);
                if (end == p)
                    break;
                if (size >= 1 && size <= 16384)
                    o.sizes.push_back(static_cast<int>(size));
                p = *end == ',' ? end + 1 : end;
            }
            if (o.sizes.empty())
                o.sizes.push_back(referenceBlockSize);
        }
        else
            std::fprintf(stderr, "unknown option %s\n", key.c_str());
    }
    return o;
}

// The URID map and unmap features; every instance of the process shares them.
class Urids
{
public:
    Urids()
    {
        mapFeatureData.handle = this;
        mapFeatureData.map = [](LV2_URID_Map_Handle handle, const char* uri)
        { return static_cast<Urids*>(handle)->map(uri); };
        unmapFeatureData.handle = this;
        unmapFeatureData.unmap = [](LV2_URID_Unmap_Handle handle, LV2_URID urid)
        { return static_cast<Urids*>(handle)->unmap(urid); };
    }

    LV2_URID map(const char* uri)
    {
        const auto found = ids.find(uri);
        if (found != ids.end())
            return found->second;
        uris.push_back(std::make_unique<std::string>(uri));
        const auto id = static_cast<LV2_URID>(uris.size());
        ids.emplace(*uris.back(), id);
        return id;
    }

    const char* unmap(LV2_URID urid) const
    {
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1]->c_str() : nullptr;
    }

    LV2_URID_Map mapFeatureData{};
    LV2_URID_Unmap unmapFeatureData{};

private:
    std::unordered_map<std::string, LV2_URID> ids;
    std::vector<std::unique_ptr<std::string>> uris;
};

// One plug-in instance with its ports connected to buffers of its own, except
// the audio inputs, which each run points at the block to process.
class Instance
{
public:
    Instance(LilvWorld* world, const LilvPlugin* plugin, Urids& urids, int maxBlock)
        : frames(maxBlock), scratch(2 * static_cast<size_t>(maxBlock))
    {
        const LV2_URID intType = urids.map(LV2_ATOM__Int);
        options = {{LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength),
                    sizeof(int32_t), intType, &blockLengths[0]},
                   {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__minBlockLength),
                    sizeof(int32_t), intType, &blockLengths[1]},
                   {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__nominalBlockLength),
                    sizeof(int32_t), intType, &blockLengths[2]},
                   {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        blockLengths = {maxBlock, maxBlock, maxBlock};
        mapFeature = {LV2_URID__map, &urids.mapFeatureData};
        unmapFeature = {LV2_URID__unmap, &urids.unmapFeatureData};
        optionsFeature = {LV2_OPTIONS__options, options.data()};
        boundedFeature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
        features = {&mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr};

        instance = lilv_plugin_instantiate(plugin, rate, features.data());
        if (instance == nullptr)
            return;

        LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
        LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
        LilvNode* atomPort = lilv_new_uri(world, LV2_ATOM__AtomPort);
        LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);

        const uint32_t numPorts = lilv_plugin_get_num_ports(plugin);
        controls.assign(numPorts, 0.0f);
        std::vector<float> defaults(numPorts, 0.0f);
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
        const LV2_URID sequenceType = urids.map(LV2_ATOM__Sequence);
        const LV2_URID chunkType = urids.map(LV2_ATOM__Chunk);
        for (uint32_t index = 0; index < numPorts; ++index)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
            const bool isInput = lilv_port_is_a(plugin, port, input);
            if (lilv_port_is_a(plugin, port, audio))
            {
                (isInput ? audioInputs : audioOutputs).push_back(index);
                if (!isInput)
                    lilv_instance_connect_port(
                        instance, index, scratch.data() + (audioOutputs.size() == 1 ? 0 : frames));
            }
            else if (lilv_port_is_a(plugin, port, control))
            {
                controls[index] = std::isnan(defaults[index]) ? 0.0f : defaults[index];
                symbols[lilv_node_as_string(lilv_port_get_symbol(plugin, port))] = index;
                lilv_instance_connect_port(instance, index, &controls[index]);
            }
            else if (lilv_port_is_a(plugin, port, atomPort))
            {
                auto& buffer = atomBuffers.emplace_back(atomCapacity / sizeof(uint64_t));
                auto* atom = reinterpret_cast<LV2_Atom*>(buffer.data());
                if (isInput)
                {
                    atom->type = sequenceType;
                    atom->size = sizeof(LV2_Atom_Sequence_Body);
                    eventInputs.push_back(atom);
                }
                else
                {
                    atom->type = chunkType;
                    atom->size = atomCapacity - sizeof(LV2_Atom);
                    eventOutputs.push_back(atom);
                }
                lilv_instance_connect_port(instance, index, buffer.data());
            }
            else
            {
                lilv_instance_connect_port(instance, index, nullptr);
            }
        }
        for (auto* node : {audio, control, atomPort, input})
            lilv_node_free(node);
        if (lilv_plugin_has_latency(plugin))
            latencyPort = static_cast<int>(lilv_plugin_get_latency_port_index(plugin));
        lilv_instance_activate(instance);
    }

    ~Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
    }

    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool loaded() const { return instance != nullptr && audioInputs.size() == 2; }

    bool setControl(const std::string& symbol, float value)
    {
        const auto found = symbols.find(symbol);
        if (found == symbols.end())
            return false;
        controls[found->second] = value;
        return true;
    }

    // Queues a patch:Set of a plug-in property for the next run.
    void setProperty(Urids& urids, const std::string& propertyUri, float value)
    {
        if (eventInputs.empty())
            return;
        auto* sequence = eventInputs.front();
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &urids.mapFeatureData);
        const auto used = sizeof(LV2_Atom) + sequence->size;
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(sequence) + used,
                                  atomCapacity - used);
        lv2_atom_forge_frame_time(&forge, 0);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object(&forge, &frame, 0, urids.map(LV2_PATCH__Set));
        lv2_atom_forge_key(&forge, urids.map(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, urids.map(propertyUri.c_str()));
        lv2_atom_forge_key(&forge, urids.map(LV2_PATCH__value));
        lv2_atom_forge_float(&forge, value);
        lv2_atom_forge_pop(&forge, &frame);
        // The event's header and body, padded to eight bytes, join the sequence.
        sequence->size += static_cast<uint32_t>(forge.offset);
    }

    // Points the audio inputs at `frames` samples of each channel, empties the
    // event ports (which a host does before every run) and runs.
    void run(const float* left, const float* right, int numFrames)
    {
        lilv_instance_connect_port(instance, audioInputs[0], const_cast<float*>(left));
        lilv_instance_connect_port(instance, audioInputs[1], const_cast<float*>(right));
        for (auto* atom : eventOutputs)
            atom->size = atomCapacity - sizeof(LV2_Atom);
        lilv_instance_run(instance, static_cast<uint32_t>(numFrames));
        for (auto* atom : eventInputs)
            atom->size = sizeof(LV2_Atom_Sequence_Body);
    }

    // As run(), with only the plug-in's own call counted under callgrind.
    void runCounted(const float* left, const float* right, int numFrames)
    {
        lilv_instance_connect_port(instance, audioInputs[0], const_cast<float*>(left));
        lilv_instance_connect_port(instance, audioInputs[1], const_cast<float*>(right));
        for (auto* atom : eventOutputs)
            atom->size = atomCapacity - sizeof(LV2_Atom);
        CALLGRIND_TOGGLE_COLLECT;
        lilv_instance_run(instance, static_cast<uint32_t>(numFrames));
        CALLGRIND_TOGGLE_COLLECT;
        for (auto* atom : eventInputs)
            atom->size = sizeof(LV2_Atom_Sequence_Body);
    }

    const float* output(int channel) const { return scratch.data() + (channel == 0 ? 0 : frames); }

    int latency() const
    {
        return latencyPort < 0 ? -1 : static_cast<int>(controls[static_cast<size_t>(latencyPort)]);
    }

private:
    int frames;
    std::vector<float> scratch;
    std::vector<float> controls;
    std::map<std::string, uint32_t> symbols;
    std::vector<uint32_t> audioInputs;
    std::vector<uint32_t> audioOutputs;
    std::vector<std::vector<uint64_t>> atomBuffers;
    std::vector<LV2_Atom*> eventInputs;
    std::vector<LV2_Atom*> eventOutputs;
    int latencyPort = -1;

    std::array<int32_t, 3> blockLengths{};
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature{};
    LV2_Feature unmapFeature{};
    LV2_Feature optionsFeature{};
    LV2_Feature boundedFeature{};
    std::vector<const LV2_Feature*> features;
    LilvInstance* instance = nullptr;
};

class Host
{
public:
    explicit Host(const std::string& velmoraBundle) : world(lilv_world_new())
    {
        // The system's bundles (the peers), and Velmora's from the build.
        lilv_world_load_all(world);
        std::string path = velmoraBundle;
        if (!path.empty() && path.back() != '/')
            path += '/';
        LilvNode* bundle = lilv_new_file_uri(world, nullptr, path.c_str());
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
    }

    ~Host() { lilv_world_free(world); }

    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    std::unique_ptr<Instance> load(const char* uri, int maxBlock)
    {
        LilvNode* node = lilv_new_uri(world, uri);
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
        lilv_node_free(node);
        if (plugin == nullptr)
        {
            std::fprintf(stderr, "%s: not found through lilv\n", uri);
            return nullptr;
        }
        auto instance = std::make_unique<Instance>(world, plugin, urids, maxBlock);
        if (!instance->loaded())
        {
            std::fprintf(stderr, "%s: could not be instantiated\n", uri);
            return nullptr;
        }
        return instance;
    }

    Urids urids;

private:
    LilvWorld* world;
};

std::unique_ptr<Instance> loadVelmora(Host& host, int factor, int maxBlock)
{
    auto plugin = host.load(velmoraUri, maxBlock);
    if (plugin != nullptr)
    {
        // Plain values, as LV2 hosts set parameters: 20 dB, and the choice's index.
        plugin->setProperty(host.urids, std::string(velmoraUri) + ":knob6", 20.0f);
        plugin->setProperty(host.urids, std::string(velmoraUri) + ":os",
                            static_cast<float>(factor));
    }
    return plugin;
}

// Threshold -23 dB (0.0708) in both; the compressor at ratio 4, the limiter with
// "Full" oversampling: control values 11, 15 and 19 for 2x, 4x and 8x.
std::unique_ptr<Instance> loadPeer(Host& host, int factor, int maxBlock)
{
    auto plugin = host.load(factor == 0 ? compressorUri : limiterUri, maxBlock);
    if (plugin == nullptr)
        return nullptr;
    const bool set = factor == 0
                         ? plugin->setControl("al", 0.0708f) && plugin->setControl("cr", 4.0f)
                         : plugin->setControl("th", 0.0708f) &&
                               plugin->setControl("ovs", static_cast<float>(7 + 4 * factor));
    if (!set)
        std::fprintf(stderr, "the peer lacks a control port this benchmark sets\n");
    return plugin;
}

std::string peerName(int factor)
{
    return factor == 0 ? "LSP Compressor Stereo"
                       : std::string("LSP Limiter Stereo Full ") + factorNames[factor];
}

struct Loop
{
    std::vector<float> left;
    std::vector<float> right;
    int frames = 0;
};

Loop renderLoop()
{
    Loop loop;
    loop.frames = DemoDrumLoop::framesIn(rate, 8.0);
    loop.left.resize(static_cast<size_t>(loop.frames));
    loop.right.resize(static_cast<size_t>(loop.frames));
    DemoDrumLoop::render(rate, loop.left.data(), loop.right.data(), loop.frames);
    return loop;
}

struct Contender
{
    std::unique_ptr<Instance> plugin;
    int frames = referenceBlockSize;
    std::vector<double> nsPerFrame;
    double levelChangeDb = 0.0;
};

// Passes through the loop: parameters settle, caches fill, and the output's level
// against the input's in the last pass shows that the loop is being compressed.
void warmUp(Contender& c, const Loop& loop, int passes = 2)
{
    const int blocks = loop.frames / c.frames;
    double in = 0.0;
    double out = 0.0;
    for (int pass = 0; pass < passes; ++pass)
        for (int b = 0; b < blocks; ++b)
        {
            const size_t start = static_cast<size_t>(b) * static_cast<size_t>(c.frames);
            c.plugin->run(loop.left.data() + start, loop.right.data() + start, c.frames);
            if (pass + 1 < passes)
                continue;
            for (int i = 0; i < c.frames; ++i)
            {
                const size_t k = start + static_cast<size_t>(i);
                in += double(loop.left[k]) * loop.left[k] + double(loop.right[k]) * loop.right[k];
                const float l = c.plugin->output(0)[i];
                const float r = c.plugin->output(1)[i];
                out += double(l) * l + double(r) * r;
            }
        }
    c.levelChangeDb = 10.0 * std::log10(out / in);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

int runOnly(const Options& o, Host& host, const Loop& loop)
{
    Contender c;
    c.frames = o.blockSize;
    c.plugin = o.only == "velmora" ? loadVelmora(host, o.factor, o.blockSize)
                                   : loadPeer(host, o.factor, o.blockSize);
    if (c.plugin == nullptr)
        return 1;
    // One pass: under an emulator every pass is slow, and one settles as well.
    warmUp(c, loop, 1);
    // Under callgrind with --collect-atstart=no, only the plug-in's run calls count.
    const int loopBlocks = loop.frames / c.frames;
    const int blocks = std::max(1, o.frames / c.frames);
    for (int b = 0; b < blocks; ++b)
    {
        const size_t start = static_cast<size_t>(b % loopBlocks) * static_cast<size_t>(c.frames);
        c.plugin->runCounted(loop.left.data() + start, loop.right.data() + start, c.frames);
    }
    std::printf("%s %s: %d blocks of %d frames, level change %.1f dB, latency %d\n", o.only.c_str(),
                factorNames[o.factor], blocks, c.frames, c.levelChangeDb, c.plugin->latency());
    return 0;
}

// Every round plays the same stretch of the loop through every contender, in
// blocks of its size and in an order that rotates, so that clock drift and cache
// effects fall on all of them alike; each stretch is timed as one span, so that
// the clock's own cost does not fall on small blocks.
int runTable(const Options& o, Host& host, const Loop& loop)
{
    constexpr int framesPerRound = 16384;
    struct Cell
    {
        int factor;
        Contender velmora;
        Contender peer;
    };
    std::vector<Cell> cells;
    const int reference = *std::max_element(o.sizes.begin(), o.sizes.end());
    for (int f = 0; f < 4; ++f)
        for (const int frames : o.sizes)
        {
            Cell cell{f, {}, {}};
            cell.velmora.frames = cell.peer.frames = frames;
            cell.velmora.plugin = loadVelmora(host, f, frames);
            cell.peer.plugin = loadPeer(host, f, frames);
            if (cell.velmora.plugin == nullptr || cell.peer.plugin == nullptr)
                return 1;
            cells.push_back(std::move(cell));
        }

    std::vector<Contender*> all;
    for (auto& cell : cells)
        for (auto* c : {&cell.velmora, &cell.peer})
        {
            warmUp(*c, loop);
            all.push_back(c);
        }

    using Clock = std::chrono::steady_clock;
    const int stretches = loop.frames / framesPerRound;
    for (int r = 0; r < o.rounds; ++r)
    {
        const size_t start = static_cast<size_t>(r % stretches) * framesPerRound;
        for (size_t k = 0; k < all.size(); ++k)
        {
            auto& c = *all[(k + static_cast<size_t>(r)) % all.size()];
            const float* left = loop.left.data() + start;
            const float* right = loop.right.data() + start;
            const auto begin = Clock::now();
            int done = 0;
            for (; done + c.frames <= framesPerRound; done += c.frames)
                c.plugin->run(left + done, right + done, c.frames);
            const auto spent = Clock::now() - begin;
            c.nsPerFrame.push_back(std::chrono::duration<double, std::nano>(spent).count() / done);
        }
    }

    std::printf("ns per stereo frame, 48 kHz, LV2 through lilv, by host block size (each instance "
                "prepared for its size); median of %d interleaved rounds of %d frames; x%d: over "
                "the same plug-in's figure at %d frames\n",
                o.rounds, framesPerRound, reference, reference);
    const std::string ratio = "x" + std::to_string(reference);
    std::printf("%-6s %6s %10s %6s %10s %6s %8s  %s\n", "factor", "block", "velmora", ratio.c_str(),
                "peer", ratio.c_str(), "v/peer", "peer (level change dB: velmora, peer)");
    for (int f = 0; f < 4; ++f)
    {
        const Cell* referenceCell = nullptr;
        for (const auto& cell : cells)
            if (cell.factor == f && cell.velmora.frames == reference)
                referenceCell = &cell;
        const double v512 = median(referenceCell->velmora.nsPerFrame);
        const double p512 = median(referenceCell->peer.nsPerFrame);
        for (const auto& cell : cells)
        {
            if (cell.factor != f)
                continue;
            const double v = median(cell.velmora.nsPerFrame);
            const double p = median(cell.peer.nsPerFrame);
            std::printf("%-6s %6d %10.1f %6.2f %10.1f %6.2f %8.2f  %s (%.1f, %.1f)\n",
                        factorNames[f], cell.velmora.frames, v, v / v512, p, p / p512, v / p,
                        peerName(f).c_str(), cell.velmora.levelChangeDb, cell.peer.levelChangeDb);
        }
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // The plug-ins write their preset folders and settings into a home of their own.
    const IsolatedHome home;
    const auto options = parse(argc, argv);
    Host host(options.velmora);
    const auto loop = renderLoop();
    return options.only.empty() ? runTable(options, host, loop) : runOnly(options, host, loop);
}
