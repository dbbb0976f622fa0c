/*
 * Tests CompressorEngine<float>, and once its double form, through the engine's public setters and
 * its processing calls, then read the results back from the core that getCore exposes. The areas
 * covered are construction defaults, how prepare rebuilds coefficients, the glides of ratio,
 * threshold and gains, mono against stereo processing, and reset. Most tests first call
 * prepareLikeTheProcessor, then the setters, then process frames. The threshold and limit-mode
 * setters only change targets, and the matching smoothers advance one step per processed frame.
 * Two engines given the same calls are compared bit for bit, so any difference in arithmetic shows
 * up.
 */
#include "CompressorEngine.h"
#include "TimeConstantLogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
using test::rcLog;
using test::settleLog;

using Engine = CompressorEngine<float>;
using Core = CompressorCore<float>;

// Exposes the gain computer for read-only inspection; the const reference points into the engine,
// so it stays valid only as long as the engine does.
const GainComputer<float>& computerOf(const Engine& engine)
{
    return engine.getCore().gainComputer;
}

// The ratio the smoother has reached so far, which lags behind the target held in
// gainComputer.ratio until enough frames are processed.
float ratioNow(const Engine& engine)
{
    return computerOf(engine).ratioSmoother.getCurrentValue();
}

float thresholdNow(const Engine& engine)
{
    return computerOf(engine).thresholdSmoother.getCurrentValue();
}

// Each frame gets the level on the left and its negation on the right, so both channels have the
// same magnitude. The sidechain sample is 0, which matters only once the sidechain is enabled. The
// processed samples are thrown away; only the engine state is of interest.
void runFrames(Engine& engine, int frames, float level = 0.5f)
{
    for (int i = 0; i < frames; ++i)
    {
        float l = level, r = -level;
        engine.processStereo(&l, &r, 0.0f);
    }
}

// What the processor does in prepareToPlay.
void prepareLikeTheProcessor(Engine& engine, float sampleRate)
{
    // With trims of 0 dB both gains come out as exactly 1.0, as ZeroDecibelTrimsAreExactlyUnity
    // checks.
    engine.prepare(sampleRate);
    engine.setSidechainEnabled(false);
    engine.setOutputGain(0.0f);
    engine.setInputGain(0.0f);
}

// Compares bit patterns instead of values, so two identical NaNs count as equal and +0 and -0
// count as different. memcpy reads the bits without breaking aliasing rules.
bool sameBits(float a, float b)
{
    std::uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

void expectSameSmoother(const OnePoleSmoother<float>& a, const OnePoleSmoother<float>& b,
                        const char* what)
{
    EXPECT_TRUE(sameBits(a.getCurrentValue(), b.getCurrentValue())) << what;
    EXPECT_TRUE(sameBits(a.getPreviousValue(), b.getPreviousValue())) << what;
    EXPECT_TRUE(sameBits(a.getCoefficient(), b.getCoefficient())) << what;
}

// memcmp covers the whole section, coefficients and delay state alike, for both channels.
void expectSameFilter(const StereoBiquadFilter<float>& a, const StereoBiquadFilter<float>& b,
                      const char* what)
{
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& x = a.getSection(channel);
        const auto& y = b.getSection(channel);
        EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << what << " channel " << channel;
    }
}

// Covers the reduction, both envelopes, all five smoothers and both filters, which is the state
// the processing tests change.
void expectSameState(const Core& a, const Core& b)
{
    const auto& ga = a.gainComputer;
    const auto& gb = b.gainComputer;
    EXPECT_TRUE(sameBits(ga.gainReductionDb, gb.gainReductionDb));
    EXPECT_TRUE(sameBits(ga.fastEnvelope.getEnvelope(), gb.fastEnvelope.getEnvelope()));
    EXPECT_TRUE(sameBits(ga.slowEnvelope.getEnvelope(), gb.slowEnvelope.getEnvelope()));
    expectSameSmoother(ga.ratioSmoother, gb.ratioSmoother, "ratio");
    expectSameSmoother(ga.thresholdSmoother, gb.thresholdSmoother, "threshold");
    expectSameSmoother(a.inputGain.smoother, b.inputGain.smoother, "input gain");
    expectSameSmoother(a.outputGain.smoother, b.outputGain.smoother, "output gain");
    expectSameSmoother(a.sidechainGain.smoother, b.sidechainGain.smoother, "sidechain gain");
    expectSameFilter(a.highPass, b.highPass, "high-pass");
    expectSameFilter(a.lowPass, b.lowPass, "low-pass");
}

