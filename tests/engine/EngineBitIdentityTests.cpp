/*
 * Renders one 130000-frame drum-loop signal, under a fixed schedule of prepare and setter calls,
 * through CompressorEngine<float> and through ReferenceCompressor, a float re-statement of its
 * frame built from small Glide, Envelope and Filter parts. Every output sample and gain-reduction
 * value must then match bit for bit, in stereo and in mono. render drives either compressor
 * through control and collects the channels followed by the gain reduction for each frame. compare
 * counts bitwise mismatches and tracks the largest difference. Further tests show that
 * deliberately altered references and a double engine do not match.
 */
#include "CompressorEngine.h"
#include "DemoDrumLoop.h"
#include "ReferenceBiquadDesign.h"
#include "TimeConstantLogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The output high-pass turns a rounding difference anywhere in the frame into an
// audible-size difference (tens of thousands of times larger), so the engine's
// float arithmetic is checked bit for bit against a plain re-statement of it.
namespace
{
// How the re-statement may deliberately deviate, to show the comparison catches
// exactly these mistakes.
enum class Variant
{
    faithful,
    fusedFilter,       // multiply-adds fused in the filter sum
    regroupedFilter,   // the filter sum added up in another order
    doubleDesignFilter // filter coefficients designed in double, then rounded
};

using test::rcLog;
using test::settleLog;

// Gives the per-sample coefficient 1 - exp(log / samples), where samples is the time in seconds
// times the rate; a zero time gives 1, so the value reaches its target in one step instead of
// dividing by zero.
float coefficientFor(float timeMs, float sampleRate, float timeConstantLog)
{
    if (timeMs == 0.0f)
        return 1.0f;
    return 1.0f - std::exp(timeConstantLog / ((timeMs * 0.001f) * sampleRate));
}

// A one-pole glide of current toward a target that jumps exactly onto the target once a step stops
// changing the value.
struct Glide
{
    float current;
    float timeMs = 20.0f;
    float previous = 0.0f;
    float coefficient = 0.0f;

    void rate(float sampleRate)
    {
        coefficient = coefficientFor(timeMs, sampleRate, settleLog);
        // Sets previous to a value unlike current (1 when current is 0, otherwise its negation),
        // so after a rate change a stalled glide must repeat its value once more before it snaps.
        previous = current == 0.0f ? 1.0f : -current;
    }

    float step(float target)
    {
        const float next = (target - current) * coefficient + current;
        // A next value equal to the one before current means the step no longer moves, or only
        // swings between two values, so the glide lands exactly on target; previous takes the
        // target too.
        if (next == previous)
        {
            previous = target;
            current = target;
        }
        else
        {
            previous = current;
            current = next;
        }
        return current;
    }
};

// Rising targets use the attack coefficient and falling ones the release; an equal target, or a
// NaN one, for which both comparisons are false, leaves value untouched.
struct Envelope
{
    float attackMs;
    float releaseMs;
    float attack = 1.0f;
    float release = 1.0f;
    float value = 0.0f;

    void rate(float sampleRate)
    {
        attack = coefficientFor(attackMs, sampleRate, rcLog);
        release = coefficientFor(releaseMs, sampleRate, rcLog);
    }

    float step(float target)
    {
        if (target > value)
            value = (target - value) * attack + value;
        else if (target < value)
            value = (target - value) * release + value;
        return value;
    }
};

// A direct-form-I biquad with separate history per channel, designed by referenceBiquadDesign at q
// 0.5 and 0 dB gain.
struct Filter
{
    int type;
    float frequency;
    float k[5] = {};        // a1, a2, b0, b1, b2
    float state[2][4] = {}; // per channel: x1, x2, y1, y2

    // Designing in double and rounding each coefficient to float is enough to change bits
    // downstream; prepare also clears both channels' history, so a rate change restarts the filter
    // from silence.
    void prepare(float sampleRate, Variant variant)
    {
        if (variant == Variant::doubleDesignFilter)
        {
            const auto d = referenceBiquadDesign<double>(type, frequency, 0.5, 0.0, sampleRate);
            for (size_t i = 0; i < 5; ++i)
                k[i] = static_cast<float>(d[i]);
        }
        else
        {
            const auto f = referenceBiquadDesign<float>(type, frequency, 0.5f, 0.0f, sampleRate);
            std::copy(f.begin(), f.end(), k);
        }
        std::memset(state, 0, sizeof state);
    }

