#include "CompressorEngine.h"
#include "DemoDrumLoop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

// Nanoseconds per stereo frame of the compressor at 48 kHz on a loop that keeps it
// compressing, against the least any frame has to do: one log10f for the level
// and one powf for the gain.
namespace
{
constexpr float sampleRate = 48000.0f;
constexpr size_t loopFrames = 2 * 48000; // the demo drum loop's first two seconds

struct DrumLoop
{
    std::vector<float> left, right;
};

DrumLoop makeDrumLoop()
{
    DrumLoop loop;
    loop.left.resize(loopFrames);
    loop.right.resize(loopFrames);
    DemoDrumLoop::render(sampleRate, loop.left.data(), loop.right.data(),
                         static_cast<int>(loopFrames));
    return loop;
}

const DrumLoop& drumLoop()
{
    static const DrumLoop loop = makeDrumLoop();
    return loop;
}

void runEngine(CompressorEngine<float>& engine, const DrumLoop& in, std::vector<float>& outLeft,
               std::vector<float>& outRight)
{
    for (size_t i = 0; i < loopFrames; ++i)
    {
        float l = in.left[i];
        float r = in.right[i];
        engine.processStereo(&l, &r, 0.0f);
        outLeft[i] = l;
        outRight[i] = r;
    }
}

// The static curve of the same compressor with nothing around it.
void runFloor(const DrumLoop& in, std::vector<float>& outLeft, std::vector<float>& outRight)
{
    for (size_t i = 0; i < loopFrames; ++i)
    {
        const float l = in.left[i];
        const float r = in.right[i];
        const float level = std::log10((std::fabs(l) + std::fabs(r)) * 0.5f) * 20.0f;
        const float gain = std::pow(10.0f, std::min(0.0f, (-20.0f - level) * 0.75f) / 20.0f);
        outLeft[i] = gain * l;
        outRight[i] = gain * r;
    }
}

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The same loop through the block operation, in blocks of the processor's usual
// size; the copies in and out are part of the time, as the per-frame loop's are.
void runEngineInBlocks(CompressorEngine<float>& engine, const DrumLoop& in,
                       std::vector<float>& outLeft, std::vector<float>& outRight)
{
    constexpr size_t blockFrames = 512;
    for (size_t start = 0; start < loopFrames; start += blockFrames)
    {
        const size_t n = std::min(blockFrames, loopFrames - start);
        std::copy_n(in.left.data() + start, n, outLeft.data() + start);
        std::copy_n(in.right.data() + start, n, outRight.data() + start);
        engine.processBlock(outLeft.data() + start, outRight.data() + start, nullptr, 1.0f, n);
    }
}

// Reports the engine's time; the floor runs interleaved with it, on the same data
// and under the same conditions, for the ratio.
template <void (*run)(CompressorEngine<float>&, const DrumLoop&, std::vector<float>&,
                      std::vector<float>&)>
void measureAgainstFloor(benchmark::State& state)
{
    const auto& loop = drumLoop();
    CompressorEngine<float> engine;
    engine.prepare(sampleRate);
    engine.setSidechainEnabled(false);
    engine.setOutputGain(0.0f);
    engine.setInputGain(0.0f);
    engine.setLimitMode(false);
    engine.setThreshold(-20.0f);

    std::vector<float> outLeft(loopFrames), outRight(loopFrames);
    std::vector<float> floorLeft(loopFrames), floorRight(loopFrames);

    // One untimed pass lets the start-up glides settle and shows the loop compresses.
    float deepest = 0.0f;
    for (size_t i = 0; i < loopFrames; ++i)
    {
        float l = loop.left[i];
        float r = loop.right[i];
        engine.processStereo(&l, &r, 0.0f);
        deepest = std::min(deepest, engine.getGainReduction());
    }

    double engineSeconds = 0.0;
    double floorSeconds = 0.0;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        run(engine, loop, outLeft, outRight);
        const auto engineDone = Clock::now();
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::DoNotOptimize(outRight.data());
        benchmark::ClobberMemory();

        const auto floorStart = Clock::now();
        runFloor(loop, floorLeft, floorRight);
        const auto floorDone = Clock::now();
        benchmark::DoNotOptimize(floorLeft.data());
        benchmark::DoNotOptimize(floorRight.data());
        benchmark::ClobberMemory();

        const double seconds = secondsBetween(start, engineDone);
        state.SetIterationTime(seconds);
        engineSeconds += seconds;
        floorSeconds += secondsBetween(floorStart, floorDone);
    }

    const double frames = static_cast<double>(state.iterations()) * loopFrames;
    state.counters["ns/frame"] = engineSeconds * 1e9 / frames;
    state.counters["floor ns/frame"] = floorSeconds * 1e9 / frames;
    state.counters["x floor"] = engineSeconds / floorSeconds;
    state.counters["deepest GR dB"] = deepest;
}

void EngineProcessStereo(benchmark::State& state)
{
    measureAgainstFloor<runEngine>(state);
}
BENCHMARK(EngineProcessStereo)->UseManualTime()->Unit(benchmark::kMicrosecond);

void EngineProcessBlock(benchmark::State& state)
{
    measureAgainstFloor<runEngineInBlocks>(state);
}
BENCHMARK(EngineProcessBlock)->UseManualTime()->Unit(benchmark::kMicrosecond);

void Floor(benchmark::State& state)
{
    const auto& loop = drumLoop();
    std::vector<float> outLeft(loopFrames), outRight(loopFrames);
    double floorSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        runFloor(loop, outLeft, outRight);
        const auto done = Clock::now();
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::DoNotOptimize(outRight.data());
        benchmark::ClobberMemory();
        const double seconds = secondsBetween(start, done);
        state.SetIterationTime(seconds);
        floorSeconds += seconds;
    }
    const double frames = static_cast<double>(state.iterations()) * loopFrames;
    state.counters["ns/frame"] = floorSeconds * 1e9 / frames;
}
BENCHMARK(Floor)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
