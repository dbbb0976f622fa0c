// What an open window costs the host's message thread. Velmora's built VST3, a
// baseline build of Velmora and the peer (LSP Compressor Stereo's LV2 UI) are
// hosted through the framework's hosting, as a host would, and each one's window
// is opened in a real top-level window on the X display (with a window manager:
// scripts/bench-processor --window runs this under scripts/with-display). The
// message thread's CPU time is read over spans of wall time, first with no audio
// at all, then while the demo drum loop plays through the plug-in in real time
// on a thread of its own, whose CPU time is not counted. The host's window with
// nothing in it comes first: what it costs, every other row pays too. Contenders
// take turns, each loaded for its turn as the host's only plug-in, in an order
// that rotates from round to round; the table shows medians.
//
//   velmora_window_benchmark [--velmora PATH.vst3] [--baseline PATH.vst3]
//                            [--rounds N] [--seconds S] [--no-peer]
#include "DemoDrumLoopBuffer.h"
#include "HostedContenders.h"
#include "IsolatedHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using namespace bench;

struct Options
{
    juce::String velmora = VELMORA_VST3_BUNDLE;
    juce::String baseline;
    int rounds = 3;
    double seconds = 10.0;
    bool peer = true;
};

Options parse(const juce::StringArray& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i)
    {
        const auto& key = args[i];
        if (key == "--no-peer")
        {
            o.peer = false;
            continue;
        }
        const auto value = i + 1 < args.size() ? args[++i] : juce::String();
        if (key == "--velmora")
            o.velmora = value;
        else if (key == "--baseline")
            o.baseline = value;
        else if (key == "--rounds")
            o.rounds = std::max(1, value.getIntValue());
        else if (key == "--seconds")
            o.seconds = std::max(1.0, value.getDoubleValue());
        else
            std::fprintf(stderr, "unknown option %s\n", key.toRawUTF8());
    }
    return o;
}

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1.0e-9 * static_cast<double>(t.tv_nsec);
}

// Plays the loop through the plug-in at the pace a host's audio callback would, a
// block every 512 / 48000 s, on a thread of its own whose time is not measured.
class RealTimePlayer
{
public:
    RealTimePlayer(juce::AudioPluginInstance& p, const juce::AudioBuffer<float>& l)
        : plugin(p), loop(l), thread([this] { run(); })
    {
    }

    ~RealTimePlayer()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(blockSize / rate));
        const int blocks = loop.getNumSamples() / blockSize;
        juce::AudioBuffer<float> block(2, blockSize);
        juce::MidiBuffer midi;
        auto due = Clock::now();
        for (int next = 0; running; next = (next + 1) % blocks)
        {
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom(ch, 0, loop, ch, next * blockSize, blockSize);
            plugin.processBlock(block, midi);
            due += period;
            std::this_thread::sleep_until(due);
        }
    }

    juce::AudioPluginInstance& plugin;
    const juce::AudioBuffer<float>& loop;
    std::atomic<bool> running{true};
    std::thread thread;
};

// A host's plug-in window: a top-level window with the window manager's frame,
// holding the editor the plug-in made.
class HostWindow : public juce::DocumentWindow
{
public:
    HostWindow(const juce::String& title, juce::Component* editor)
        : juce::DocumentWindow(title, juce::Colours::black, juce::DocumentWindow::closeButton,
                               false)
    {
        // The editor goes in before the window is on the desktop: a window that is
        // already there hands a VST3 view its own empty size first, which the plug-in
        // answers with its smallest size.
        setUsingNativeTitleBar(true);
        setContentOwned(editor, true);
        setTopLeftPosition(80, 60);
        addToDesktop();
        setVisible(true);
    }

    void closeButtonPressed() override {}
};

// What the host's window costs with nothing in it: a still black area the size of
// Velmora's window.
class EmptyView : public juce::Component
{
public:
    EmptyView()
    {
        setOpaque(true);
        setSize(300, 630);
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
};

double wallSeconds()
{
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// How often the calling thread has gone to sleep waiting for something: each
// time, a timer or an event had to wake it again.
double sleepsSoFar()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_nvcsw);
}

// The message thread's clocks at the start of a span.
struct SpanStart
{
    double wall = 0.0, messageThread = 0.0, sleeps = 0.0;
};

SpanStart startSpan()
{
    return {wallSeconds(), cpuSeconds(CLOCK_THREAD_CPUTIME_ID), sleepsSoFar()};
}

// What the message thread spent since the start: its share of one core in
// percent, and how many times a second it woke. It runs on the message thread,
// which is the one measured.
struct Spent
{
    double percent = 0.0, wakesPerSecond = 0.0;
};

Spent endSpan(const SpanStart& start)
{
    const double wall = wallSeconds() - start.wall;
    return {100.0 * (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start.messageThread) / wall,
            (sleepsSoFar() - start.sleeps) / wall};
}

struct Contender
{
    std::string label;
    std::string name;
    // Loads the plug-in afresh for each turn; none for the host's empty window.
    std::function<std::unique_ptr<juce::AudioPluginInstance>()> load;
    std::vector<Spent> idle, playing;
    juce::String windowSize;
    bool loads = true;
    bool hasWindow = true;
};

// Runs steps one after another on the message thread, each after its delay, and
// ends the message loop after the last. Between steps the loop waits for events
// as a host's does: nothing of the benchmark runs while a span is measured.
class Schedule : private juce::Timer
{
public:
    void then(int delayMs, std::function<void()> step)
    {
        steps.push_back({delayMs, std::move(step)});
    }

