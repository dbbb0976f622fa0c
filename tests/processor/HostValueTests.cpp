#include "FrameworkAssertions.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

// What a host may send besides ordinary audio and parameter values: samples that
// are not finite or absurdly large, and parameter values that are not numbers.
namespace
{
using test::allFinite;
using test::metersFinite;
using test::rate;
using test::rmsDb;
constexpr int blockSize = 256;

struct Burst
{
    const char* name;
    float value;
    bool silent; // taken as silence rather than as a very loud signal
};

const Burst bursts[] = {
    {"NaN", std::numeric_limits<float>::quiet_NaN(), true},
    {"+inf", std::numeric_limits<float>::infinity(), true},
    {"-inf", -std::numeric_limits<float>::infinity(), true},
    {"FLT_MAX", FLT_MAX, false},
    {"1e10", 1e10f, false},
};
} // namespace

// Before, one infinite or FLT_MAX sample made both channels NaN for the life of the
// instance, and one NaN its channel until the host prepared again. Now the output
// stays finite throughout (so it is finite again within one block of the burst's
// end), the meters stay finite, and after a burst taken as silence the output
// soon sounds as without it.
TEST(HostSamples, BurstsOfNonFiniteOrAbsurdInputLeaveTheOutputFinite)
{
    const int length = static_cast<int>(rate);
    const int burstStart = 12000 + 37; // inside a block
    const auto signal = test::drumSignal(2, length, rate);

    for (const int index : {0, 3})
        for (const float lowCut : {20.0f, 50.0f})
        {
            auto clean = signal;
            GuipluginAudioProcessor reference;
            test::apply(reference, {{ParameterIds::oversampling, static_cast<float>(index)},
                                    {ParameterIds::lowCutFrequency, lowCut}});
            test::prepare(reference, rate, blockSize);
            test::processInBlocks(reference, clean, blockSize);
            const int tail = length - 4800;

            // The channels that carry the burst: left, right or both.
            const struct
            {
                const char* where;
                bool left, right;
            } sides[] = {{"on the left", true, false},
                         {"on the right", false, true},
                         {"on both channels", true, true}};
            for (const auto& burst : bursts)
                for (const int burstLength : {1, 64})
                    for (const auto& side : sides)
                    {
                        SCOPED_TRACE(testing::Message()
                                     << burst.name << " x" << burstLength << " " << side.where
                                     << ", os index " << index << ", low cut " << lowCut);
                        GuipluginAudioProcessor p;
                        test::apply(p, {{ParameterIds::oversampling, static_cast<float>(index)},
                                        {ParameterIds::lowCutFrequency, lowCut}});
                        test::prepare(p, rate, blockSize);

                        auto b = signal;
                        for (int i = burstStart; i < burstStart + burstLength; ++i)
                        {
                            if (side.left)
                                b.setSample(0, i, burst.value);
                            if (side.right)
                                b.setSample(1, i, burst.value);
                        }
                        bool meters = true;
                        test::processInBlocks(p, b, blockSize,
                                              [&](int) { meters = meters && metersFinite(p); });

                        EXPECT_TRUE(allFinite(b, 0, length));
                        EXPECT_TRUE(meters);
                        // Not left silent or stuck. After a burst taken as silence
                        // the last 0.1 s sounds as without it; a loud one is still
                        // being compressed away by the slow envelope.
                        EXPECT_NEAR(rmsDb(b, tail, length - tail),
                                    rmsDb(clean, tail, length - tail), burst.silent ? 0.1 : 30.0);
                    }
        }
}

namespace
{
struct ParameterRow
{
    const char* id;
    float before, after;
};

// Each parameter that the audio path reads, moved from one value to another. The
// framework's choice parameter ("os") rounds a NaN to a choice, so it cannot
// carry one.
const ParameterRow parameterRows[] = {
    {ParameterIds::threshold, 12.0f, 20.0f},
    {ParameterIds::inputGain, 6.0f, -3.0f},
    {ParameterIds::outputGain, -2.0f, 4.0f},
    {ParameterIds::dryShare, 20.0f, 60.0f},
    {ParameterIds::sidechainGain, 2.0f, 0.5f},
    {ParameterIds::lowCutFrequency, 40.0f, 80.0f},
    {ParameterIds::sidechainFrequency, 60.0f, 150.0f},
    {ParameterIds::sidechainResonance, 0.2f, 0.9f},
    {ParameterIds::limit, 0.0f, 1.0f},
    {ParameterIds::sidechainOn, 1.0f, 0.0f},
    {ParameterIds::autoGain, 1.0f, 0.0f},
};

// A host writes a normalised value straight into the parameter, as the plug-in
// clients do; a NaN goes through the range untouched.
void hostSends(GuipluginAudioProcessor& p, const char* id, float normalised)
{
    // The framework's range asserts on a NaN position; a host may send one all
    // the same.
    const test::ExpectFrameworkAssertions nanPosition("juce_NormalisableRange.h");
    test::parameter(p, id).setValueNotifyingHost(normalised);
}
} // namespace

// Before, one block of NaN threshold or input gain froze the gain reduction for
// good. A NaN value now counts as the last finite one: a run with one NaN block
// equals, bit for bit, a run in which the parameter kept its value for that block.
TEST(HostParameters, ANaNValueHoldsTheLastFiniteOne)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto signal = test::drumSignal(2, 24000, rate);

    for (const auto& row : parameterRows)
    {
        SCOPED_TRACE(row.id);
        juce::AudioBuffer<float> outputs[2];
        for (const bool sendNaN : {false, true})
        {
            GuipluginAudioProcessor p;
            test::apply(p, {{ParameterIds::threshold, 10.0f}, {ParameterIds::sidechainOn, 0.0f}});
            test::set(p, row.id, row.before);
            test::prepare(p, rate, blockSize);

            auto b = signal;
            test::processInBlocks(p, b, blockSize,
                                  [&](int start)
                                  {
                                      if (start == 20 * blockSize && sendNaN)
                                      {
                                          hostSends(p, row.id, nan);
                                          ASSERT_TRUE(std::isnan(test::raw(p, row.id)));
                                      }
                                      if (start == 21 * blockSize)
                                          test::set(p, row.id, row.after);
                                  });
            outputs[sendNaN ? 1 : 0] = b;
        }
        EXPECT_TRUE(test::identical(outputs[0], outputs[1]));
    }
}