// Without any prepare call the engine must already be usable at 44.1 kHz, with a 4:1 ratio, a dual
// envelope, a 0.4 slow mix and unity gains.
TEST(CompressorEngine, ConstructionSetsTheEngineUpFor44100)
{
    const Engine engine;
    const auto& core = engine.getCore();
    const auto& gc = core.gainComputer;

    EXPECT_EQ(gc.ratio, 4.0f);
    EXPECT_TRUE(gc.dualEnvelope);
    EXPECT_EQ(gc.slowEnvelopeMix, 0.4f);
    EXPECT_FALSE(gc.sidechainEnabled);
    EXPECT_EQ(gc.thresholdDb, 0.0f);
    EXPECT_EQ(gc.kneeWidthDb, 0.0f);
    // The ratio smoother starts at 1, not at the 4:1 target, so the first frames glide up to it.
    EXPECT_EQ(ratioNow(engine), 1.0f);
    EXPECT_EQ(thresholdNow(engine), 0.0f);
    for (const auto* gain : {&core.inputGain, &core.outputGain, &core.sidechainGain})
    {
        EXPECT_EQ(gain->value, 1.0f);
        EXPECT_EQ(gain->smoother.getCurrentValue(), 1.0f);
        EXPECT_EQ(gain->smoother.getTimeMs(), 20.0f);
    }

    // The envelope times are set before their logarithm, so until the first
    // prepare the coefficients are those of -4.605.
    EXPECT_EQ(gc.fastEnvelope.getTimeConstantLog(), rcLog);
    EXPECT_EQ(gc.slowEnvelope.getTimeConstantLog(), rcLog);
    EXPECT_EQ(gc.fastEnvelope.getAttackCoefficient(),
              onePoleCoefficient(10.0f, 44100.0f, settleLog));
    EXPECT_EQ(gc.fastEnvelope.getReleaseCoefficient(),
              onePoleCoefficient(60.0f, 44100.0f, settleLog));
    EXPECT_EQ(gc.slowEnvelope.getAttackCoefficient(),
              onePoleCoefficient(10.0f, 44100.0f, settleLog));
    EXPECT_EQ(gc.slowEnvelope.getReleaseCoefficient(),
              onePoleCoefficient(15000.0f, 44100.0f, settleLog));

    // Reference designs with the same arguments: Q 0.5, gain 0 dB, cutoffs 30 Hz and 15 kHz. Only
    // a few coefficients and delay values are sampled.
    const auto hp = designBiquad<float>(BiquadType::highPass, 30.0f, 0.5f, 0.0f, 44100.0f);
    const auto lp = designBiquad<float>(BiquadType::lowPass, 15000.0f, 0.5f, 0.0f, 44100.0f);
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& h = core.highPass.getSection(channel);
        const auto& l = core.lowPass.getSection(channel);
        EXPECT_EQ(h.b0, hp.b0);
        EXPECT_EQ(h.a1, hp.a1);
        EXPECT_EQ(h.a2, hp.a2);
        EXPECT_EQ(l.b1, lp.b1);
        EXPECT_EQ(l.a1, lp.a1);
        EXPECT_EQ(l.a2, lp.a2);
        EXPECT_EQ(h.y1, 0.0f);
        EXPECT_EQ(l.x1, 0.0f);
    }
}