    void run()
    {
        startTimer(std::max(1, steps.front().first));
        juce::MessageManager::getInstance()->runDispatchLoop();
    }

private:
    void timerCallback() override
    {
        stopTimer();
        auto step = std::move(steps.front().second);
        steps.pop_front();
        step();
        if (steps.empty())
            juce::MessageManager::getInstance()->stopDispatchLoop();
        else
            startTimer(std::max(1, steps.front().first));
    }

    std::deque<std::pair<int, std::function<void()>>> steps;
};

// One turn: the plug-in is loaded into the host, as the only one, and its window
// opens and settles; then an idle span and a playing span; then both go.
class Turn
{
public:
    Turn(Contender& c, const juce::AudioBuffer<float>& l, int spanMs)
        : contender(c), loop(l), span(spanMs)
    {
    }

    void addTo(Schedule& schedule)
    {
        schedule.then(300, [this] { open(); });
        schedule.then(2000, [this] { start = startSpan(); });
        schedule.then(span, [this] { endIdle(); });
        schedule.then(1000, [this] { start = startSpan(); });
        schedule.then(span, [this] { endPlaying(); });
    }

private:
    void open()
    {
        juce::Component* editor = nullptr;
        if (contender.load)
        {
            plugin = contender.load();
            if (plugin == nullptr)
            {
                contender.loads = false;
                return;
            }
            editor = plugin->createEditorIfNeeded();
        }
        else
        {
            editor = new EmptyView();
        }
        if (editor == nullptr)
        {
            contender.hasWindow = false;
            return;
        }
        window = std::make_unique<HostWindow>(juce::String(contender.name), editor);
        contender.windowSize =
            juce::String(editor->getWidth()) + " x " + juce::String(editor->getHeight());
    }

    void endIdle()
    {
        if (window == nullptr)
            return;
        contender.idle.push_back(endSpan(start));
        if (plugin != nullptr)
            player = std::make_unique<RealTimePlayer>(*plugin, loop);
    }

    void endPlaying()
    {
        if (window == nullptr)
            return;
        contender.playing.push_back(endSpan(start));
        player.reset();
        window.reset();
        plugin.reset();
    }

    Contender& contender;
    const juce::AudioBuffer<float>& loop;
    const int span;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<RealTimePlayer> player;
    SpanStart start;
};

double median(const std::vector<Spent>& spans, double Spent::*field)
{
    std::vector<double> v;
    for (const auto& span : spans)
        v.push_back(span.*field);
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

int run(const Options& o)
{
    Host host;
    std::vector<Contender> contenders(1);
    contenders.back().label = "host";
    contenders.back().name = "the host's window alone";
    auto add = [&](std::string label, std::string name,
                   std::function<std::unique_ptr<juce::AudioPluginInstance>()> load)
    {
        contenders.emplace_back();
        auto& c = contenders.back();
        c.label = std::move(label);
        c.name = std::move(name);
        c.load = std::move(load);
    };
    add("velmora", "Velmora", [&] { return loadVelmora(host, o.velmora, 0); });
    if (o.baseline.isNotEmpty())
        add("baseline", "Velmora baseline", [&] { return loadVelmora(host, o.baseline, 0); });
    if (o.peer)
        add("peer", peerName(0), [&] { return loadPeer(host, 0); });

    const auto loop = DemoDrumLoop::renderBuffer(rate, 8.0);
    const int spanMs = juce::roundToInt(o.seconds * 1000.0);
    Schedule schedule;
    std::vector<std::unique_ptr<Turn>> turns;
    for (int r = 0; r < o.rounds; ++r)
        for (size_t k = 0; k < contenders.size(); ++k)
        {
            auto& c = contenders[(k + static_cast<size_t>(r)) % contenders.size()];
            turns.push_back(std::make_unique<Turn>(c, loop, spanMs));
            turns.back()->addTo(schedule);
        }
    // The last window is gone a moment before the loop ends.
    schedule.then(300, [] {});
    schedule.run();

    std::printf("message thread's CPU time, %% of one core, with the window open, median of %d "
                "spans of %.0f s; the same less the host's empty window; its wake-ups a second\n",
                o.rounds, o.seconds);
    std::printf("%-9s %8s %8s %8s %8s %8s %8s  %s\n", "who", "idle", "playing", "idle-h", "play-h",
                "wakes", "wakes", "window");
    const auto& empty = contenders.front();
    const double hostIdle = median(empty.idle, &Spent::percent);
    const double hostPlaying = median(empty.playing, &Spent::percent);
    for (const auto& c : contenders)
    {
        if (!c.loads || !c.hasWindow)
        {
            std::printf("%-9s %8s %8s %8s %8s %8s %8s  %s: %s\n", c.label.c_str(), "-", "-", "-",
                        "-", "-", "-", c.name.c_str(),
                        c.loads ? "no window through the framework's hosting" : "not loaded");
            continue;
        }
        const double idle = median(c.idle, &Spent::percent);
        const double playing = median(c.playing, &Spent::percent);
        std::printf(
            "%-9s %8.2f %8.2f %8.2f %8.2f %8.0f %8.0f  %s, %s\n", c.label.c_str(), idle, playing,
            idle - hostIdle, playing - hostPlaying, median(c.idle, &Spent::wakesPerSecond),
            median(c.playing, &Spent::wakesPerSecond), c.name.c_str(), c.windowSize.toRawUTF8());
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // The plug-ins write their preset folders and settings into a home of their own;
    // Velmora's window keeps its scale there too, so it opens at scale 1.
    const IsolatedHome home;
    const auto settings = home.path() / "window-settings";
    setenv("VELMORA_SETTINGS_FOLDER", settings.c_str(), 1);

    const juce::ScopedJuceInitialiser_GUI framework;
    const auto options = parse(juce::StringArray(argv, argc));
    return run(options);
}
