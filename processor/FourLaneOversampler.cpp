#include "FourLaneOversampler.h"

// VELMORA_OVERSAMPLER_ONE_LANE=1 builds the portable one-lane form alone, as a
// processor without SSE2 gets it, so that it can be tested where SSE2 is there.
#ifndef VELMORA_OVERSAMPLER_ONE_LANE
#define VELMORA_OVERSAMPLER_ONE_LANE 0
#endif

#if (defined(__SSE2__) || defined(_M_X64)) && !VELMORA_OVERSAMPLER_ONE_LANE
#include <emmintrin.h>
#define VELMORA_FOUR_LANES 1
#else
#define VELMORA_FOUR_LANES 0
#endif

#include <algorithm>
#include <utility>

namespace
{
using Filter = FourLaneOversampler::Filter;
using Form = FourLaneOversampler::Form;
constexpr size_t numLanes = FourLaneOversampler::numLanes;
constexpr size_t maxChannels = FourLaneOversampler::maxChannels;

enum class Direction
{
    up,
    down
};

// The framework's design for one 2x stage at maximum quality: the first stage is
// twice as steep, and each further stage may leave 10 dB more in its stop band.
Filter designFilter(float transitionWidth, float stopbandDb)
{
    const auto structure =
        juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod(
            transitionWidth, stopbandDb);

    // The delayed path starts with its pure one-sample delay, which the polyphase
    // form realises by splitting samples, not by an allpass.
    const auto count = static_cast<size_t>(structure.directPath.size()) +
                       static_cast<size_t>(structure.delayedPath.size() - 1);
    jassert(count <= FourLaneOversampler::maxAllpasses);

    // The framework splits the coefficients by their count, the larger half first.
    Filter filter;
    filter.numDelayed = count / 2;
    filter.numDirect = count - filter.numDelayed;
    size_t k = 0;
    for (auto* section : structure.directPath)
        filter.coefficients[k++] = section->coefficients[0];
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        filter.coefficients[k++] = structure.delayedPath.getObjectPointer(i)->coefficients[0];
    for (size_t a = 0; a < count; ++a)
        std::fill(std::begin(filter.laneCoefficients[a]), std::end(filter.laneCoefficients[a]),
                  filter.coefficients[a]);
    return filter;
}

// --- Where a stage reads and writes: four interleaved lanes, or four channels.

// A stage's own buffer: read by the stage above or below it, written by itself.
struct Interleaved
{
    float* data;
};

struct PlanarSource
{
    std::array<const float*, numLanes> channels;
};

struct PlanarSink
{
    std::array<float*, numLanes> channels;
};

// Points each lane at its channel of the main or dry block, or at `spare` where
// the block lacks a prepared channel, and says which lanes the framework would
// process: not the channels a block lacks, but every lane beyond the prepared
// channels (those carry silence and are never seen).
template <typename Block, typename Pointer>
std::array<bool, numLanes> mapLanes(const Block& main, const Block& dry, size_t numChannels,
                                    typename std::array<Pointer, numLanes>::value_type spare,
                                    std::array<Pointer, numLanes>& channels) noexcept
{
    const size_t mainChannels = std::min(main.getNumChannels(), numChannels);
    const size_t dryChannels = std::min(dry.getNumChannels(), numChannels);
    // An empty block's pointers are never read, and the framework's block does not
    // hand them out (a debug build asserts).
    const bool empty = main.getNumSamples() == 0;
    if (mainChannels == numChannels && dryChannels == numChannels && !empty)
    {
        // Every prepared channel is there: every lane runs.
        for (size_t c = 0; c < maxChannels; ++c)
        {
            const bool prepared = c < numChannels;
            channels[c] = prepared ? main.getChannelPointer(c) : spare;
            channels[maxChannels + c] = prepared ? dry.getChannelPointer(c) : spare;
        }
        return {true, true, true, true};
    }
    std::array<bool, numLanes> active{};
    for (size_t c = 0; c < maxChannels; ++c)
    {
        active[c] = c < mainChannels || c >= numChannels;
        active[maxChannels + c] = c < dryChannels || c >= numChannels;
        channels[c] = c < mainChannels && !empty ? main.getChannelPointer(c) : spare;
        channels[maxChannels + c] = c < dryChannels && !empty ? dry.getChannelPointer(c) : spare;
    }
    return active;
}

// The framework clears filter state that has decayed to near nothing once per
// block, so that silence after a signal stays free of denormals: whatever is not
// below -1e-8 or above 1e-8 (a NaN included) becomes 0.

#if VELMORA_FOUR_LANES

// x < -1e-8 or x > 1e-8 is |x| > 1e-8 (false for NaNs either way), so one
// comparison of the magnitude says what to keep.
__m128 flushTiny(__m128 x) noexcept
{
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
    const __m128 keep = _mm_cmpgt_ps(magnitude, _mm_set1_ps(1.0e-8f));
    return _mm_and_ps(x, keep);
}

void flushTinyState(Filter& filter) noexcept
{
    for (size_t k = 0; k < filter.numDirect + filter.numDelayed; ++k)
        _mm_store_ps(filter.state[k], flushTiny(_mm_load_ps(filter.state[k])));
}

// One instant of the four lanes, or four consecutive instants.

__m128 load1(const Interleaved& s, size_t i) noexcept
{
    return _mm_loadu_ps(s.data + numLanes * i);
}

void load4(const Interleaved& s, size_t i, __m128* x) noexcept
{
    for (size_t j = 0; j < 4; ++j)
        x[j] = load1(s, i + j);
}

void store1(const Interleaved& s, size_t i, __m128 v) noexcept
{
    _mm_storeu_ps(s.data + numLanes * i, v);
}

void store4(const Interleaved& s, size_t i, const __m128* y) noexcept
{
    for (size_t j = 0; j < 4; ++j)
        store1(s, i + j, y[j]);
}

__m128 load1(const PlanarSource& s, size_t i) noexcept
{
    return _mm_setr_ps(s.channels[0][i], s.channels[1][i], s.channels[2][i], s.channels[3][i]);
}

// Four consecutive samples of every channel, turned into four instants.
void load4(const PlanarSource& s, size_t i, __m128* x) noexcept
{
    __m128 r0 = _mm_loadu_ps(s.channels[0] + i);
    __m128 r1 = _mm_loadu_ps(s.channels[1] + i);
    __m128 r2 = _mm_loadu_ps(s.channels[2] + i);
    __m128 r3 = _mm_loadu_ps(s.channels[3] + i);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    x[0] = r0;
    x[1] = r1;
    x[2] = r2;
    x[3] = r3;
}

void store1(const PlanarSink& s, size_t i, __m128 v) noexcept
{
    alignas(16) float lanes[numLanes];
    _mm_store_ps(lanes, v);
    for (size_t lane = 0; lane < numLanes; ++lane)
        s.channels[lane][i] = lanes[lane];
}

void store4(const PlanarSink& s, size_t i, const __m128* y) noexcept
{
    __m128 r0 = y[0];
    __m128 r1 = y[1];
    __m128 r2 = y[2];
    __m128 r3 = y[3];
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_storeu_ps(s.channels[0] + i, r0);
    _mm_storeu_ps(s.channels[1] + i, r1);
    _mm_storeu_ps(s.channels[2] + i, r2);
    _mm_storeu_ps(s.channels[3] + i, r3);
}

// --- The four-lane filters, with the allpass counts fixed so that the state
// lives in registers.

template <size_t Direct, size_t Delayed> struct LaneFilters
{
    static constexpr size_t count = Direct + Delayed;

    __m128 c[count > 0 ? count : 1];
    __m128 v[count > 0 ? count : 1];

    explicit LaneFilters(const Filter& f) noexcept
    {
        for (size_t k = 0; k < count; ++k)
        {
            c[k] = _mm_load_ps(f.laneCoefficients[k]);
            v[k] = _mm_load_ps(f.state[k]);
        }
    }

    // Puts the state back as the block leaves it, flushed as flushTinyState()
    // flushes it: the same values, without reading them back.
    void saveFlushed(Filter& f) const noexcept
    {
        for (size_t k = 0; k < count; ++k)
            _mm_store_ps(f.state[k], flushTiny(v[k]));
    }

    // output = alpha * input + v; v = input - alpha * output: the framework's
    // first-order allpass, as separate multiplies and adds.
    static inline __m128 allpass(__m128 alpha, __m128& state, __m128 input) noexcept
    {
        const __m128 output = _mm_add_ps(_mm_mul_ps(alpha, input), state);
        state = _mm_sub_ps(input, _mm_mul_ps(alpha, output));
        return output;
    }

    inline __m128 direct(__m128 x) noexcept
    {
        for (size_t k = 0; k < Direct; ++k)
            x = allpass(c[k], v[k], x);
        return x;
    }

    inline __m128 delayed(__m128 x) noexcept
    {
        for (size_t k = Direct; k < count; ++k)
            x = allpass(c[k], v[k], x);
        return x;
    }
};

// Each input sample gives the direct path's result and then the delayed path's.
template <size_t Direct, size_t Delayed, typename Source, typename Sink>
void upsampleLanes(Filter& filter, const Source& source, const Sink& sink, size_t numInput) noexcept
{
    LaneFilters<Direct, Delayed> lanes(filter);
    size_t i = 0;
    for (; i + 4 <= numInput; i += 4)
    {
        __m128 x[4];
        load4(source, i, x);
        __m128 y[8];
        for (size_t j = 0; j < 4; ++j)
        {
            y[2 * j] = lanes.direct(x[j]);
            y[2 * j + 1] = lanes.delayed(x[j]);
        }
        store4(sink, 2 * i, y);
        store4(sink, 2 * i + 4, y + 4);
    }
    for (; i < numInput; ++i)
    {
        const __m128 x = load1(source, i);
        store1(sink, 2 * i, lanes.direct(x));
        store1(sink, 2 * i + 1, lanes.delayed(x));
    }
    lanes.saveFlushed(filter);
}

// Even samples go through the direct path, odd ones through the delayed path,
// whose result joins the next output.
template <size_t Direct, size_t Delayed, typename Source, typename Sink>
void downsampleLanes(Filter& filter, const Source& source, const Sink& sink,
                     size_t numOutput) noexcept
{
    LaneFilters<Direct, Delayed> lanes(filter);
    const __m128 half = _mm_set1_ps(0.5f);
    __m128 delay = _mm_load_ps(filter.delay);

    auto step = [&](__m128 even, __m128 odd) noexcept
    {
        const __m128 directOut = lanes.direct(even);
        const __m128 out = _mm_mul_ps(_mm_add_ps(delay, directOut), half);
        delay = lanes.delayed(odd);
        return out;
    };

    size_t j = 0;
    for (; j + 4 <= numOutput; j += 4)
    {
        __m128 x[8];
        load4(source, 2 * j, x);
        load4(source, 2 * j + 4, x + 4);
        __m128 y[4];
        for (size_t q = 0; q < 4; ++q)
            y[q] = step(x[2 * q], x[2 * q + 1]);
        store4(sink, j, y);
    }
    for (; j < numOutput; ++j)
        store1(sink, j, step(load1(source, 2 * j), load1(source, 2 * j + 1)));

    _mm_store_ps(filter.delay, delay);
    lanes.saveFlushed(filter);
}

// --- Dispatch on the allpass counts.

constexpr size_t maxDirect = 4;
constexpr size_t maxDelayed = 4;

template <typename Source, typename Sink>
using LaneFunction = void (*)(Filter&, const Source&, const Sink&, size_t) noexcept;

template <Direction direction, typename Source, typename Sink, size_t... Index>
constexpr auto makeTable(std::index_sequence<Index...>)
{
    constexpr size_t columns = maxDelayed + 1;
    if constexpr (direction == Direction::up)
        return std::array<LaneFunction<Source, Sink>, sizeof...(Index)>{
            &upsampleLanes<Index / columns + 1, Index % columns, Source, Sink>...};
    else
        return std::array<LaneFunction<Source, Sink>, sizeof...(Index)>{
            &downsampleLanes<Index / columns + 1, Index % columns, Source, Sink>...};
}

// Runs the four-lane form and flushes the state at its end; false if the counts
// have none.
template <Direction direction, typename Source, typename Sink>
bool runLanes(Filter& filter, const Source& source, const Sink& sink, size_t count) noexcept
{
    if (filter.numDirect < 1 || filter.numDirect > maxDirect || filter.numDelayed > maxDelayed)
        return false;
    static constexpr auto table =
        makeTable<direction, Source, Sink>(std::make_index_sequence<maxDirect*(maxDelayed + 1)>{});
    table[(filter.numDirect - 1) * (maxDelayed + 1) + filter.numDelayed](filter, source, sink,
                                                                         count);
    return true;
}

#else

void flushTinyState(Filter& filter) noexcept
{
    for (size_t k = 0; k < filter.numDirect + filter.numDelayed; ++k)
        for (auto& x : filter.state[k])
            if (!(x < -1.0e-8f || x > 1.0e-8f))
                x = 0.0f;
}

// Without SSE2, or with VELMORA_OVERSAMPLER_ONE_LANE, every lane takes the
// one-lane form below.
template <Direction, typename Source, typename Sink>
bool runLanes(Filter&, const Source&, const Sink&, size_t) noexcept
{
    return false;
}

#endif

// --- The same filters one lane at a time (the state flushed afterwards): for
// blocks that bring fewer channels than were prepared (the framework leaves the
// missing channels' state alone), for allpass counts that have no four-lane
// form, and for every block where the four-lane form is not built.

void upsampleLane(Filter& f, size_t lane, const float* in, size_t inStride, float* out,
                  size_t outStride, size_t numInput) noexcept
{
    const size_t count = f.numDirect + f.numDelayed;
    for (size_t i = 0; i < numInput; ++i)
    {
        float input = in[i * inStride];
        for (size_t k = 0; k < count; ++k)
        {
            if (k == f.numDirect)
            {
                out[2 * i * outStride] = input;
                input = in[i * inStride];
            }
            const float alpha = f.coefficients[k];
            const float output = alpha * input + f.state[k][lane];
            f.state[k][lane] = input - alpha * output;
            input = output;
        }
        if (f.numDelayed == 0)
        {
            out[2 * i * outStride] = input;
            input = in[i * inStride];
        }
        out[(2 * i + 1) * outStride] = input;
    }
}

void downsampleLane(Filter& f, size_t lane, const float* in, size_t inStride, float* out,
                    size_t outStride, size_t numOutput) noexcept
{
    const size_t count = f.numDirect + f.numDelayed;
    float delay = f.delay[lane];
    for (size_t i = 0; i < numOutput; ++i)
    {
        float input = in[2 * i * inStride];
        float directOut = 0.0f;
        for (size_t k = 0; k < count; ++k)
        {
            if (k == f.numDirect)
            {
                directOut = input;
                input = in[(2 * i + 1) * inStride];
            }
            const float alpha = f.coefficients[k];
            const float output = alpha * input + f.state[k][lane];
            f.state[k][lane] = input - alpha * output;
            input = output;
        }
        if (f.numDelayed == 0)
        {
            directOut = input;
            input = in[(2 * i + 1) * inStride];
        }
        out[i * outStride] = (delay + directOut) * 0.5f;
        delay = input;
    }
    f.delay[lane] = delay;
}

// Where lane `lane` of a source or sink lies, and how far apart its samples are.
struct LaneView
{
    float* data;
    size_t stride;
};

LaneView laneOf(const Interleaved& s, size_t lane) noexcept
{
    return {s.data + lane, numLanes};
}
LaneView laneOf(const PlanarSink& s, size_t lane) noexcept
{
    return {s.channels[lane], 1};
}
LaneView laneOf(const PlanarSource& s, size_t lane) noexcept
{
    return {const_cast<float*>(s.channels[lane]), 1};
}

// One filter over a block in the given direction: the four-lane form when every
// lane runs and the counts have one, else each running lane on its own, the
// state flushed after. Records which form ran.
template <Direction direction, typename Source, typename Sink>
void runFilter(Filter& filter, const Source& source, const Sink& sink, size_t count,
               const std::array<bool, numLanes>& active) noexcept
{
    const bool all = std::all_of(active.begin(), active.end(), [](bool a) { return a; });
    if (all && runLanes<direction>(filter, source, sink, count))
    {
        filter.lastForm = Form::fourLanes;
        return;
    }
    for (size_t lane = 0; lane < numLanes; ++lane)
    {
        if (!active[lane])
            continue;
        const auto in = laneOf(source, lane);
        const auto out = laneOf(sink, lane);
        if constexpr (direction == Direction::up)
            upsampleLane(filter, lane, in.data, in.stride, out.data, out.stride, count);
        else
            downsampleLane(filter, lane, in.data, in.stride, out.data, out.stride, count);
    }
    flushTinyState(filter);
    filter.lastForm = Form::oneLaneAtATime;
}

// Calls run(low, high) with the two ends of stage `stage` of `last + 1`: at the
// low end the block at the host's rate (the first stage) or the buffer of the
// stage below, at the high end the top-rate buffer (the last stage) or the
// stage's own buffer. Going up a stage reads its low end and writes its high
// end; going down, the other way round.
template <typename HostEnd, typename TopEnd, typename Run>
void withStageEnds(size_t stage, size_t last, const HostEnd& host, float* belowBuffer,
                   float* ownBuffer, const TopEnd& top, Run&& run) noexcept
{
    auto withHighEnd = [&](const auto& low)
    {
        if (stage == last)
            run(low, top);
        else
            run(low, Interleaved{ownBuffer});
    };
    if (stage == 0)
        withHighEnd(host);
    else
        withHighEnd(Interleaved{belowBuffer});
}

constexpr std::array<bool, numLanes> allLanes{true, true, true, true};
} // namespace