// After prepare, the envelopes use rcLog while every smoother keeps settleLog with its 20 ms time.
TEST(CompressorEngine, PrepareRatesEverythingWithTheEnvelopeLog)
{
    Engine engine;
    engine.prepare(48000.0f);
    const auto& core = engine.getCore();
    const auto& gc = core.gainComputer;

    EXPECT_EQ(gc.fastEnvelope.getAttackCoefficient(), onePoleCoefficient(10.0f, 48000.0f, rcLog));
    EXPECT_EQ(gc.fastEnvelope.getReleaseCoefficient(), onePoleCoefficient(60.0f, 48000.0f, rcLog));
    EXPECT_EQ(gc.slowEnvelope.getReleaseCoefficient(),
              onePoleCoefficient(15000.0f, 48000.0f, rcLog));
    const float glide = onePoleCoefficient(20.0f, 48000.0f, settleLog);
    // Worked value: 20 ms at 48 kHz is 960 frames; 1 - exp(-4.605 / 960) is about 0.004785.
    EXPECT_NEAR(glide, 0.004785, 0.5e-6);
    for (const auto* smoother : {&gc.ratioSmoother, &gc.thresholdSmoother, &core.inputGain.smoother,
                                 &core.outputGain.smoother, &core.sidechainGain.smoother})
        EXPECT_EQ(smoother->getCoefficient(), glide);
    EXPECT_EQ(core.highPass.getSampleRate(), 48000.0f);
    EXPECT_EQ(core.lowPass.getSampleRate(), 48000.0f);
    EXPECT_EQ(core.highPass.getSection(1).a1,
              designBiquad<float>(BiquadType::highPass, 30.0f, 0.5f, 0.0f, 48000.0f).a1);
}

// Reduction stays at 0 until a frame is processed, even with a -40 dB threshold and limit mode
// set.
TEST(CompressorEngine, GainReductionIsZeroBeforeTheFirstFrame)
{
    const Engine fresh;
    EXPECT_EQ(fresh.getGainReduction(), 0.0f);

    Engine prepared;
    prepareLikeTheProcessor(prepared, 96000.0f);
    prepared.setThreshold(-40.0f);
    prepared.setLimitMode(true);
    EXPECT_EQ(prepared.getGainReduction(), 0.0f);
}

TEST(CompressorEngine, RatioAndThresholdGlideFromTheirStartAfterConstruction)
{
    Engine engine;
    prepareLikeTheProcessor(engine, 44100.0f);
    engine.setThreshold(-20.0f);
    const float c = onePoleCoefficient(20.0f, 44100.0f, settleLog);

    runFrames(engine, 1);
    // One frame is one step: current = (target - start) * c + start, that is 3c + 1 for a ratio
    // going from 1 to 4.
    EXPECT_EQ(ratioNow(engine), (4.0f - 1.0f) * c + 1.0f);
    EXPECT_EQ(thresholdNow(engine), (-20.0f - 0.0f) * c + 0.0f);

    // A later prepare neither restarts nor skips the glides.
    runFrames(engine, 99);
    const float ratioMidway = ratioNow(engine);
    const float thresholdMidway = thresholdNow(engine);
    // prepare keeps the smoothers' current values, so a glide continues from where it was.
    prepareLikeTheProcessor(engine, 44100.0f);
    EXPECT_EQ(ratioNow(engine), ratioMidway);
    EXPECT_EQ(thresholdNow(engine), thresholdMidway);

    // 20 ms (882 frames) cover 99 % of the way.
    runFrames(engine, 782);
    EXPECT_NEAR(ratioNow(engine), 4.0 - 3.0 * 0.0100017, 1.0e-4);
    EXPECT_NEAR(thresholdNow(engine), -20.0 + 20.0 * 0.0100017, 1.0e-4);

    // After 20000 more frames both values must equal their targets exactly in float.
    runFrames(engine, 20000);
    EXPECT_EQ(ratioNow(engine), 4.0f);
    EXPECT_EQ(thresholdNow(engine), -20.0f);
}

