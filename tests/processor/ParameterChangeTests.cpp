#include "LiteralChain.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <string>

// A host moves parameters between blocks while playing. The switches and the mix
// must be read for every block: a value taken once at preparation would keep the
// processor on the old setting until the host happened to prepare again.
namespace
{
using test::rate;
constexpr int blockSize = 240;
// The change lands on the first block after the drum loop's first snare hit
// (sample 26180), after the opening kick's compression has built up the
// envelopes; the hit is loud enough for every switch to be heard at once.
constexpr int blocksBeforeChange = 110;
constexpr int blocksAfterChange = 100;

struct Change
{
    const char* name;
    const char* id;
    float from, to;
    // Set in both processors beside the shared settings.
    test::Settings also = {};
};

// Threshold depth enough for the drum hits to be compressed and for auto gain to
// have make-up to add; a sidechain gain that makes the detector hear differently.
const test::Settings shared{{ParameterIds::threshold, 12.0f}, {ParameterIds::sidechainGain, 2.5f}};

class ParameterChange : public testing::TestWithParam<Change>
{
};

using test::sameBits;

// A processor given the shared settings and a parameter's value, and prepared.
void setUp(GuipluginAudioProcessor& p, const Change& c, float value, int oversamplingIndex)
{
    test::apply(p, shared);
    test::apply(p, c.also);
    test::set(p, c.id, value);
    test::set(p, ParameterIds::oversampling, static_cast<float>(oversamplingIndex));
    test::prepare(p, rate, blockSize);
}

juce::AudioBuffer<float> blockOf(const juce::AudioBuffer<float>& signal, int block)
{
    juce::AudioBuffer<float> b(signal.getNumChannels(), blockSize);
    for (int ch = 0; ch < signal.getNumChannels(); ++ch)
        b.copyFrom(ch, 0, signal, ch, block * blockSize, blockSize);
    return b;
}
} // namespace

// The processor that is changed mid-stream must give what the plain chain gives
// (it reads every parameter for every block) from the very next block on, and it
// must differ there from a twin that keeps the old setting, or the comparison
// would prove nothing.
TEST_P(ParameterChange, TakesEffectFromTheNextBlock)
{
    const auto& c = GetParam();
    const auto signal =
        test::drumSignal(2, (blocksBeforeChange + blocksAfterChange) * blockSize, rate);

    for (const int factor : {0, 1})
    {
        SCOPED_TRACE("os index " + std::to_string(factor));
        GuipluginAudioProcessor changed, unchanged;
        setUp(changed, c, c.from, factor);
        setUp(unchanged, c, c.from, factor);
        LiteralChain literal(changed.getValueTreeState());
        literal.prepare(rate, blockSize, 2);

        juce::MidiBuffer midi;
        for (int block = 0; block < blocksBeforeChange + blocksAfterChange; ++block)
        {
            if (block == blocksBeforeChange)
                test::set(changed, c.id, c.to);

            auto mine = blockOf(signal, block);
            auto plain = blockOf(signal, block);
            auto twin = blockOf(signal, block);
            changed.processBlock(mine, midi);
            literal.process(plain);
            unchanged.processBlock(twin, midi);

            ASSERT_TRUE(test::identical(mine, plain)) << "block " << block;
            EXPECT_TRUE(sameBits(changed.gainReductionLevel, literal.gainReduction))
                << "block " << block;
            if (block < blocksBeforeChange)
            {
                ASSERT_TRUE(test::identical(mine, twin)) << "block " << block;
            }
            else if (block == blocksBeforeChange)
            {
                EXPECT_FALSE(test::identical(mine, twin)) << "the change is not audible at once";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Switches, ParameterChange,
    testing::Values(Change{"limitOn", ParameterIds::limit, 0.0f, 1.0f},
                    Change{"limitOff", ParameterIds::limit, 1.0f, 0.0f},
                    Change{"mixToHalfDry", ParameterIds::dryShare, 0.0f, 50.0f},
                    Change{"mixFromDryToWet", ParameterIds::dryShare, 100.0f, 0.0f},
                    Change{"sidechainOn", ParameterIds::sidechainOn, 0.0f, 1.0f},
                    Change{"sidechainOff", ParameterIds::sidechainOn, 1.0f, 0.0f},
                    Change{"autoGainOn", ParameterIds::autoGain, 0.0f, 1.0f},
                    Change{"autoGainOff", ParameterIds::autoGain, 1.0f, 0.0f}),
    [](const testing::TestParamInfo<Change>& p) { return std::string(p.param.name); });

// What a block takes from a setting and keeps for the next (everything computed
// from the parameters while they stay as they were: the low cut's design, the
// gains' conversions from decibels, the engine's threshold) must follow a change
// at the next block too: into and out of the range where the low cut runs, the
// make-up gain's conversion when the threshold moves under auto gain, and the
// values that only the engine reads.
INSTANTIATE_TEST_SUITE_P(
    KeptFromBlockToBlock, ParameterChange,
    testing::Values(Change{"threshold", ParameterIds::threshold, 12.0f, 20.0f},
                    Change{"sidechainGain",
                           ParameterIds::sidechainGain,
                           2.5f,
                           0.8f,
                           {{ParameterIds::sidechainOn, 1.0f}}},
                    Change{"lowCutMoves", ParameterIds::lowCutFrequency, 30.0f, 80.0f},
                    Change{"lowCutComesIn", ParameterIds::lowCutFrequency, 20.0f, 60.0f},
                    Change{"lowCutGoesOut", ParameterIds::lowCutFrequency, 60.0f, 20.0f},
                    Change{"inputGain", ParameterIds::inputGain, 0.0f, 6.0f},
                    Change{"outputGain", ParameterIds::outputGain, 0.0f, -6.0f},
                    Change{"thresholdUnderAutoGain",
                           ParameterIds::threshold,
                           12.0f,
                           20.0f,
                           {{ParameterIds::autoGain, 1.0f}}}),
    [](const testing::TestParamInfo<Change>& p) { return std::string(p.param.name); });
