/*
 * Holds the engine's smoothing rules to fixed numbers. The one-pole coefficient is 1 - exp(log /
 * steps), where steps is the time in samples. The glide steps by that share of the remaining gap
 * and snaps onto its target after the second step that fails to move it. The attack/release
 * envelope picks a rising or a falling coefficient, and the gain glides toward its public value.
 * Coefficients are checked against quoted figures, against the rule evaluated in long double, and
 * in double form against the widened float constants.
 */
#include "AttackReleaseSmoother.h"
#include "OnePoleCoefficient.h"
#include "OnePoleSmoother.h"
#include "SmoothedGain.h"
#include "TimeConstantLogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
using test::rcLog;
using test::settleLog;

// The time rule evaluated exactly (up to long double), for the float results to be
// compared with.
long double exactCoefficient(float timeMs, float sampleRate, float timeConstantLog)
{
    // Milliseconds become samples here, so 20 ms at 44100 Hz gives 882 steps.
    const long double steps = static_cast<long double>(timeMs) * 0.001L * sampleRate;
    // The log is negative, so the exponent is a small negative share. For example, -4.605 / 882
    // gives 1 - exp(-0.0052211) = 0.005207, the first quoted case.
    return 1.0L - std::exp(static_cast<long double>(timeConstantLog) / steps);
}

struct CoefficientCase
{
    const char* name;
    float timeMs;
    float sampleRate;
    float timeConstantLog;
    double expected; // the figure quoted for this setting
    // Half a unit in the last quoted digit: 0.5e-6 for six decimals, and 0.5e-5 for 0.02247.
    double quotedTolerance;
};

class OnePoleCoefficientTest : public ::testing::TestWithParam<CoefficientCase>
{
};

TEST_P(OnePoleCoefficientTest, MatchesQuotedFigureAndExactRule)
{
    const auto& c = GetParam();
    const float coefficient = onePoleCoefficient(c.timeMs, c.sampleRate, c.timeConstantLog);

    EXPECT_NEAR(coefficient, c.expected, c.quotedTolerance);
    // 1 - exp(x) in float: a couple of ulps of a number just below 1.
    EXPECT_NEAR(coefficient,
                static_cast<double>(exactCoefficient(c.timeMs, c.sampleRate, c.timeConstantLog)),
                2.0e-7);
}

// Each case's name becomes its test name, so it must stay a valid test identifier made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    QuotedSettings, OnePoleCoefficientTest,
    ::testing::Values(
        CoefficientCase{"glide20msAt44100", 20.0f, 44100.0f, settleLog, 0.005207, 0.5e-6},
        CoefficientCase{"rc30msAt44100", 30.0f, 44100.0f, rcLog, 0.000757, 0.5e-6},
        CoefficientCase{"rc1msAt44100", 1.0f, 44100.0f, rcLog, 0.02247, 0.5e-5},
        CoefficientCase{"glide20msAt48000", 20.0f, 48000.0f, settleLog, 0.004785, 0.5e-6}),
    [](const ::testing::TestParamInfo<CoefficientCase>& p) { return std::string(p.param.name); });

TEST(OnePoleCoefficient, ZeroTimeJumpsAndNaNTimeGoesThroughTheFormula)
{
    // A zero time of either sign gives 1, which jumps to the target in one step. NaN is not caught
    // and comes out as NaN.
    EXPECT_EQ(onePoleCoefficient(0.0f, 44100.0f, settleLog), 1.0f);
    EXPECT_EQ(onePoleCoefficient(-0.0f, 48000.0f, rcLog), 1.0f);
    EXPECT_TRUE(std::isnan(
        onePoleCoefficient(std::numeric_limits<float>::quiet_NaN(), 44100.0f, settleLog)));
}