TEST(CompressorEngine, LimitModeGlidesToOneHundredAndBack)
{
    Engine engine;
    prepareLikeTheProcessor(engine, 44100.0f);
    runFrames(engine, 20000);
    ASSERT_EQ(ratioNow(engine), 4.0f);

    engine.setLimitMode(true);
    // The target changes at once; the applied ratio waits for processed frames.
    EXPECT_EQ(computerOf(engine).ratio, 100.0f);
    EXPECT_EQ(ratioNow(engine), 4.0f) << "the setter alone moves nothing";
    runFrames(engine, 1);
    // At 44.1 kHz c is about 0.0052, so one step is about 96 * 0.0052 = 0.5, which gives roughly
    // 4.5.
    EXPECT_LT(ratioNow(engine), 5.0f);
    EXPECT_GT(ratioNow(engine), 4.0f);
    runFrames(engine, 881);
    EXPECT_NEAR(ratioNow(engine), 100.0 - 96.0 * 0.0100017, 2.0e-3);
    runFrames(engine, 20000);
    EXPECT_EQ(ratioNow(engine), 100.0f);

    engine.setLimitMode(false);
    // Leaving limit mode restores the 4:1 target that was set before.
    EXPECT_EQ(computerOf(engine).ratio, 4.0f);
    runFrames(engine, 1);
    EXPECT_GT(ratioNow(engine), 99.0f);
    runFrames(engine, 881);
    EXPECT_NEAR(ratioNow(engine), 4.0 + 96.0 * 0.0100017, 2.0e-3);
    runFrames(engine, 20000);
    EXPECT_EQ(ratioNow(engine), 4.0f);
}

// A mono frame must match, bit for bit, the left output of a stereo frame whose channels hold the
// same sample. This holds frame by frame while limit mode and the sidechain switch, and for the
// final state too.
TEST(CompressorEngine, MonoFrameEqualsTheLeftOfAnEqualStereoFrame)
{
    Engine mono, stereo;
    for (auto* e : {&mono, &stereo})
    {
        prepareLikeTheProcessor(*e, 48000.0f);
        e->setThreshold(-24.0f);
    }
    for (int i = 0; i < 48000; ++i)
    {
        // A sine whose amplitude alternates between 0.9 and 0.02 every 2400 frames (50 ms at 48
        // kHz), so the run keeps attacking and releasing.
        const float x = std::sin(0.013f * static_cast<float>(i)) * (i % 4800 < 2400 ? 0.9f : 0.02f);
        const bool sidechain = i >= 30000;
        const float sc = 0.5f * x;
        for (auto* e : {&mono, &stereo})
        {
            // Limit mode is on for frames whose index mod 9000 lies between 6001 and 8999; the
            // sidechain is on from frame 30000 onwards.
            e->setLimitMode(i % 9000 > 6000);
            e->setSidechainEnabled(sidechain);
        }
        float m = x;
        mono.processSample(&m, sc);
        float l = x, r = x;
        stereo.processStereo(&l, &r, sc);
        ASSERT_TRUE(sameBits(m, l)) << "frame " << i;
        ASSERT_TRUE(sameBits(r, l)) << "frame " << i;
        ASSERT_TRUE(sameBits(mono.getGainReduction(), stereo.getGainReduction())) << "frame " << i;
    }
    expectSameState(mono.getCore(), stereo.getCore());
}