    float step(int channel, float x, Variant variant)
    {
        float* s = state[channel];
        const float a1 = k[0], a2 = k[1], b0 = k[2], b1 = k[3], b2 = k[4];
        float y;
        // The faithful sum adds the feed-forward terms left to right and then subtracts the two
        // feedback terms one at a time; the other variants change only this grouping or fuse the
        // multiply-adds.
        if (variant == Variant::fusedFilter)
            y = std::fma(-a2, s[3],
                         std::fma(-a1, s[2], std::fma(b2, s[1], std::fma(b1, s[0], b0 * x))));
        else if (variant == Variant::regroupedFilter)
            y = (b0 * x + (b1 * s[0] + b2 * s[1])) - (a1 * s[2] + a2 * s[3]);
        else
            y = ((b0 * x + b1 * s[0]) + b2 * s[1]) - a1 * s[2] - a2 * s[3];
        // The history shifts oldest first, so x2 takes the old x1 before x1 is overwritten.
        s[1] = s[0];
        s[0] = x;
        s[3] = s[2];
        s[2] = y;
        return y;
    }
};

// The compressor's frame, written out in float in its stated order.
class ReferenceCompressor
{
public:
    explicit ReferenceCompressor(Variant v) : variant(v) {}

    // Re-rates every glide and envelope without touching their current values, but clears both
    // filters' history.
    void prepare(float sampleRate)
    {
        inputGain.rate(sampleRate);
        fast.rate(sampleRate);
        slow.rate(sampleRate);
        ratio.rate(sampleRate);
        threshold.rate(sampleRate);
        highPass.prepare(sampleRate, variant);
        lowPass.prepare(sampleRate, variant);
        sidechainGain.rate(sampleRate);
        outputGain.rate(sampleRate);
    }

    void setSidechainEnabled(bool enabled) { sidechainEnabled = enabled; }
    // The ratio glides toward 100 in limit mode and toward 4 otherwise.
    void setLimitMode(bool limit) { ratioTarget = limit ? 100.0f : 4.0f; }
    void setThreshold(float db) { thresholdTarget = db; }
    // One call sets both the input trim and the detector feed's trim as a linear gain: 6 dB gives
    // about 1.995.
    void setInputGain(float db) { inputTarget = sidechainTarget = std::pow(10.0f, db / 20.0f); }
    void setOutputGain(float db) { outputTarget = std::pow(10.0f, db / 20.0f); }
    float getGainReduction() const { return gainReductionDb; }

    void processStereo(float* left, float* right, float sidechain)
    {
        float l = *left, r = *right;
        // The detector trim only steps while the feed is enabled, so while it is disabled its
        // glide stays where it stopped.
        if (sidechainEnabled)
            sidechain = sidechain * sidechainGain.step(sidechainTarget);

        const float in = inputGain.step(inputTarget);
        l = l * in;
        r = r * in;

        // The detector reads the feed's magnitude when enabled, else the mean of the trimmed
        // channels' magnitudes.
        const float x =
            sidechainEnabled ? std::fabs(sidechain) : (std::fabs(l) + std::fabs(r)) * 0.5f;
        // Any value under floorGain, silence included, reads as -96 dB instead of reaching log10
        // of zero.
        const float level = x < floorGain ? -96.0f : std::log10(x) * 20.0f;
        const float t = threshold.step(thresholdTarget);
        const float slope = 1.0f - 1.0f / ratio.step(ratioTarget);
        // The reduction target as positive decibels: threshold -20, ratio 4 and level -8 give
        // slope 0.75 and (-20 + 8) × 0.75 = -9, kept by min and negated to 9; a level under the
        // threshold makes the product positive, which min clips to 0.
        const float target = std::min(0.0f, (t - level) * slope) * -1.0f;
        const float f = fast.step(target);
        const float s = slow.step(target);
        // Six tenths of the fast envelope plus four tenths of the slow one, negated, so reduction
        // is reported as negative decibels.
        gainReductionDb = ((1.0f - 0.4f) * f + 0.4f * s) * -1.0f;
        // Back to a linear gain for both channels; 0 dB gives exactly 1.
        const float gain = std::pow(10.0f, gainReductionDb / 20.0f);
        l = gain * l;
        r = gain * r;

        const float out = outputGain.step(outputTarget);
        l = l * out;
        r = r * out;

        // Output gain first, then high-pass, then low-pass, each channel using its own history
        // slot.
        l = highPass.step(0, l, variant);
        r = highPass.step(1, r, variant);
        *left = lowPass.step(0, l, variant);
        *right = lowPass.step(1, r, variant);
    }