FourLaneOversampler::FourLaneOversampler(size_t channels, size_t numStages)
    : numChannels(std::clamp<size_t>(channels, 1, maxChannels))
{
    jassert(channels >= 1 && channels <= maxChannels);
    jassert(numStages >= 1 && numStages <= 3);

    for (size_t n = 0; n < numStages; ++n)
    {
        const float steeper = n == 0 ? 0.5f : 1.0f;
        Stage stage;
        stage.up = designFilter(0.10f * steeper, -90.0f + 10.0f * static_cast<float>(n));
        stage.down = designFilter(0.12f * steeper, -75.0f + 10.0f * static_cast<float>(n));
        stages.push_back(std::move(stage));
    }

    // The latency is the framework's own figure for the same filters.
    const juce::dsp::Oversampling<float> reference(
        1, numStages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    latency = reference.getLatencyInSamples();
}

void FourLaneOversampler::initProcessing(size_t maximumSamplesBeforeOversampling)
{
    preparedSamples = maximumSamplesBeforeOversampling;
    size_t samples = maximumSamplesBeforeOversampling;
    for (size_t s = 0; s < stages.size(); ++s)
    {
        samples *= 2;
        if (s + 1 < stages.size())
            stages[s].interleaved.assign(samples * numLanes, 0.0f);
    }
    topRate.setSize(static_cast<int>(numLanes), static_cast<int>(samples), false, false, true);
    silence.assign(std::max<size_t>(maximumSamplesBeforeOversampling, 1), 0.0f);
    discard.assign(std::max<size_t>(maximumSamplesBeforeOversampling, 1), 0.0f);

    for (size_t c = 0; c < maxChannels; ++c)
    {
        mainChannels[c] = topRate.getWritePointer(static_cast<int>(c));
        dryChannels[c] = topRate.getWritePointer(static_cast<int>(maxChannels + c));
    }
    reset();
}

void FourLaneOversampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        for (auto* filter : {&stage.up, &stage.down})
        {
            for (auto& allpass : filter->state)
                std::fill(std::begin(allpass), std::end(allpass), 0.0f);
            std::fill(std::begin(filter->delay), std::end(filter->delay), 0.0f);
        }
        std::fill(stage.interleaved.begin(), stage.interleaved.end(), 0.0f);
    }
    topRate.clear();
    topRateSamples = 0;
}