// Preparing again at another rate must clear the filters' delay state while the envelopes, the
// reduction, the smoother positions and the settings are kept.
TEST(CompressorEngine, PrepareClearsTheFiltersAndKeepsTheGainReduction)
{
    Engine engine;
    prepareLikeTheProcessor(engine, 44100.0f);
    engine.setThreshold(-30.0f);
    runFrames(engine, 4410, 0.8f);

    const auto& core = engine.getCore();
    const auto& gc = core.gainComputer;
    const float reduction = engine.getGainReduction();
    const float fast = gc.fastEnvelope.getEnvelope();
    const float slow = gc.slowEnvelope.getEnvelope();
    const float ratio = ratioNow(engine);
    const float threshold = thresholdNow(engine);
    // Preconditions that keep the later checks from passing trivially: real compression happened
    // and the high-pass holds state.
    ASSERT_LT(reduction, -1.0f);
    ASSERT_NE(core.highPass.getSection(0).y1, 0.0f);

    engine.prepare(96000.0f);
    for (const auto* filter : {&core.highPass, &core.lowPass})
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto& s = filter->getSection(channel);
            EXPECT_EQ(s.x1, 0.0f);
            EXPECT_EQ(s.x2, 0.0f);
            EXPECT_EQ(s.y1, 0.0f);
            EXPECT_EQ(s.y2, 0.0f);
        }
    EXPECT_EQ(engine.getGainReduction(), reduction);
    EXPECT_EQ(gc.fastEnvelope.getEnvelope(), fast);
    EXPECT_EQ(gc.slowEnvelope.getEnvelope(), slow);
    EXPECT_EQ(ratioNow(engine), ratio);
    EXPECT_EQ(thresholdNow(engine), threshold);
    EXPECT_EQ(gc.thresholdDb, -30.0f);
    EXPECT_EQ(gc.ratio, 4.0f);

    // The reduction carries on from the envelopes: the next frame moves it by
    // one small attack step, not from zero.
    runFrames(engine, 1, 0.8f);
    EXPECT_NEAR(engine.getGainReduction(), reduction, 0.1);
}

TEST(CompressorEngine, InputGainGlidesWhileTheSidechainGainWaitsForTheSidechain)
{
    Engine engine;
    prepareLikeTheProcessor(engine, 44100.0f);
    const auto& core = engine.getCore();
    // 10^(6/20) is about 1.995. setInputGain writes the same target into both the input gain and
    // the sidechain gain.
    const float target = std::pow(10.0f, 6.0f / 20.0f);
    const float c = onePoleCoefficient(20.0f, 44100.0f, settleLog);

    engine.setInputGain(6.0f);
    EXPECT_EQ(core.inputGain.value, target);
    EXPECT_EQ(core.sidechainGain.value, target);
    EXPECT_NEAR(target, std::pow(10.0, 0.3), 1.0e-6);

    runFrames(engine, 1);
    EXPECT_EQ(core.inputGain.smoother.getCurrentValue(), (target - 1.0f) * c + 1.0f);
    runFrames(engine, 881);
    EXPECT_NEAR(core.inputGain.smoother.getCurrentValue(), target - (target - 1.0) * 0.0100017,
                1.0e-5);
    runFrames(engine, 20000);
    EXPECT_EQ(core.inputGain.smoother.getCurrentValue(), target);
    // While the sidechain is disabled its gain smoother does not advance and stays at 1.
    EXPECT_EQ(core.sidechainGain.smoother.getCurrentValue(), 1.0f);

    engine.setSidechainEnabled(true);
    runFrames(engine, 1);
    EXPECT_EQ(core.sidechainGain.smoother.getCurrentValue(), (target - 1.0f) * c + 1.0f);
    runFrames(engine, 20000);
    EXPECT_EQ(core.sidechainGain.smoother.getCurrentValue(), target);
}

TEST(CompressorEngine, SidechainGainScalesTheDetector)
{
    // +6 dB on a -14 dB sidechain reads as -8 dB: 9 dB of reduction at -20 / 4:1.
    Engine engine;
    prepareLikeTheProcessor(engine, 44100.0f);
    engine.setThreshold(-20.0f);
    engine.setSidechainEnabled(true);
    engine.setInputGain(6.0f);
    // About 0.1995, fed in negated, so the detector is expected to read its magnitude. Three
    // seconds of a steady level let the envelopes settle.
    const auto sidechain = static_cast<float>(std::pow(10.0, -14.0 / 20.0));
    for (int i = 0; i < 3 * 44100; ++i)
    {
        float l = 0.0f, r = 0.0f;
        engine.processStereo(&l, &r, -sidechain);
    }
    // Worked: -14 + 6 = -8 dB, which is 12 dB over -20. At 4:1 the output sits 3 dB over, so the
    // reduction is 12 - 3 = 9 dB.
    EXPECT_NEAR(engine.getGainReduction(), -9.0, 2.0e-3);
}