    // Mono runs the sample through a stereo frame with an identical copy as the right channel and
    // discards that copy's result.
    void processSample(float* sample, float sidechain)
    {
        float copy = *sample;
        processStereo(sample, &copy, sidechain);
    }

private:
    Variant variant;
    // 10^-4.8, the linear gain of -96 dB.
    const float floorGain = std::pow(10.0f, -4.8f);
    Glide inputGain{1.0f};
    Glide outputGain{1.0f};
    Glide sidechainGain{1.0f};
    Glide ratio{1.0f};
    Glide threshold{0.0f};
    Envelope fast{10.0f, 60.0f};
    Envelope slow{10.0f, 15000.0f};
    Filter highPass{4, 30.0f};
    Filter lowPass{3, 15000.0f};
    float inputTarget = 1.0f, outputTarget = 1.0f, sidechainTarget = 1.0f;
    float ratioTarget = 4.0f, thresholdTarget = 0.0f;
    float gainReductionDb = 0.0f;
    bool sidechainEnabled = false;
};

constexpr int frameCount = 130000;

// The demo drum loop, with a quiet stretch, silence and near-silence (below the
// detector's floor) cut into it, and the loop from another beat as a separate
// detector feed; deterministic.
struct TestSignal
{
    std::vector<float> left, right, sidechain;
};

TestSignal makeSignal()
{
    constexpr auto frames = static_cast<size_t>(frameCount);
    TestSignal s;
    s.left.resize(frames);
    s.right.resize(frames);
    DemoDrumLoop::render(44100.0, s.left.data(), s.right.data(), frameCount);

    auto scale = [&s](size_t from, size_t to, float left, float right)
    {
        for (size_t i = from; i < to; ++i)
        {
            s.left[i] *= left;
            s.right[i] *= right;
        }
    };
    // A factor of 1e-3 takes this stretch 60 dB down, under every threshold the schedule sets, so
    // the compressor releases there.
    scale(20000, 26000, 1.0e-3f, 1.0e-3f);
    scale(70000, 71000, 0.0f, 0.0f);
    scale(71000, 73000, 1.0e-5f, 2.0e-5f);

    // The loop's left channel three sixteenths on, so that the detector's hits fall
    // between the input's.
    constexpr size_t offset = 3 * 6013;
    // Rendered offset frames longer so that, once the first offset samples are dropped, the
    // detector feed still has frameCount samples.
    std::vector<float> laterLeft(frames + offset), laterRight(frames + offset);
    DemoDrumLoop::render(44100.0, laterLeft.data(), laterRight.data(),
                         static_cast<int>(frames + offset));
    // Only the later loop's left channel feeds the detector.
    s.sidechain.assign(laterLeft.begin() + static_cast<std::ptrdiff_t>(offset), laterLeft.end());
    return s;
}

const TestSignal& testSignal()
{
    // Built once on first use and shared by every render, engine and reference alike.
    static const TestSignal signal = makeSignal();
    return signal;
}

// The processor's pattern of calls: prepare and trims at start, a new rate
// later, the threshold once per 512-frame block, the two switches every frame.
template <typename Compressor> void control(Compressor& c, int frame)
{
    if (frame == 0)
    {
        c.prepare(44100.0f);
        c.setSidechainEnabled(false);
        c.setOutputGain(0.0f);
        c.setInputGain(0.0f);
    }
    // A second prepare mid-run at 48 kHz, while the signal itself stays rendered at 44.1 kHz.
    if (frame == 100000)
        c.prepare(48000.0f);
    if (frame % 512 == 0)
    {
        static const float thresholds[] = {-20.0f, -26.5f, -14.0f, -32.0f, -20.25f};
        // Each threshold holds for 40 blocks, 20480 frames, and the five values repeat: frame
        // 61440 gives index 3, -32 dB.
        c.setThreshold(thresholds[(frame / (512 * 40)) % 5]);
    }
    if (frame == 50000)
        c.setInputGain(6.0f);
    if (frame == 80000)
        c.setOutputGain(-3.0f);
    if (frame == 90000)
        c.setInputGain(-4.5f);
    // Limit mode for frames 30000 to 59999, otherwise ratio 4.
    c.setLimitMode(frame >= 30000 && frame < 60000);
    // Back on while the detector feed sounds, and while its trim still has to
    // glide to the gain set at frame 90000.
    c.setSidechainEnabled((frame >= 45000 && frame < 70000) || frame >= 119000);
}

enum class Channels
{
    stereo,
    mono
};

template <typename Sample, typename Compressor>
std::vector<Sample> render(Compressor& c, Channels channels)
{
    const auto& in = testSignal();
    std::vector<Sample> out;
    out.reserve(2 * frameCount);
    for (int i = 0; i < frameCount; ++i)
    {
        control(c, i);
        const auto n = static_cast<size_t>(i);
        Sample l = in.left[n], r = in.right[n];
        if (channels == Channels::stereo)
        {
            c.processStereo(&l, &r, in.sidechain[n]);
            out.push_back(l);
            out.push_back(r);
        }
        else
        {
            c.processSample(&l, in.sidechain[n]);
            out.push_back(l);
        }
        // The gain reduction follows the channels in each frame, so a stereo frame adds three
        // values and a mono one two.
        out.push_back(c.getGainReduction());
    }
    return out;
}

std::vector<float> renderEngine(Channels channels)
{
    CompressorEngine<float> engine;
    return render<float>(engine, channels);
}

std::vector<float> renderReference(Variant variant, Channels channels)
{
    ReferenceCompressor reference(variant);
    return render<float>(reference, channels);
}

std::uint32_t bitsOf(float x)
{
    std::uint32_t b;
    // memcpy reads the bit pattern, so equal bits tell 0 from -0 and let identical NaNs match.
    std::memcpy(&b, &x, sizeof b);
    return b;
}

struct Comparison
{
    size_t mismatches = 0;
    size_t first = 0;
    double largest = 0.0;
};

template <typename A, typename B>
Comparison compare(const std::vector<A>& a, const std::vector<B>& b)
{
    Comparison c;
    // Walks a's length; b must be at least as long.
    for (size_t i = 0; i < a.size(); ++i)
    {
        // The difference is taken in double, so a double engine is measured before rounding, while
        // mismatches compare both sides after rounding to float.
        const double difference = std::abs(static_cast<double>(a[i]) - static_cast<double>(b[i]));
        c.largest = std::max(c.largest, difference);
        if (bitsOf(static_cast<float>(a[i])) != bitsOf(static_cast<float>(b[i])))
        {
            if (c.mismatches == 0)
                c.first = i;
            ++c.mismatches;
        }
    }
    return c;
}

class EngineBitIdentity : public ::testing::TestWithParam<Channels>
{
};

TEST_P(EngineBitIdentity, EveryOutputSampleMatchesThePlainFloatFrame)
{
    const auto engine = renderEngine(GetParam());
    const auto reference = renderReference(Variant::faithful, GetParam());
    // Sizes must agree before compare walks both vectors.
    ASSERT_EQ(engine.size(), reference.size());

    const auto c = compare(engine, reference);
    EXPECT_EQ(c.mismatches, 0u) << "first at value " << c.first << ": engine " << engine[c.first]
                                << ", expected " << reference[c.first] << "; largest difference "
                                << c.largest;

    // The run must actually compress, release and limit to mean anything.
    const size_t stride = GetParam() == Channels::stereo ? 3 : 2;
    float deepest = 0.0f;
    // Starting at stride - 1 visits only the gain-reduction values.
    for (size_t i = stride - 1; i < engine.size(); i += stride)
        deepest = std::min(deepest, engine[i]);
    EXPECT_LT(deepest, -10.0f);
}

INSTANTIATE_TEST_SUITE_P(Channels, EngineBitIdentity,
                         ::testing::Values(Channels::stereo, Channels::mono),
                         [](const ::testing::TestParamInfo<Channels>& p)
                         { return p.param == Channels::stereo ? "stereo" : "mono"; });

// Each altered reference must differ somewhere and by more than 1e-5, so the comparison is shown
// to notice each of these arithmetic changes.
TEST(EngineBitIdentityHasTeeth, ReorderedOrFusedOrDoubleArithmeticIsCaught)
{
    const auto engine = renderEngine(Channels::stereo);
    for (const auto variant :
         {Variant::fusedFilter, Variant::regroupedFilter, Variant::doubleDesignFilter})
    {
        const auto c = compare(engine, renderReference(variant, Channels::stereo));
        EXPECT_GT(c.mismatches, 0u) << "variant " << static_cast<int>(variant);
        EXPECT_GT(c.largest, 1.0e-5) << "variant " << static_cast<int>(variant);
    }
}

TEST(EngineBitIdentityHasTeeth, DoublePrecisionEngineDiffersMeasurably)
{
    const auto single = renderEngine(Channels::stereo);
    // Same signal and schedule through the double engine, its output kept in double.
    CompressorEngine<double> doubleEngine;
    const auto wide = render<double>(doubleEngine, Channels::stereo);

    // Mismatches here are counted after rounding the double output to float.
    const auto c = compare(single, wide);
    // The same compressor: close, but far from the float's own rounding.
    EXPECT_GT(c.largest, 1.0e-4);
    EXPECT_LT(c.largest, 5.0e-2);
    // More than half of all values must differ even after that rounding.
    EXPECT_GT(c.mismatches, single.size() / 2);
}
} // namespace
