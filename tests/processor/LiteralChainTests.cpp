#include "LiteralChain.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct Scenario
{
    const char* name;
    test::Settings settings;
};

const Scenario scenarios[] = {
    {"defaults", {}},
    {"everything on",
     {{"knob5", 64.5f},
      {"filter power", 1},
      {"knob2", 2.5f},
      {"drive power", 1},
      {"comp power", 1},
      {"knob7", 30},
      {"knob9", 6},
      {"knob10", -3},
      {"knob6", 12}}},
    {"hot input, sidechain off", {{"knob9", 18}, {"knob6", 24}, {"knob5", 30}, {"knob7", 100}}},
};

// Block sizes a host might send, all within the prepared maximum, including an
// empty block and single samples.
const int blockSizes[] = {512, 1, 100, 0, 511, 64, 512, 7, 300, 256};

using test::sameBits;

void expectSameMeters(GuipluginAudioProcessor& p, LiteralChain& literal, int block)
{
    EXPECT_TRUE(sameBits(p.gainReductionLevel, literal.gainReduction)) << "block " << block;
    const MeterLevels* mine[] = {&p.inputLevelsLeft, &p.inputLevelsRight, &p.outputLevelsLeft,
                                 &p.outputLevelsRight};
    const MeterLevels* theirs[] = {&literal.inputLevels[0], &literal.inputLevels[1],
                                   &literal.outputLevels[0], &literal.outputLevels[1]};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(sameBits(mine[i]->peak, theirs[i]->peak))
            << "meter " << i << " block " << block;
        EXPECT_TRUE(sameBits(mine[i]->rms, theirs[i]->rms)) << "meter " << i << " block " << block;
    }
}
} // namespace

// The tuned block path (the dry copy serving as the detector copy, switches set
// once per block, coefficients designed in place, followers kept in registers)
// must not change a single output bit or meter value, at any factor, in either
// layout, across factor and parameter changes and a new preparation mid-stream.
TEST(BlockPath, MatchesThePlainChainBitForBit)
{
    constexpr double rate = 48000.0;
    constexpr int maxBlock = 512;

    for (const bool mono : {false, true})
        for (int factor = 0; factor < 4; ++factor)
            for (const auto& scenario : scenarios)
            {
                SCOPED_TRACE(std::string(scenario.name) + (mono ? ", mono" : ", stereo") +
                             ", os index " + std::to_string(factor));
                GuipluginAudioProcessor p;
                if (mono)
                    test::setMono(p);
                const int channels = mono ? 1 : 2;
                test::apply(p, scenario.settings);
                test::set(p, "os", static_cast<float>(factor));

                LiteralChain literal(p.getValueTreeState());
                test::prepare(p, rate, maxBlock);
                literal.prepare(rate, maxBlock, channels);
                ASSERT_EQ(p.getLatencySamples(), literal.getLatency());

                auto signal = test::drumSignal(channels, 48000, rate);
                juce::MidiBuffer midi;
                int start = 0;
                int currentMax = maxBlock;
                for (int block = 0; start < signal.getNumSamples(); ++block)
                {
                    if (block == 25)
                    {
                        test::set(p, "os", static_cast<float>((factor + 1) % 4));
                        test::set(p, "knob6", 7.5f);
                    }
                    if (block == 60)
                        test::set(p, "os", static_cast<float>(factor));
                    if (block == 80)
                    {
                        // The host changes rate and block size while the engine
                        // keeps its envelopes.
                        test::prepare(p, 2.0 * rate, maxBlock / 2);
                        literal.prepare(2.0 * rate, maxBlock / 2, channels);
                        currentMax = maxBlock / 2;
                    }

                    const int n =
                        std::min({blockSizes[static_cast<size_t>(block) % std::size(blockSizes)],
                                  currentMax, signal.getNumSamples() - start});
                    juce::AudioBuffer<float> mine(channels, n), theirs(channels, n);
                    for (int ch = 0; ch < channels; ++ch)
                    {
                        mine.copyFrom(ch, 0, signal, ch, start, n);
                        theirs.copyFrom(ch, 0, signal, ch, start, n);
                    }
                    p.processBlock(mine, midi);
                    literal.process(theirs);

                    ASSERT_TRUE(test::identical(mine, theirs)) << "block " << block;
                    ASSERT_EQ(p.getLatencySamples(), literal.getLatency()) << "block " << block;
                    expectSameMeters(p, literal, block);
                    start += n;
                }
            }
}
