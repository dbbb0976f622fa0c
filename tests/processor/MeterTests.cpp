#include "EnvelopeFollower.h"
#include "GainReductionNeedle.h"
#include "ProcessorTestSupport.h"
#include "RmsWindowBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

TEST(PeakFollower, RisesAtOnceAndFallsWithATenthOfASecond)
{
    PeakFollower at44(44100.0f), at48(48000.0f);
    EXPECT_NEAR(at44.getFallCoefficient(), 2.2674e-4f, 1e-8f);
    EXPECT_NEAR(at48.getFallCoefficient(), 2.0832e-4f, 1e-8f);

    EXPECT_EQ(at48.processSample(0.5f), 0.5f);
    float v = 0.0f;
    for (int i = 0; i < 4800; ++i)
        v = at48.processSample(0.0f);
    EXPECT_NEAR(v, 0.5f * std::exp(-1.0f), 2e-4f);

    PeakFollower f(48000.0f);
    EXPECT_EQ(f.processSample(-0.8f), 0.8f);
    EXPECT_EQ(f.processSample(0.8f), 0.8f);
    EXPECT_EQ(f.processSample(-0.8f), 0.8f);
    f.setSampleRate(96000.0f);
    EXPECT_EQ(f.getEnvelope(), 0.0f);
}

TEST(PeakFollower, NotANumberStaysUntilReRatedAndInfinityTurnsIntoIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    PeakFollower f(48000.0f);
    f.processSample(0.3f);
    EXPECT_TRUE(std::isnan(f.processSample(nan)));
    EXPECT_TRUE(std::isnan(f.processSample(0.9f)));
    EXPECT_TRUE(std::isnan(f.processSample(0.0f)));
    f.setSampleRate(48000.0f);
    EXPECT_EQ(f.processSample(0.25f), 0.25f);

    EXPECT_EQ(f.processSample(-inf), inf);
    EXPECT_TRUE(std::isnan(f.processSample(0.5f)));
}

TEST(RmsWindow, CountsBlocksOfThePreparedSizeIn300Ms)
{
    const int blockSizes[] = {64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};
    const struct
    {
        float rate;
        std::size_t lengths[9];
    } rows[] = {
        {44100.0f, {206, 103, 51, 25, 12, 6, 3, 1, 0}},
        {48000.0f, {225, 112, 56, 28, 14, 7, 3, 1, 0}},
        {96000.0f, {450, 225, 112, 56, 28, 14, 7, 3, 1}},
    };
    for (const auto& row : rows)
        for (size_t i = 0; i < std::size(blockSizes); ++i)
        {
            RmsWindow w;
            w.prepare(row.rate, static_cast<float>(blockSizes[i]), 300);
            EXPECT_EQ(w.getWindowLength(), row.lengths[i]) << row.rate << " Hz, " << blockSizes[i];
        }

    RmsWindow nonsense;
    nonsense.prepare(48000.0f, 0.0f, 300);
    EXPECT_EQ(nonsense.getWindowLength(), 0u);
}

TEST(RmsWindow, AveragesTheLastBlocksCountingEmptySlotsAsSilence)
{
    RmsWindow w;
    w.prepare(44100.0f, 512.0f, 300);
    ASSERT_EQ(w.getWindowLength(), 25u);
    EXPECT_EQ(w.getRmsLevel(), 0.0f);
    for (int k = 1; k <= 25; ++k)
    {
        w.push(0.4f);
        EXPECT_NEAR(w.getRmsLevel(), 0.4f * std::sqrt(static_cast<float>(k) / 25.0f), 1e-6f) << k;
    }
    w.push(0.0f); // overwrites the first slot
    EXPECT_NEAR(w.getRmsLevel(), 0.4f * std::sqrt(24.0f / 25.0f), 1e-6f);

    // Preparing again drops what it held.
    w.prepare(44100.0f, 512.0f, 300);
    EXPECT_EQ(w.getRmsLevel(), 0.0f);

    RmsWindow one;
    one.prepare(96000.0f, 16384.0f, 300);
    ASSERT_EQ(one.getWindowLength(), 1u);
    one.push(-0.7f);
    EXPECT_FLOAT_EQ(one.getRmsLevel(), 0.7f);

    RmsWindow none;
    none.prepare(44100.0f, 16384.0f, 300);
    none.push(1.0f);
    EXPECT_EQ(none.getRmsLevel(), 0.0f);
}

