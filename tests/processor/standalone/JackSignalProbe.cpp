// A JACK client for the Standalone's session test: plays a sine into the ports
// given with --to, listens to the ports given with --from, and after --seconds
// prints how much it heard. It exits 0 when every listened port carried signal
// above --min-db and the server ran its process callback the whole time; 1
// otherwise, 2 on a usage or connection error.
//
//   velmora_jack_signal_probe --to Velmora:in_1,Velmora:in_2
//                             --from Velmora:out_1,Velmora:out_2 --seconds 1
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The size of peaks; main refuses more --from ports than this.
constexpr int maxListened = 8;
constexpr float sineAmplitude = 0.25f; // -12 dBFS
constexpr double sineHz = 1000.0;

// Shared between main and the JACK process callback: main sets the ports, phaseStep and skipFrames
// before activation, and reads frames and peaks after deactivation.
struct Probe
{
    jack_port_t* signal = nullptr;
    std::vector<jack_port_t*> listened;
    // Radians per sample, 2π·1000/rate; at 48000 Hz, about 0.1309.
    double phaseStep = 0.0;
    double phase = 0.0;
    // What the process callback found, read by the main thread once it is done.
    std::atomic<long> frames{0};
    // A quarter second of frames, e.g. 12000 at 48000 Hz.
    std::atomic<long> skipFrames{0};
    // One running maximum of the absolute sample value per listened port, indexed like from.
    std::atomic<float> peaks[maxListened] = {};
};

// Writes the sine into the signal port, adds count to frames, and once past skipFrames raises each
// listened port's peak from this block. Returns 0 on every call.
int process(jack_nframes_t count, void* argument)
{
    auto& probe = *static_cast<Probe*>(argument);
    auto* out = static_cast<float*>(jack_port_get_buffer(probe.signal, count));
    for (jack_nframes_t i = 0; i < count; ++i)
    {
        out[i] = sineAmplitude * static_cast<float>(std::sin(probe.phase));
        // fmod keeps the phase inside one turn, so it never grows large enough to lose precision
        // in sin.
        probe.phase = std::fmod(probe.phase + probe.phaseStep, 2.0 * M_PI);
    }

    // The first moments carry the connections being made and the plug-in's
    // latency; only what follows counts.
    const long before = probe.frames.fetch_add(static_cast<long>(count));
    if (before >= probe.skipFrames.load())
        for (size_t p = 0; p < probe.listened.size(); ++p)
        {
            const auto* in =
                static_cast<const float*>(jack_port_get_buffer(probe.listened[p], count));
            // Only this callback writes the peaks, so the load, maximum and store need no stronger
            // ordering among themselves.
            float peak = probe.peaks[p].load(std::memory_order_relaxed);
            for (jack_nframes_t i = 0; i < count; ++i)
                peak = std::max(peak, std::fabs(in[i]));
            probe.peaks[p].store(peak, std::memory_order_relaxed);
        }
    return 0;
}

// Splits at commas and drops empty items: "a,,b," gives a and b, and an empty string gives
// nothing, which main then rejects.
std::vector<std::string> split(const std::string& list)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= list.size())
    {
        const size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start)
            parts.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return parts;
}

// Prints the problem and the usage, and returns 2 for main to return.
int usage(const char* problem)
{
    std::fprintf(stderr,
                 "velmora_jack_signal_probe: %s\n"
                 "usage: velmora_jack_signal_probe --to <port,...> --from <port,...> "
                 "[--seconds <s>] [--min-db <dBFS>]\n",
                 problem);
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> to, from;
    double seconds = 1.0;
    double minDb = -30.0;
    // Options are read as pairs; a lone last argument is left out of this loop and caught by the
    // check below.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--to")
            to = split(value);
        else if (option == "--from")
            from = split(value);
        else if (option == "--seconds")
            seconds = std::atof(value.c_str());
        else if (option == "--min-db")
            minDb = std::atof(value.c_str());
        else
            return usage(("unknown option " + option).c_str());
    }
    // An even argc means an odd number of arguments after the program name, so one option has no
    // value.
    if (argc % 2 == 0)
        return usage("every option takes a value");
    // !(seconds > 0.0) also rejects NaN, and atof returns 0 for text that is not a number, so that
    // fails too.
    if (to.empty() || from.empty() || from.size() > maxListened || !(seconds > 0.0))
        return usage("needs ports to play to, ports to listen to and a positive length");

    jack_status_t status{};
    // JackNoStartServer makes the open fail when no server runs, instead of starting one.
    jack_client_t* client = jack_client_open("velmora-probe", JackNoStartServer, &status);
    if (client == nullptr)
        return usage("cannot reach the JACK server");

    Probe probe;
    const double rate = jack_get_sample_rate(client);
    probe.phaseStep = 2.0 * M_PI * sineHz / rate;
    probe.skipFrames = static_cast<long>(0.25 * rate);
    probe.signal =
        jack_port_register(client, "signal", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    // Ports are named in_1, in_2 and so on; listened[p] pairs with from[p].
    for (size_t p = 0; p < from.size(); ++p)
        probe.listened.push_back(jack_port_register(client, ("in_" + std::to_string(p + 1)).c_str(),
                                                    JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    // The callback is set before activation, since JACK only accepts it on an inactive client.
    jack_set_process_callback(client, process, &probe);
    if (jack_activate(client) != 0)
        return usage("cannot activate the client");

    // Every connection is attempted and each failure reported; a failure sets 2, which skips the
    // wait below.
    int failed = 0;
    for (const auto& port : to)
        if (jack_connect(client, jack_port_name(probe.signal), port.c_str()) != 0)
        {
            std::fprintf(stderr, "velmora_jack_signal_probe: cannot connect to %s\n", port.c_str());
            failed = 2;
        }
    for (size_t p = 0; p < from.size(); ++p)
        if (jack_connect(client, from[p].c_str(), jack_port_name(probe.listened[p])) != 0)
        {
            std::fprintf(stderr, "velmora_jack_signal_probe: cannot listen to %s\n",
                         from[p].c_str());
            failed = 2;
        }

    // Counted in frames that the server processed, so a stalled graph shows.
    const long wanted = probe.skipFrames + static_cast<long>(seconds * rate);
    // A wall-clock limit of three times the length plus two seconds, e.g. 5 s for 1 s, so a
    // stalled server cannot make the probe wait forever.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * 3.0 + 2.0);
    while (failed == 0 && probe.frames < wanted && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The callback stops after deactivation, so the frames and peaks read below no longer change.
    jack_deactivate(client);
    jack_client_close(client);
    if (failed != 0)
        return failed;

    const long frames = probe.frames;
    std::printf("processed %ld frames at %.0f Hz (wanted %ld)\n", frames, rate, wanted);
    // Too few frames fails the run even when every peak is loud.
    bool heard = frames >= wanted;
    for (size_t p = 0; p < from.size(); ++p)
    {
        const float peak = probe.peaks[p];
        // A peak of 0.25 gives about -12.0 dBFS; silence prints -999, below any sensible --min-db.
        const double db = peak > 0.0f ? 20.0 * std::log10(peak) : -999.0;
        std::printf("%s peak %.1f dBFS\n", from[p].c_str(), db);
        heard = heard && db >= minDb;
    }
    return heard ? 0 : 1;
}
