// processBlock at 48 kHz in 512-frame blocks on a drum loop that the compressor
// works on, at each oversampling factor. Reports the time per stereo frame and
// the realtime factor (seconds of audio processed per second of CPU).
#include "DemoDrumLoop.h"
#include "GuipluginAudioProcessor.h"
#include "IsolatedHome.h"
#include "ParameterIds.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

void set(GuipluginAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.getValueTreeState().getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

void processBlock(benchmark::State& state)
{
    GuipluginAudioProcessor p;
    set(p, ParameterIds::os, static_cast<float>(state.range(0)));
    set(p, ParameterIds::knob6, 12.0f);
    set(p, ParameterIds::knob5, 40.0f);
    set(p, ParameterIds::drivePower, 1.0f);
    set(p, ParameterIds::knob7, 10.0f);
    p.setRateAndBufferSizeDetails(rate, blockSize);
    p.prepareToPlay(rate, blockSize);

    const auto loop = DemoDrumLoop::render(rate, 8.0);
    const int blocks = loop.getNumSamples() / blockSize;
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    int next = 0;
    float reduction = 1.0f;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom(ch, 0, loop, ch, next * blockSize, blockSize);
        p.processBlock(block, midi);
        benchmark::DoNotOptimize(block.getReadPointer(0));
        reduction = std::min(reduction, p.gainReductionLevel.load());
        next = (next + 1) % blocks;
    }

    const auto frames = static_cast<double>(state.iterations()) * blockSize;
    // Seconds per frame (shown with an SI prefix, "n" for nanoseconds) and seconds
    // of audio per second of CPU time.
    state.counters["time_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] =
        benchmark::Counter(frames / rate, benchmark::Counter::kIsRate);
    // The needle's lowest point: below 0.999 means the loop was compressed.
    state.counters["needle_min"] = reduction;
    state.SetLabel(p.oversamplingChoices[static_cast<int>(state.range(0))].toStdString());
}
} // namespace

BENCHMARK(processBlock)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    const IsolatedHome home;
    const juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