TEST(RmsWindow, NotANumberLastsUntilItIsOverwritten)
{
    RmsWindow w;
    w.prepare(96000.0f, 8192.0f, 300);
    ASSERT_EQ(w.getWindowLength(), 3u);
    w.push(std::numeric_limits<float>::quiet_NaN());
    w.push(0.1f);
    w.push(0.1f);
    EXPECT_TRUE(std::isnan(w.getRmsLevel()));
    w.push(0.1f);
    EXPECT_NEAR(w.getRmsLevel(), 0.1f, 1e-7f);
}

TEST(EnvelopeFollower, UsesTimeAFallingAndTimeBRisingWithoutRectifying)
{
    EnvelopeFollower f(48000.0f, 0.1f, 0.001f);
    // The exponential in single precision, the step from 1 in double.
    EXPECT_EQ(f.getCoefficientA(), 1.0 - static_cast<double>(std::exp(-1.0f / (48000.0f * 0.1f))));
    EXPECT_EQ(f.getCoefficientB(),
              1.0 - static_cast<double>(std::exp(-1.0f / (48000.0f * 0.001f))));

    const float rising = f.processSample(1.0f);
    EXPECT_NEAR(rising, f.getCoefficientB(), 1e-7);
    const float falling = f.processSample(-1.0f);
    EXPECT_NEAR(falling, rising + (-1.0f - rising) * f.getCoefficientA(), 1e-7);
    EXPECT_LT(falling, rising);

    f.setTimeA(0.001f);
    EXPECT_DOUBLE_EQ(f.getCoefficientA(), f.getCoefficientB());
    f.setSampleRate(96000.0f);
    EXPECT_EQ(f.getCoefficientB(),
              1.0 - static_cast<double>(std::exp(-1.0f / (96000.0f * 0.001f))));
    EXPECT_EQ(f.processSample(0.0f), 0.0f);
}

TEST(GainReductionNeedle, FollowsTheScaleCurve)
{
    GuipluginAudioProcessor p;
    const std::pair<double, float> points[] = {
        {0.0, 0.99942333f},   {-1.0, 0.88513815f},   {-3.0, 0.64529234f},    {-6.0, 0.39585945f},
        {-10.0, 0.21587734f}, {-20.0, 0.051985744f}, {-40.0, 0.0043508969f},
    };
    for (const auto& [dB, position] : points)
        EXPECT_NEAR(p.gainReductionToMeter(test::decibelsToGain(dB)), position, 2e-7f) << dB;

    EXPECT_NEAR(p.gainReductionToMeter(0.0), 0.000265126f, 1e-9f);
    // Outside the range of real gains the polynomial runs off; the clamp holds.
    EXPECT_EQ(p.gainReductionToMeter(-1.0), 1.0f);
    EXPECT_EQ(p.gainReductionToMeter(2.0), 0.0f);
    float previous = -1.0f;
    for (int i = 0; i <= 1000; ++i)
    {
        const float v = p.gainReductionToMeter(i / 1000.0);
        EXPECT_GE(v, previous);
        previous = v;
    }
}

// The needle computes the curve by a shorter way, and falls back on the curve as
// written where the shorter way could round to another float; every reduction
// must show the curve's own float, also when it comes again and when it repeats
// the one before.
TEST(GainReductionNeedle, ShowsTheCurvesOwnFloatForEveryReduction)
{
    std::vector<float> reductions;
    // Every 997th float from -0 down past -300 dB, through every exponent.
    for (std::uint32_t bits = 0x80000000u;; bits += 997u)
    {
        float dB;
        std::memcpy(&dB, &bits, sizeof dB);
        reductions.push_back(dB);
        if (dB < -310.0f)
            break;
    }
    const float inf = std::numeric_limits<float>::infinity();
    for (const float dB :
         {0.0f, -0.0f, -300.0f, -300.001f, -1000.0f, 0.5f, 24.0f, -inf, inf,
          std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min()})
        reductions.push_back(dB);

    GainReductionNeedle needle;
    for (const float dB : reductions)
    {
        const float curve = GainReductionNeedle::exactPositionFor(dB);
        ASSERT_TRUE(test::sameBits(needle.positionFor(dB), curve)) << dB << " dB";
        ASSERT_TRUE(test::sameBits(needle.positionFor(dB), curve)) << dB << " dB, again";
    }
    // Back and forth between two reductions.
    for (const float dB : {-6.0f, -12.0f, -6.0f, -0.0f, 0.0f, -12.0f})
        ASSERT_TRUE(
            test::sameBits(needle.positionFor(dB), GainReductionNeedle::exactPositionFor(dB)))
            << dB << " dB";
}