// No prepare is needed. With a knee width of 0, both knee bounds equal the threshold.
TEST(CompressorEngine, ThresholdSetsBothKneeBoundsWhileTheKneeIsHard)
{
    Engine engine;
    engine.setThreshold(-20.0f);
    const auto& gc = computerOf(engine);
    EXPECT_EQ(gc.thresholdDb, -20.0f);
    EXPECT_EQ(gc.kneeLowerDb, -20.0f);
    EXPECT_EQ(gc.kneeUpperDb, -20.0f);
    EXPECT_EQ(thresholdNow(engine), 0.0f) << "the setter alone moves nothing";
}

TEST(CompressorEngine, SilentSidechainReleasesAnExistingReduction)
{
    Engine engine;
    prepareLikeTheProcessor(engine, 44100.0f);
    engine.setThreshold(-30.0f);
    runFrames(engine, 44100, 0.9f);
    float previous = engine.getGainReduction();
    // 0.9 is about -0.9 dB, some 29 dB over -30, so at 4:1 the reduction is near 22 dB.
    ASSERT_LT(previous, -10.0f);

    engine.setSidechainEnabled(true);
    for (int i = 0; i < 44100; ++i)
    {
        float l = 0.9f, r = 0.9f;
        engine.processStereo(&l, &r, 0.0f);
        // Once a silent sidechain drives the detector, the reduction may only move toward 0, never
        // deeper, on every frame.
        ASSERT_GE(engine.getGainReduction(), previous) << "frame " << i;
        previous = engine.getGainReduction();
    }
    // The fast 60 ms part is gone; the slow 15 s part is still on its way.
    EXPECT_GT(previous, -0.4f * 25.0f);

    Engine fresh;
    prepareLikeTheProcessor(fresh, 44100.0f);
    fresh.setThreshold(-30.0f);
    fresh.setSidechainEnabled(true);
    // With the sidechain enabled from the start, even full-scale main input leaves the reduction
    // at exactly 0.
    for (int i = 0; i < 4410; ++i)
    {
        float l = 1.0f, r = -1.0f;
        fresh.processStereo(&l, &r, 0.0f);
        ASSERT_EQ(fresh.getGainReduction(), 0.0f) << "frame " << i;
    }
}

TEST(CompressorEngine, ZeroDecibelTrimsAreExactlyUnity)
{
    Engine engine;
    engine.setInputGain(-12.0f);
    engine.setOutputGain(7.0f);
    engine.setInputGain(0.0f);
    engine.setOutputGain(0.0f);
    const auto& core = engine.getCore();
    // Going back to 0 dB must give exactly 1.0, whatever value was set before. The sidechain gain
    // follows setInputGain.
    EXPECT_EQ(core.inputGain.value, 1.0f);
    EXPECT_EQ(core.sidechainGain.value, 1.0f);
    EXPECT_EQ(core.outputGain.value, 1.0f);

    engine.setOutputGain(-6.0f);
    // Setting the output gain leaves the input gain alone.
    EXPECT_EQ(core.outputGain.value, std::pow(10.0f, -6.0f / 20.0f));
    EXPECT_EQ(core.inputGain.value, 1.0f);
}

TEST(CompressorEngine, DoubleFormKeepsAnExactFourTenthsMix)
{
    CompressorEngine<double> engine;
    const auto& gc = engine.getCore().gainComputer;
    // In double the mix is exactly 0.4, not the float 0.4 widened.
    EXPECT_EQ(gc.slowEnvelopeMix, 0.4);
    engine.prepare(44100.0f);
    // The expected value spells out 1 - exp(log / (seconds * rate)) for 10 ms at 44.1 kHz;
    // 0.0010000000474974513 is the float 0.001 widened to double.
    EXPECT_EQ(gc.fastEnvelope.getAttackCoefficient(),
              1.0 - std::exp(-1.0023934841156006 / ((10.0 * 0.0010000000474974513) * 44100.0)));
}
} // namespace