TEST(OnePoleCoefficient, DoubleFormWidensTheSinglePrecisionConstants)
{
    // 0.001 and -4.605 as the floats they are, not the nearest doubles.
    const double expected =
        1.0 - std::exp(-4.605000019073486 / ((20.0 * 0.0010000000474974513) * 44100.0));
    // EXPECT_EQ demands the exact double, so the rule must use the widened float constants and
    // round in the same order as the expression above.
    EXPECT_EQ(onePoleCoefficient(20.0, 44100.0, TimeConstants<double>::settleLog), expected);

    // No rate is given, so the expected coefficient uses 44100 Hz, the default the float form
    // reports.
    OnePoleSmoother<double> smoother(0.0, 30.0, TimeConstants<double>::rcLog);
    EXPECT_EQ(smoother.getCoefficient(),
              1.0 - std::exp(-1.0023934841156006 / ((30.0 * 0.0010000000474974513) * 44100.0)));
}

TEST(OnePoleSmoother, ConstructionDefaults)
{
    OnePoleSmoother<float> byDefault;
    EXPECT_EQ(byDefault.getSampleRate(), 44100.0f);
    EXPECT_EQ(byDefault.getTimeMs(), 500.0f);
    EXPECT_EQ(byDefault.getTimeConstantLog(), settleLog);
    EXPECT_EQ(byDefault.getCurrentValue(), 0.0f);
    // The previous value starts away from the current one: 1 when the current value is 0, and its
    // negation otherwise. This means the first step that leaves the value in place cannot snap
    // yet.
    EXPECT_EQ(byDefault.getPreviousValue(), 1.0f);
    EXPECT_EQ(byDefault.getCoefficient(), onePoleCoefficient(500.0f, 44100.0f, settleLog));

    OnePoleSmoother<float> atHalf(0.5f, 20.0f);
    EXPECT_EQ(atHalf.getPreviousValue(), -0.5f);
}

TEST(OnePoleSmoother, SettledValueStaysPut)
{
    OnePoleSmoother<float> smoother(1.0f, 20.0f);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(smoother.process(1.0f), 1.0f) << "step " << i;
}

TEST(OnePoleSmoother, GlideSettlesToOnePercentAndThenLandsExactlyOnTarget)
{
    OnePoleSmoother<float> smoother(0.0f, 20.0f);

    // 20 ms at 44100 Hz are 882 steps, which leave e^-4.605 = 1.00017 % of the way.
    for (int i = 0; i < 882; ++i)
        smoother.process(1.0f);
    EXPECT_NEAR(smoother.getCurrentValue(), 1.0 - 0.0100017, 2.0e-5);

    // The loop runs until the value is exactly 1, and last keeps the value from before the final
    // step. The 100000 cap ends the test if the snap never comes.
    int steps = 882;
    float last = smoother.getCurrentValue();
    while (smoother.getCurrentValue() != 1.0f && steps < 100000)
    {
        last = smoother.getCurrentValue();
        smoother.process(1.0f);
        ++steps;
    }
    EXPECT_EQ(smoother.getCurrentValue(), 1.0f);
    // The float glide alone never gets there: the snap finishes it.
    EXPECT_LT(last, 1.0f - std::numeric_limits<float>::epsilon());
    EXPECT_EQ(smoother.process(1.0f), 1.0f);
}

TEST(OnePoleSmoother, StallSnapsOnTheSecondStepThatDoesNotMove)
{
    // The target is one ulp above the value: a 0.5 % step cannot move it.
    const float target = std::nextafter(1.0f, 2.0f);
    OnePoleSmoother<float> smoother(1.0f, 20.0f);

    // A coefficient of about 0.0052 times one ulp rounds away, so the value stays 1. This first
    // stalled step only records 1 as the previous value.
    EXPECT_EQ(smoother.process(target), 1.0f);
    EXPECT_EQ(smoother.getPreviousValue(), 1.0f);
    EXPECT_EQ(smoother.process(target), target);
}