TEST(Meters, ReadZeroUntilTheFirstBlockAndKeepTheirLayout)
{
    GuipluginAudioProcessor p;
    EXPECT_EQ(p.gainReductionLevel.load(), 0.0f);
    for (auto* m :
         {&p.inputLevelsLeft, &p.inputLevelsRight, &p.outputLevelsLeft, &p.outputLevelsRight})
    {
        EXPECT_EQ(m->peak.load(), 0.0f);
        EXPECT_EQ(m->rms.load(), 0.0f);
        // The level meter reads the pair through a plain pointer to its first float.
        const auto* asFloats = reinterpret_cast<const float*>(&m->peak);
        EXPECT_EQ(static_cast<const void*>(asFloats + 1), static_cast<const void*>(&m->rms));
    }
    test::prepare(p, 48000.0, 512);
    EXPECT_EQ(p.gainReductionLevel.load(), 0.0f);

    auto b = test::constantSignal(2, 512, {0.0f, 0.0f});
    juce::MidiBuffer midi;
    p.processBlock(b, midi);
    EXPECT_NEAR(p.gainReductionLevel.load(), 0.99942333f, 1e-7f);
}

namespace
{
// The level of the last n squares, summed exactly (in long double).
float exactWindowLevel(const std::vector<float>& squares, std::size_t end, std::size_t n)
{
    long double sum = 0.0L;
    for (std::size_t i = end - std::min(end, n); i < end; ++i)
        sum += squares[i];
    return static_cast<float>(std::sqrt(sum / static_cast<long double>(n)));
}
} // namespace

// A host that prepares blocks of one or a few samples makes the window thousands
// of blocks long (14,400 at 48 kHz and a block of 1), and summing it every block
// cost more than the audio. Such a window keeps a running sum instead: the level
// is the window's to within the float's rounding, through a loud stretch that
// later leaves the window and through quiet that follows it.
TEST(RmsWindow, ALongWindowShowsTheLevelOfTheWholeWindow)
{
    const struct
    {
        float rate, block;
    } rows[] = {{48000.0f, 1.0f}, {44100.0f, 3.0f}, {96000.0f, 8.0f}, {384000.0f, 32.0f}};
    for (const auto& row : rows)
    {
        RmsWindow w;
        w.prepare(row.rate, row.block, 300);
        const std::size_t n = w.getWindowLength();
        ASSERT_TRUE(w.usesRunningSum()) << row.rate << " Hz, block " << row.block;

        juce::Random random(7);
        std::vector<float> squares;
        const std::size_t total = n * 4 + n / 3;
        for (std::size_t k = 0; k < total; ++k)
        {
            const bool loud = k >= n && k < n + n / 4;
            const bool silent = k >= 3 * n;
            const float v = silent ? 0.0f : (loud ? 0.9f : 0.001f) * random.nextFloat();
            w.push(v);
            squares.push_back(v * v);
            if (k % 97 == 0 || k + 1 == total || k + 1 == 3 * n)
            {
                const float expected = exactWindowLevel(squares, squares.size(), n);
                ASSERT_NEAR(w.getRmsLevel(), expected, 1e-5f * expected + 1e-9f)
                    << row.rate << " Hz, block " << row.block << ", push " << k;
            }
        }
        EXPECT_EQ(w.getRmsLevel(), 0.0f);
    }
}

// Where the window is short enough to sum at every block, which up to 96 kHz is so
// from blocks of 64 samples on, the level keeps its exact bits: the float sum from
// slot 0.
TEST(RmsWindow, OrdinaryBlockSizesKeepTheFloatSumOfTheWholeWindow)
{
    for (const float rate : {44100.0f, 48000.0f, 88200.0f, 96000.0f})
        for (const float block : {64.0f, 128.0f, 256.0f, 512.0f, 1024.0f, 4096.0f})
        {
            RmsWindow w;
            w.prepare(rate, block, 300);
            ASSERT_FALSE(w.usesRunningSum()) << rate << " Hz, block " << block;
            std::vector<float> slots(w.getWindowLength(), 0.0f);
            juce::Random random(3);
            for (std::size_t k = 0; k < slots.size() * 2 + 5; ++k)
            {
                const float v = random.nextFloat() * (k % 7 == 0 ? 1.0f : 0.01f);
                w.push(v);
                slots[k % slots.size()] = v * v;
                const float sum = std::accumulate(slots.begin(), slots.end(), 0.0f);
                const float expected = std::sqrt(sum / static_cast<float>(slots.size()));
                ASSERT_EQ(w.getRmsLevel(), expected) << rate << " Hz, block " << block;
            }
        }
}