void FourLaneOversampler::processSamplesUp(const juce::dsp::AudioBlock<const float>& main,
                                           const juce::dsp::AudioBlock<const float>& dry) noexcept
{
    const size_t numInput = main.getNumSamples();
    jassert(dry.getNumSamples() == numInput && numInput <= preparedSamples);

    // Channels that the framework would not process: those the block lacks
    // although they were prepared. Lanes beyond the prepared channels carry
    // silence and are never seen.
    PlanarSource input{};
    const auto active = mapLanes(main, dry, numChannels, silence.data(), input.channels);

    const PlanarSink top{{topRate.getWritePointer(0), topRate.getWritePointer(1),
                          topRate.getWritePointer(2), topRate.getWritePointer(3)}};
    const size_t last = stages.size() - 1;

    size_t count = numInput;
    for (size_t s = 0; s <= last; ++s)
    {
        withStageEnds(s, last, input, s > 0 ? stages[s - 1].interleaved.data() : nullptr,
                      stages[s].interleaved.data(), top,
                      [&](const auto& low, const auto& high) {
                          runFilter<Direction::up>(stages[s].up, low, high, count,
                                                   s == 0 ? active : allLanes);
                      });
        count *= 2;
    }
    topRateSamples = count;
}

juce::dsp::AudioBlock<float> FourLaneOversampler::getMainBlock() noexcept
{
    return juce::dsp::AudioBlock<float>(mainChannels.data(), numChannels, topRateSamples);
}