TEST(CompressorEngine, ResetRecoversANonFiniteStateAndKeepsTheSettings)
{
    // Both engines get the same settings, so after reset the broken one must behave exactly like
    // one that has never processed a frame.
    auto setUp = [](Engine& engine)
    {
        prepareLikeTheProcessor(engine, 96000.0f);
        engine.setLimitMode(true);
        engine.setThreshold(-20.0f);
        engine.setSidechainEnabled(true);
    };
    Engine broken, fresh;
    setUp(broken);
    setUp(fresh);

    // An infinite frame drives the envelopes to infinity; the next finite one
    // turns them into NaN, which they would keep, through prepare too.
    float l = std::numeric_limits<float>::infinity(), r = l;
    // Infinity goes to both channels and to the sidechain, which is enabled.
    broken.processStereo(&l, &r, l);
    runFrames(broken, 10);
    broken.prepare(96000.0f);
    runFrames(broken, 10);
    // The NaN survives both further frames and a new prepare, so only reset can clear it.
    ASSERT_TRUE(std::isnan(broken.getGainReduction()));

    broken.reset();
    EXPECT_EQ(broken.getGainReduction(), 0.0f);
    for (int i = 0; i < 20000; ++i)
    {
        // 10000 loud frames and then quiet ones drive both attack and release in the comparison.
        const float level = i < 10000 ? 0.8f : 0.05f;
        float la = level, ra = -level, lb = level, rb = -level;
        broken.processStereo(&la, &ra, level);
        fresh.processStereo(&lb, &rb, level);
        // The output must match the fresh engine's on every frame, so the settings survive reset
        // while all state returns to its starting values.
        ASSERT_TRUE(sameBits(la, lb) && sameBits(ra, rb)) << "frame " << i;
        ASSERT_TRUE(sameBits(broken.getGainReduction(), fresh.getGainReduction())) << "frame " << i;
    }
    // Confirms that the comparison covered real compression.
    EXPECT_LT(fresh.getGainReduction(), -1.0f);
}

// Settings without a setter of the engine's (a soft knee, RMS detection, one
// envelope) are settings all the same: a core started again keeps them as well.
TEST(CompressorEngine, ResetKeepsEveryGainComputerSetting)
{
    auto setUp = [](Engine& engine)
    {
        prepareLikeTheProcessor(engine, 48000.0f);
        engine.setThreshold(-24.0f);
        // The engine offers no setter for these; the test reaches into its core.
        auto& gc = const_cast<GainComputer<float>&>(computerOf(engine));
        gc.kneeWidthDb = 6.0f;
        // The bounds are set by hand to the threshold plus or minus half of the 6 dB width, since
        // setThreshold only makes them equal to the threshold.
        gc.kneeLowerDb = -27.0f;
        gc.kneeUpperDb = -21.0f;
        gc.rmsDetection = true;
        gc.dualEnvelope = false;
        engine.setInputGain(3.0f);
        engine.setOutputGain(-2.0f);
    };
    Engine restarted, fresh;
    setUp(restarted);
    setUp(fresh);
    // 500 frames move the state away from its start before reset.
    runFrames(restarted, 500);
    restarted.reset();

    for (int i = 0; i < 4000; ++i)
    {
        // The level swings between 0.05 and 0.55, so the soft knee and the RMS detector both come
        // into play.
        const float level = 0.3f + 0.25f * std::sin(0.01f * static_cast<float>(i));
        float la = level, ra = -level, lb = level, rb = -level;
        restarted.processStereo(&la, &ra, 0.0f);
        fresh.processStereo(&lb, &rb, 0.0f);
        ASSERT_TRUE(sameBits(la, lb) && sameBits(ra, rb)) << "frame " << i;
    }
}