// The processor keeps its meters' four windows in one bank; each lane must end
// up with what a window pushed alone gives, bit for bit, whether the windows sum
// in full or keep running sums (through lap ends and a NaN), and also while
// blocks with one channel push two lanes only: those put the lanes out of step,
// and a second such stretch, one window long in all, puts them back in step.
TEST(RmsWindowBank, EachLaneGivesTheLevelOfAWindowPushedAlone)
{
    const struct
    {
        const char* what;
        float block;
        bool oneChannelStretches;
    } rows[] = {
        {"summed in full", 512.0f, false},
        {"running sums", 16.0f, false},
        {"summed in full, with one-channel blocks", 512.0f, true},
        {"running sums, with one-channel blocks", 16.0f, true},
        {"no window", 16384.0f, true},
    };
    for (const auto& row : rows)
    {
        RmsWindowBank<4> bank;
        std::array<RmsWindow, 4> alone;
        bank.prepare(48000.0f, row.block, 300);
        for (auto& w : alone)
            w.prepare(48000.0f, row.block, 300);
        const std::size_t n = alone[0].getWindowLength();
        ASSERT_EQ(bank.getWindowLength(), n) << row.what;
        ASSERT_EQ(bank.usesRunningSum(), alone[0].usesRunningSum()) << row.what;

        // Two lanes alone for 10 pushes from push 50, and for the rest of a
        // window's length from push n + 100.
        const auto oneChannel = [&](std::size_t k)
        {
            const std::size_t first = std::min<std::size_t>(10, n);
            return row.oneChannelStretches &&
                   ((k >= 50 && k < 50 + first) || (k >= n + 100 && k < n + 100 + (n - first)));
        };
        juce::Random random(11);
        const std::size_t total = 3 * n + 200;
        for (std::size_t k = 0; k < total; ++k)
        {
            std::array<float, 4> values;
            for (auto& v : values)
                v = random.nextFloat() * (k % 5 == 0 ? 1.0f : 0.02f);
            if (k == 40)
                values[2] = std::numeric_limits<float>::quiet_NaN();
            if (oneChannel(k))
            {
                for (const std::size_t lane : {0u, 2u})
                {
                    bank.pushLane(lane, values[lane]);
                    alone[lane].push(values[lane]);
                }
            }
            else
            {
                bank.pushAll(values);
                for (size_t i = 0; i < 4; ++i)
                    alone[i].push(values[i]);
            }
            const auto levels = bank.levels();
            for (size_t i = 0; i < 4; ++i)
            {
                const float expected = alone[i].getRmsLevel();
                ASSERT_TRUE(test::sameBits(levels[i], expected))
                    << row.what << ", lane " << i << ", push " << k;
                ASSERT_TRUE(test::sameBits(bank.level(i), expected))
                    << row.what << ", lane " << i << ", push " << k;
            }
        }
    }
}

// The follower chooses its step without a branch, and a pair runs in one loop;
// both must keep the bits of the plain statement, through equal values, -0 and
// NaN.
TEST(PeakFollower, StepsAndPairsKeepTheBitsOfThePlainStatement)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> left, right;
    for (int i = 0; i < 3000; ++i)
    {
        left.push_back(std::sin(0.05f * static_cast<float>(i)) * (i % 700 < 50 ? 1.0f : 0.01f));
        right.push_back(i % 97 == 0 ? -0.0f : std::cos(0.031f * static_cast<float>(i)));
    }
    left[1000] = left[1001] = left[1002] = 0.5f;
    left[2000] = nan;

    PeakFollower pairLeft(48000.0f), pairRight(48000.0f), single(48000.0f);
    PeakFollower::processPair(pairLeft, pairRight, left.data(), right.data(), left.size());

    float envelope = 0.0f;
    const float fall = single.getFallCoefficient();
    for (size_t i = 0; i < left.size(); ++i)
    {
        if (i == 2000)
        {
            // NaN stays until re-rated: start both again.
            single.setSampleRate(48000.0f);
            envelope = 0.0f;
            continue;
        }
        const float a = std::abs(left[i]);
        const float c = a > envelope ? 1.0f : fall;
        envelope = (a - envelope) * c + envelope;
        const float got = single.processSample(left[i]);
        ASSERT_EQ(std::memcmp(&got, &envelope, sizeof got), 0) << "sample " << i;
    }

    PeakFollower alone(48000.0f);
    for (float x : right)
        alone.processSample(x);
    const float pairEnvelope = pairRight.getEnvelope();
    const float aloneEnvelope = alone.getEnvelope();
    EXPECT_EQ(std::memcmp(&pairEnvelope, &aloneEnvelope, sizeof pairEnvelope), 0);
    EXPECT_TRUE(std::isnan(pairLeft.getEnvelope()));
}