TEST(OnePoleSmoother, SetSampleRateKeepsTheValueAndNeverSnapsARestingValue)
{
    OnePoleSmoother<float> smoother(0.0f, 20.0f);
    for (int i = 0; i < 100; ++i)
        smoother.process(1.0f);
    const float inMotion = smoother.getCurrentValue();

    smoother.setSampleRate(48000.0f);
    EXPECT_EQ(smoother.getCurrentValue(), inMotion);
    // The rate change resets the previous value to the negation, so a glide in motion is not taken
    // for a stall afterwards.
    EXPECT_EQ(smoother.getPreviousValue(), -inMotion);
    EXPECT_EQ(smoother.getCoefficient(), onePoleCoefficient(20.0f, 48000.0f, settleLog));

    OnePoleSmoother<float> atZero(0.0f, 20.0f);
    atZero.setSampleRate(96000.0f);
    EXPECT_EQ(atZero.getCurrentValue(), 0.0f);
    // At zero the previous value is 1, because -0 would compare equal to the current value.
    EXPECT_EQ(atZero.getPreviousValue(), 1.0f);

    // A value at rest next to an unreachable target: after the recompute the first
    // stalled step must not snap, only the second.
    const float target = std::nextafter(1.0f, 2.0f);
    OnePoleSmoother<float> resting(1.0f, 20.0f);
    // This first stalled step leaves previous equal to current, and the rate change must undo
    // that.
    resting.process(target);
    resting.setSampleRate(48000.0f);
    EXPECT_EQ(resting.process(target), 1.0f);
    EXPECT_EQ(resting.process(target), target);
}

TEST(OnePoleSmoother, NaNTargetIsTakenIn)
{
    OnePoleSmoother<float> smoother(0.5f, 20.0f);
    // Unlike the envelope, this smoother lets a NaN target into its value.
    EXPECT_TRUE(std::isnan(smoother.process(std::numeric_limits<float>::quiet_NaN())));
}

TEST(AttackReleaseSmoother, ConstructionDefaultsToJumpsAtTheSettleLog)
{
    AttackReleaseSmoother<float> envelope;
    EXPECT_EQ(envelope.getSampleRate(), 44100.0f);
    // Zero attack and release times give coefficients of 1, so the envelope jumps straight to each
    // target.
    EXPECT_EQ(envelope.getAttackCoefficient(), 1.0f);
    EXPECT_EQ(envelope.getReleaseCoefficient(), 1.0f);
    EXPECT_EQ(envelope.getEnvelope(), 0.0f);
    EXPECT_EQ(envelope.getTimeConstantLog(), settleLog);
}

TEST(AttackReleaseSmoother, ZeroAttackJumpsAndReleaseFollowsItsCoefficient)
{
    AttackReleaseSmoother<float> envelope(0.0f, 1.0f, 0.0f, rcLog);
    // 1 ms at 44100 Hz is 44.1 steps, so the coefficient is 1 - exp(-1.0023935 / 44.1) ≈ 0.02247.
    EXPECT_NEAR(envelope.getReleaseCoefficient(), 0.02247, 0.5e-5);

    EXPECT_EQ(envelope.process(7.25f), 7.25f);
    EXPECT_EQ(envelope.process(12.0f), 12.0f);

    const float release = envelope.getReleaseCoefficient();
    // A fall moves by the release share of the gap: (2 - 12) * 0.02247 + 12 ≈ 11.775.
    EXPECT_EQ(envelope.process(2.0f), (2.0f - 12.0f) * release + 12.0f);
    // Falling targets never overshoot, however long it runs.
    for (int i = 0; i < 10000; ++i)
        ASSERT_GE(envelope.process(2.0f), 2.0f);
}

TEST(AttackReleaseSmoother, EqualOrNaNTargetLeavesTheEnvelope)
{
    AttackReleaseSmoother<float> envelope(10.0f, 60.0f, 3.5f, rcLog);
    // NaN compares neither greater nor smaller than the envelope, so, like an equal target, it
    // leaves the envelope alone.
    for (const float target : {3.5f, std::numeric_limits<float>::quiet_NaN(), 3.5f})
        EXPECT_EQ(envelope.process(target), 3.5f);
    EXPECT_GT(envelope.process(4.0f), 3.5f);
}

