/*
 * Tests GainComputer<float> by setting its public fields directly and running constant or
 * generated frames through process: steady-state reduction against the static curve, exact zero
 * reduction at ratio 1 and under threshold, the -96 dB detector floor and where it switches,
 * sidechain detection, the fast/slow envelope blend, never exceeding unity gain, holding on NaN,
 * the soft knee, and a sample-rate change that keeps state. It also checks DriveStage's release
 * and silence handling and the double form's floor. The helpers mirror the engine's envelope
 * set-up and the knee bounds derived from a threshold.
 */
#include "GainComputer.h"
#include "TimeConstantLogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace
{
using test::rcLog;

float dbToGain(double db)
{
    // pow in double, rounded once to float; -8 dB gives about 0.398.
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

// The envelope set-up the compressor uses, after its first prepare.
void configureLikeTheEngine(GainComputer<float>& gc)
{
    gc.ratio = 4.0f;
    gc.dualEnvelope = true;
    gc.slowEnvelopeMix = 0.4f;
    for (auto* envelope : {&gc.fastEnvelope, &gc.slowEnvelope})
    {
        envelope->setTimeConstantLog(rcLog);
        envelope->setAttackMs(10.0f);
    }
    gc.fastEnvelope.setReleaseMs(60.0f);
    gc.slowEnvelope.setReleaseMs(15000.0f);
}

void setThreshold(GainComputer<float>& gc, float thresholdDb)
{
    gc.thresholdDb = thresholdDb;
    // The knee bounds sit half a width either side of the threshold: width 10 at -20 gives -25 and
    // -15, and a zero width puts both on the threshold.
    gc.kneeLowerDb = thresholdDb - gc.kneeWidthDb * 0.5f;
    gc.kneeUpperDb = gc.kneeWidthDb * 0.5f + thresholdDb;
}

// Runs a constant frame for a while; returns the last processed pair.
std::pair<float, float> run(GainComputer<float>& gc, float left, float right, float sidechain,
                            int frames = 3 * 44100)
{
    std::pair<float, float> out{};
    for (int i = 0; i < frames; ++i)
    {
        // Each frame restarts from the constant input instead of feeding the processed pair back,
        // so the detector sees one steady level; the default is 3 × 44100 frames.
        out = {left, right};
        gc.process(&out.first, &out.second, sidechain);
    }
    return out;
}

struct SteadyCase
{
    const char* name;
    float thresholdDb;
    float ratio;
    float levelDb;
    double expectedReductionDb;
};

class GainComputerSteadyState : public ::testing::TestWithParam<SteadyCase>
{
};

TEST_P(GainComputerSteadyState, SettlesAtTheStaticReduction)
{
    const auto& c = GetParam();
    GainComputer<float> gc;
    configureLikeTheEngine(gc);
    gc.ratio = c.ratio;
    setThreshold(gc, c.thresholdDb);

    const float in = dbToGain(static_cast<double>(c.levelDb));
    // The right channel is the negated left: the detector works on magnitudes, so the level is
    // unchanged, and the sign must survive processing.
    const auto out = run(gc, in, -in, 0.0f);

    // The envelopes stall a little short of their target: well under 1e-3 dB.
    EXPECT_NEAR(gc.gainReductionDb, c.expectedReductionDb, 1.0e-3);
    // The applied gain as a ratio, 10^(dB/20): -9 dB gives about 0.355.
    EXPECT_NEAR(out.first / in, std::pow(10.0, c.expectedReductionDb / 20.0), 1.0e-4);
    EXPECT_EQ(out.second, -out.first);
}

// Worked cases: compress is 12 dB over at slope 0.75, giving 9; limit is 10 dB over at slope 0.99,
// giving 9.9; limitDeep is 24 dB over, giving 23.76; ratio 1 has slope 0; levels under the
// threshold give 0.
INSTANTIATE_TEST_SUITE_P(Table, GainComputerSteadyState,
                         ::testing::Values(SteadyCase{"compress", -20.0f, 4.0f, -8.0f, -9.0},
                                           SteadyCase{"limit", -10.0f, 100.0f, 0.0f, -9.9},
                                           SteadyCase{"limitDeep", -30.0f, 100.0f, -6.0f, -23.76},
                                           SteadyCase{"ratioOne", -20.0f, 1.0f, 0.0f, 0.0},
                                           SteadyCase{"belowThreshold", -20.0f, 4.0f, -30.0f, 0.0},
                                           SteadyCase{"belowThresholdLimit", -20.0f, 100.0f, -20.5f,
                                                      0.0}),
                         [](const ::testing::TestParamInfo<SteadyCase>& p)
                         { return std::string(p.param.name); });

TEST(GainComputer, RatioOneAndQuietSignalsGiveExactlyNoReduction)
{
    GainComputer<float> unity; // ratio 1 from construction on
    setThreshold(unity, -40.0f);
    GainComputer<float> quiet;
    configureLikeTheEngine(quiet);
    quiet.ratio = 100.0f;
    setThreshold(quiet, -10.0f);

    for (int i = 0; i < 44100; ++i)
    {
        const float in = std::sin(0.01f * static_cast<float>(i)) * 0.3f; // up to -10.5 dB
        float l = in, r = in;
        unity.process(&l, &r, 0.0f);
        ASSERT_EQ(unity.gainReductionDb, 0.0f) << "frame " << i;
        // Exact equality needs no reduction to mean a gain of exactly 1, leaving each sample's
        // bits unchanged.
        ASSERT_EQ(l, in);
        float ql = in, qr = in;
        quiet.process(&ql, &qr, 0.0f);
        ASSERT_EQ(quiet.gainReductionDb, 0.0f) << "frame " << i;
        ASSERT_EQ(ql, in);
    }
}

TEST(GainComputer, SilenceReadsTheMinus96DecibelFloor)
{
    // With the threshold under the floor, silence is compressed like a -96 dB signal.
    GainComputer<float> gc;
    gc.ratio = 2.0f;
    setThreshold(gc, -100.0f);
    run(gc, 0.0f, 0.0f, 0.0f);
    // Floor -96 against threshold -100 at ratio 2: (-100 + 96) × 0.5 = -2 dB.
    EXPECT_NEAR(gc.gainReductionDb, -2.0, 1.0e-4);
    // 10^-4.8 as the float member holds it.
    EXPECT_NEAR(gc.floorGain, 1.5848926e-05, 1.0e-12);
}

TEST(GainComputer, DetectorEqualToTheFloorGainTakesTheLogarithm)
{
    // A floor level far below -96 dB tells the two branches apart.
    auto reductionFor = [](float detector)
    {
        GainComputer<float> gc;
        gc.ratio = 2.0f;
        // Below floorGain the level reads as floorDb; at -140 that lies under the threshold and
        // gives no reduction, unlike the -96 dB logarithm of floorGain itself.
        gc.floorDb = -140.0f;
        setThreshold(gc, -100.0f);
        gc.sidechainEnabled = true;
        run(gc, 0.0f, 0.0f, detector);
        return gc.gainReductionDb;
    };
    const float floorGain = GainComputer<float>{}.floorGain;
    EXPECT_NEAR(reductionFor(floorGain), -2.0, 1.0e-4);
    // nextafter toward zero gives the largest float under floorGain, so the floor test is strict
    // and floorGain itself still takes the logarithm.
    EXPECT_EQ(reductionFor(std::nextafter(floorGain, 0.0f)), 0.0f);
}

TEST(GainComputer, SidechainReplacesTheChannelsByItsMagnitude)
{
    const float minus8Db = dbToGain(-8.0);
    struct Case
    {
        float channels;
        float sidechain;
        double expectedDb;
    };
    // A -8 dB detector against -20 at ratio 4 gives 9 dB whatever the channels do; a silent
    // sidechain reads at the floor, far under the threshold.
    const Case cases[] = {
        {1.0f, -minus8Db, -9.0}, // loud channels, -8 dB negative sidechain
        {0.0f, minus8Db, -9.0},  // silent channels still compressed
        {1.0f, 0.0f, 0.0},       // loud channels, silent sidechain
    };
    for (const auto& c : cases)
    {
        GainComputer<float> gc;
        configureLikeTheEngine(gc);
        setThreshold(gc, -20.0f);
        gc.sidechainEnabled = true;
        run(gc, c.channels, c.channels, c.sidechain);
        EXPECT_NEAR(gc.gainReductionDb, c.expectedDb, 1.0e-3)
            << "channels " << c.channels << ", sidechain " << c.sidechain;
    }
}

TEST(GainComputer, DualEnvelopeBlendsSixTenthsFastAndFourTenthsSlow)
{
    GainComputer<float> gc;
    configureLikeTheEngine(gc);
    setThreshold(gc, -30.0f);

    // Build up reduction, then release it: the 60 ms and 15 s envelopes part ways.
    run(gc, 1.0f, 1.0f, 0.0f, 44100);
    // The preceding second at full scale drives the target to 30 × 0.75 = 22.5 dB; these frames at
    // -60 dB aim it back at 0.
    for (int i = 0; i < 22050; ++i)
    {
        float l = 0.001f, r = 0.001f;
        gc.process(&l, &r, 0.0f);
        const double fast = gc.fastEnvelope.getEnvelope();
        const double slow = gc.slowEnvelope.getEnvelope();
        // A few float roundings on values around 20 dB.
        ASSERT_NEAR(gc.gainReductionDb, -(0.6 * fast + 0.4 * slow), 1.0e-5) << "frame " << i;
    }
    // The 60 ms envelope has nearly released while the 15 s one still holds above 20 dB, so the
    // blend was checked across a wide split.
    EXPECT_LT(gc.fastEnvelope.getEnvelope(), 0.01f);
    EXPECT_GT(gc.slowEnvelope.getEnvelope(), 20.0f);
}

TEST(GainComputer, SingleEnvelopeLeavesTheSlowOneAlone)
{
    GainComputer<float> gc;
    configureLikeTheEngine(gc);
    setThreshold(gc, -30.0f);
    run(gc, 1.0f, 1.0f, 0.0f, 4410);
    const float slow = gc.slowEnvelope.getEnvelope();

    // With dualEnvelope off the reduction is the fast envelope alone and the slow one is not
    // stepped, so its value must stay bitwise equal.
    gc.dualEnvelope = false;
    for (int i = 0; i < 4410; ++i)
    {
        float l = 0.001f, r = 0.001f;
        gc.process(&l, &r, 0.0f);
        ASSERT_EQ(gc.gainReductionDb, -gc.fastEnvelope.getEnvelope());
    }
    EXPECT_EQ(gc.slowEnvelope.getEnvelope(), slow);
}

TEST(GainComputer, NeverAmplifies)
{
    GainComputer<float> gc;
    configureLikeTheEngine(gc);
    setThreshold(gc, -24.0f);

    // A linear congruential generator; its top 24 bits scaled by 2^-23 and shifted down by 1 give
    // values in [-1, 1).
    std::uint32_t seed = 12345u;
    auto noise = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    };
    for (int i = 0; i < 4 * 44100; ++i)
    {
        // Bursts, silence and level jumps; limit mode and the sidechain come and go.
        const int phase = (i / 5000) % 6;
        const float level = phase == 0 ? 0.0f : (phase % 2 == 0 ? 1.0f : 0.05f);
        gc.ratio = (i / 7000) % 2 == 0 ? 4.0f : 100.0f;
        gc.sidechainEnabled = (i / 11000) % 3 == 2;
        const float inL = noise() * level;
        const float inR = noise() * level;
        float l = inL, r = inR;
        gc.process(&l, &r, noise());
        ASSERT_LE(gc.gainReductionDb, 0.0f) << "frame " << i;
        // Besides a non-positive reduction, no sample may leave louder than it entered.
        ASSERT_LE(std::abs(l), std::abs(inL)) << "frame " << i;
        ASSERT_LE(std::abs(r), std::abs(inR)) << "frame " << i;
    }
}

TEST(GainComputer, NaNDetectorHoldsTheEnvelopesAndTheAppliedGain)
{
    GainComputer<float> gc;
    configureLikeTheEngine(gc);
    setThreshold(gc, -20.0f);
    run(gc, dbToGain(-8.0), dbToGain(-8.0), 0.0f);
    const float held = gc.gainReductionDb;
    const float fast = gc.fastEnvelope.getEnvelope();
    const float slow = gc.slowEnvelope.getEnvelope();

    // A NaN in one channel makes the detector's channel mean NaN; envelopes and reduction must
    // hold, the NaN passes through, and the other channel gets the held gain.
    float l = std::numeric_limits<float>::quiet_NaN();
    float r = 0.5f;
    gc.process(&l, &r, 0.0f);
    EXPECT_EQ(gc.gainReductionDb, held);
    EXPECT_EQ(gc.fastEnvelope.getEnvelope(), fast);
    EXPECT_EQ(gc.slowEnvelope.getEnvelope(), slow);
    EXPECT_TRUE(std::isnan(l));
    EXPECT_EQ(r, std::pow(10.0f, held / 20.0f) * 0.5f);

    gc.sidechainEnabled = true;
    float l2 = 0.5f, r2 = 0.5f;
    // A NaN sidechain must hold the reduction in the same way.
    gc.process(&l2, &r2, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(gc.gainReductionDb, held);
}

TEST(GainComputer, SoftKneeWhenAWidthIsSet)
{
    struct Case
    {
        float levelDb;
        double expectedDb;
    };
    // Threshold -20, width 10: knee from -25 to -15, slope 0.75 at ratio 4.
    const Case cases[] = {
        {-26.0f, 0.0},                      // under the knee
        {-25.0f, 0.0},                      // the lower bound itself is outside
        {-22.0f, -0.75 * 3.0 * 3.0 / 20.0}, // -s (level - lower)^2 / (2 width)
        {-16.0f, -0.75 * 9.0 * 9.0 / 20.0}, //
        {-15.0f, -3.75},                    // the upper bound: hard formula
        {-8.0f, -9.0},                      // above: hard formula
    };
    // Worked values: -22 is 3 dB into the knee, 0.75 × 9 / 20 = 0.3375 dB; -16 is 9 dB in, giving
    // 3.0375; at -15 the knee formula, 0.75 × 100 / 20, meets the hard one, 5 × 0.75 = 3.75; -8
    // gives 12 × 0.75 = 9.
    for (const auto& c : cases)
    {
        GainComputer<float> gc;
        gc.ratio = 4.0f;
        gc.kneeWidthDb = 10.0f;
        setThreshold(gc, -20.0f);
        ASSERT_EQ(gc.kneeLowerDb, -25.0f);
        ASSERT_EQ(gc.kneeUpperDb, -15.0f);
        const float in = dbToGain(static_cast<double>(c.levelDb));
        run(gc, in, in, 0.0f);
        EXPECT_NEAR(gc.gainReductionDb, c.expectedDb, 1.0e-4) << "level " << c.levelDb;
    }
}

TEST(GainComputer, SetSampleRateKeepsEveryValue)
{
    GainComputer<float> gc;
    configureLikeTheEngine(gc);
    setThreshold(gc, -20.0f);
    // 300 frames at full scale leave the envelopes mid-attack, so a reset by the rate change would
    // show.
    run(gc, 1.0f, 1.0f, 0.0f, 300);
    const float reduction = gc.gainReductionDb;
    const float fast = gc.fastEnvelope.getEnvelope();
    const float ratio = gc.ratioSmoother.getCurrentValue();
    const float threshold = gc.thresholdSmoother.getCurrentValue();

    // Only rates change: every envelope and smoother, the drive stage's and the RMS one included,
    // reports 96 kHz while each current value is kept.
    gc.setSampleRate(96000.0f);
    EXPECT_EQ(gc.gainReductionDb, reduction);
    EXPECT_EQ(gc.fastEnvelope.getEnvelope(), fast);
    EXPECT_EQ(gc.ratioSmoother.getCurrentValue(), ratio);
    EXPECT_EQ(gc.thresholdSmoother.getCurrentValue(), threshold);
    for (auto* envelope : {&gc.fastEnvelope, &gc.slowEnvelope, &gc.drive.gainEnvelope})
        EXPECT_EQ(envelope->getSampleRate(), 96000.0f);
    for (auto* smoother :
         {&gc.drive.amountSmoother, &gc.rmsSmoother, &gc.ratioSmoother, &gc.thresholdSmoother})
        EXPECT_EQ(smoother->getSampleRate(), 96000.0f);
}

TEST(DriveStage, ReleasesByItsOneMillisecondEnvelopeAndHoldsOnSilence)
{
    DriveStage<float> drive;
    // The drive's gain envelope starts at unity with an attack coefficient of 1 and a release
    // coefficient near 0.0225 per sample; moving down toward tanh(m) / m uses the release.
    EXPECT_EQ(drive.gainEnvelope.getEnvelope(), 1.0f);
    EXPECT_EQ(drive.gainEnvelope.getAttackCoefficient(), 1.0f);
    EXPECT_NEAR(drive.gainEnvelope.getReleaseCoefficient(), 0.02247, 0.5e-5);

    drive.amountPercent = 50.0f;
    float l = 0.9f, r = 0.7f;
    drive.process(&l, &r);
    // tanh(m) / m falls below 1, and the envelope releases toward it.
    const float ratio = std::tanh(0.8f) / 0.8f;
    // One release step from 1: 1 + (ratio - 1) × 0.0224736.
    EXPECT_NEAR(drive.gainEnvelope.getEnvelope(),
                1.0 + (static_cast<double>(ratio) - 1.0) * 0.0224736, 1.0e-6);
    EXPECT_LT(l, 0.9f);

    const float envelope = drive.gainEnvelope.getEnvelope();
    // Silent frames stay exactly zero and leave the envelope where it was.
    for (int i = 0; i < 10; ++i)
    {
        float zl = 0.0f, zr = 0.0f;
        drive.process(&zl, &zr);
        EXPECT_EQ(zl, 0.0f);
        EXPECT_EQ(zr, 0.0f);
        EXPECT_EQ(drive.gainEnvelope.getEnvelope(), envelope);
    }
}

TEST(GainComputer, DoubleFormUsesTheExactDoubleFloor)
{
    const GainComputer<double> gc;
    // The double form computes its floor in double, so it equals 10^-4.8 to about 1e-20, not a
    // widened float value.
    EXPECT_EQ(gc.floorGain, std::pow(10.0, -4.8));
    EXPECT_NEAR(gc.floorGain, 1.584893192461114e-05, 1.0e-20);
}
} // namespace