juce::dsp::AudioBlock<float> FourLaneOversampler::getDryBlock() noexcept
{
    return juce::dsp::AudioBlock<float>(dryChannels.data(), numChannels, topRateSamples);
}

void FourLaneOversampler::processSamplesDown(juce::dsp::AudioBlock<float>& main,
                                             juce::dsp::AudioBlock<float>& dry) noexcept
{
    const size_t numOutput = main.getNumSamples();
    jassert(dry.getNumSamples() == numOutput && numOutput <= preparedSamples);

    PlanarSink output{};
    const auto active = mapLanes(main, dry, numChannels, discard.data(), output.channels);

    const PlanarSource top{{topRate.getReadPointer(0), topRate.getReadPointer(1),
                            topRate.getReadPointer(2), topRate.getReadPointer(3)}};
    const size_t last = stages.size() - 1;

    // Each stage takes its own rate down into the buffer of the stage below it.
    for (size_t s = last + 1; s-- > 0;)
    {
        withStageEnds(s, last, output, s > 0 ? stages[s - 1].interleaved.data() : nullptr,
                      stages[s].interleaved.data(), top,
                      [&](const auto& low, const auto& high)
                      {
                          runFilter<Direction::down>(stages[s].down, high, low, numOutput << s,
                                                     s == 0 ? active : allLanes);
                      });
    }
}