TEST(AttackReleaseSmoother, NewLogWaitsForTheNextRecompute)
{
    AttackReleaseSmoother<float> envelope(10.0f, 60.0f);
    const float attackAtSettleLog = onePoleCoefficient(10.0f, 44100.0f, settleLog);
    const float releaseAtSettleLog = onePoleCoefficient(60.0f, 44100.0f, settleLog);

    // Changing the log alone recomputes nothing. Both coefficients keep their settle-log values
    // until a time or rate setter runs.
    envelope.setTimeConstantLog(rcLog);
    EXPECT_EQ(envelope.getAttackCoefficient(), attackAtSettleLog);
    EXPECT_EQ(envelope.getReleaseCoefficient(), releaseAtSettleLog);

    // Each time setter recomputes its own coefficient only.
    envelope.setAttackMs(10.0f);
    EXPECT_EQ(envelope.getAttackCoefficient(), onePoleCoefficient(10.0f, 44100.0f, rcLog));
    EXPECT_EQ(envelope.getReleaseCoefficient(), releaseAtSettleLog);

    // The rate setter recomputes both coefficients, now with rcLog.
    envelope.setSampleRate(48000.0f);
    EXPECT_EQ(envelope.getAttackCoefficient(), onePoleCoefficient(10.0f, 48000.0f, rcLog));
    EXPECT_EQ(envelope.getReleaseCoefficient(), onePoleCoefficient(60.0f, 48000.0f, rcLog));
}

TEST(AttackReleaseSmoother, SetSampleRateKeepsTheEnvelope)
{
    AttackReleaseSmoother<float> envelope(10.0f, 60.0f, 0.0f, rcLog);
    for (int i = 0; i < 50; ++i)
        envelope.process(6.0f);
    const float value = envelope.getEnvelope();
    envelope.setSampleRate(96000.0f);
    // Only the coefficients follow the rate, and the envelope value carries over exactly.
    EXPECT_EQ(envelope.getEnvelope(), value);
}

TEST(SmoothedGain, FollowsItsValueOverTwentyMilliseconds)
{
    SmoothedGain<float> gain;
    // value is the public target. It starts at 1, where the smoother also starts, so the first
    // step returns exactly 1.
    EXPECT_EQ(gain.value, 1.0f);
    EXPECT_EQ(gain.process(), 1.0f);

    gain.value = 0.5f;
    const float first = gain.process();
    // The first step after a change covers the 20 ms settle-log share of the 0.5 gap.
    EXPECT_EQ(first, (0.5f - 1.0f) * onePoleCoefficient(20.0f, 44100.0f, settleLog) + 1.0f);
    for (int i = 1; i < 882; ++i)
        gain.process();
    // 882 steps leave about 1.00017 % of the 0.5 gap, so the value is near 0.5 + 0.0050009.
    EXPECT_NEAR(gain.smoother.getCurrentValue(), 0.5 + 0.5 * 0.0100017, 1.0e-5);
}
} // namespace

namespace
{
// The envelope chooses between its rise and fall without a branch; each step
// must keep the bits of the plain statement, also where the target equals the
// envelope (+0 and -0 included), and where either side is NaN or infinite.
TEST(AttackReleaseSmoother, StepsKeepTheBitsOfThePlainStatement)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 1e-40f is subnormal. The infinities and NaN probe the arithmetic on either side, and 0 with
    // -0 probes the equal case.
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 20.0f, 1e-40f, inf, -inf, nan};
    for (float start : values)
        for (float target : values)
        {
            // After this rate change, the getters below read back the recomputed coefficients.
            AttackReleaseSmoother<float> envelope(10.0f, 60.0f, start, rcLog);
            envelope.setSampleRate(48000.0f);
            float expected = start;
            // The negated equality is true when either side is NaN, and then neither comparison
            // holds, so expected keeps start. Start is also kept for +0 toward -0, where its sign
            // bit must survive.
            if (!(target == expected))
            {
                if (target > expected)
                    expected = (target - expected) * envelope.getAttackCoefficient() + expected;
                else if (target < expected)
                    expected = (target - expected) * envelope.getReleaseCoefficient() + expected;
            }
            const float got = envelope.process(target);
            // memcmp compares bits, so +0 and -0 differ. Any two NaNs pass whatever their
            // payloads.
            EXPECT_TRUE((std::isnan(got) && std::isnan(expected)) ||
                        std::memcmp(&got, &expected, sizeof got) == 0)
                << start << " toward " << target << ": " << got << " vs " << expected;
        }
}
} // namespace
