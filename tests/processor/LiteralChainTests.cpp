#include "LiteralChain.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
struct Scenario
{
    // Also the case's name: letters and digits only.
    const char* name;
    test::Settings settings;
};

const Scenario scenarios[] = {
    {"defaults", {}},
    {"everythingOn",
     {{ParameterIds::lowCutFrequency, 64.5f},
      {ParameterIds::sidechainOn, 1},
      {ParameterIds::sidechainGain, 2.5f},
      {ParameterIds::autoGain, 1},
      {ParameterIds::limit, 1},
      {ParameterIds::dryShare, 30},
      {ParameterIds::inputGain, 6},
      {ParameterIds::outputGain, -3},
      {ParameterIds::threshold, 12}}},
    {"hotInputSidechainOff",
     {{ParameterIds::inputGain, 18},
      {ParameterIds::threshold, 24},
      {ParameterIds::lowCutFrequency, 30},
      {ParameterIds::dryShare, 100}}},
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

struct BlockPathCase
{
    const Scenario* scenario;
    bool mono;
    int factor;
};

std::vector<BlockPathCase> blockPathCases()
{
    std::vector<BlockPathCase> cases;
    for (const auto& scenario : scenarios)
        for (const bool mono : {false, true})
            for (int factor = 0; factor < 4; ++factor)
                cases.push_back({&scenario, mono, factor});
    return cases;
}

const char* const factorNames[] = {"1x", "2x", "4x", "8x"};

std::string blockPathName(const testing::TestParamInfo<BlockPathCase>& info)
{
    const auto& c = info.param;
    return std::string(c.scenario->name) + (c.mono ? "Mono" : "Stereo") + "At" +
           factorNames[c.factor];
}

class BlockPath : public testing::TestWithParam<BlockPathCase>
{
};
} // namespace

// The tuned block path (the dry copy serving as the detector copy, switches set
// once per block, coefficients designed in place, followers kept in registers)
// must not change a single output bit or meter value, at any factor, in either
// layout, across factor and parameter changes and a new preparation mid-stream.
TEST_P(BlockPath, MatchesThePlainChainBitForBit)
{
    constexpr double rate = 48000.0;
    constexpr int maxBlock = 512;
    const auto& c = GetParam();

    GuipluginAudioProcessor p;
    if (c.mono)
        test::setMono(p);
    const int channels = c.mono ? 1 : 2;
    test::apply(p, c.scenario->settings);
    test::set(p, ParameterIds::oversampling, static_cast<float>(c.factor));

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
            test::set(p, ParameterIds::oversampling, static_cast<float>((c.factor + 1) % 4));
            test::set(p, ParameterIds::threshold, 7.5f);
        }
        if (block == 60)
            test::set(p, ParameterIds::oversampling, static_cast<float>(c.factor));
        if (block == 80)
        {
            // The host changes rate and block size while the engine keeps its
            // envelopes.
            test::prepare(p, 2.0 * rate, maxBlock / 2);
            literal.prepare(2.0 * rate, maxBlock / 2, channels);
            currentMax = maxBlock / 2;
        }

        const int n = std::min({blockSizes[static_cast<size_t>(block) % std::size(blockSizes)],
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

INSTANTIATE_TEST_SUITE_P(Chain, BlockPath, testing::ValuesIn(blockPathCases()), blockPathName);

namespace
{
constexpr int edgePrepared = 64;

class HostBlockAroundThePreparedSize : public testing::TestWithParam<int>
{
};

// The literal chain given the host's block as the processor is to cut it: in
// pieces of the prepared size, the rest last.
void processInPreparedPieces(LiteralChain& literal, juce::AudioBuffer<float>& block)
{
    for (int start = 0; start < block.getNumSamples(); start += edgePrepared)
    {
        juce::AudioBuffer<float> piece(block.getArrayOfWritePointers(), block.getNumChannels(),
                                       start,
                                       std::min(edgePrepared, block.getNumSamples() - start));
        literal.process(piece);
    }
}
} // namespace

// Blocks just under, at and just over the prepared size, and multiples of it,
// through both of the host's calls: active, a block goes out as the plain chain
// gives it in prepared-size pieces, output and meters; bypassed (once the fade is
// over), it is the input delayed by the latency. Auto gain restarts the output
// gain's ramp at every piece, so pieces cut anywhere else show in the output.
TEST_P(HostBlockAroundThePreparedSize, GoesThroughInPreparedPiecesAtEachFactor)
{
    const int blockSize = GetParam();
    constexpr int numBlocks = 40;
    constexpr int bypassFrom = 10;
    constexpr int bypassTo = 25;
    // Blocks that may carry a toggle's 10 ms fade.
    const int fadeBlocks = (480 + blockSize - 1) / blockSize + 1;
    const auto& settings = scenarios[1].settings; // everythingOn, auto gain among it

    for (const bool mono : {false, true})
        for (int factor = 0; factor < 4; ++factor)
        {
            SCOPED_TRACE(testing::Message()
                         << (mono ? "mono" : "stereo") << " at " << factorNames[factor]);
            GuipluginAudioProcessor p;
            if (mono)
                test::setMono(p);
            const int channels = mono ? 1 : 2;
            test::apply(p, settings);
            test::set(p, ParameterIds::oversampling, static_cast<float>(factor));
            LiteralChain literal(p.getValueTreeState());
            test::prepare(p, test::rate, edgePrepared);
            literal.prepare(test::rate, edgePrepared, channels);
            const int latency = p.getLatencySamples();

            const auto signal = test::drumSignal(channels, numBlocks * blockSize, test::rate);
            juce::MidiBuffer midi;
            for (int block = 0; block < numBlocks; ++block)
            {
                const int start = block * blockSize;
                juce::AudioBuffer<float> mine(channels, blockSize), theirs(channels, blockSize);
                for (int ch = 0; ch < channels; ++ch)
                {
                    mine.copyFrom(ch, 0, signal, ch, start, blockSize);
                    theirs.copyFrom(ch, 0, signal, ch, start, blockSize);
                }
                const bool bypassed = block >= bypassFrom && block < bypassTo;
                if (bypassed)
                    p.processBlockBypassed(mine, midi);
                else
                    p.processBlock(mine, midi);
                processInPreparedPieces(literal, theirs);

                if (!bypassed)
                    expectSameMeters(p, literal, block);
                if (!bypassed && (block < bypassFrom || block >= bypassTo + fadeBlocks))
                {
                    ASSERT_TRUE(test::identical(mine, theirs)) << "block " << block;
                }
                else if (bypassed && block >= bypassFrom + fadeBlocks)
                {
                    for (int ch = 0; ch < channels; ++ch)
                        ASSERT_EQ(std::memcmp(mine.getReadPointer(ch),
                                              signal.getReadPointer(ch, start - latency),
                                              sizeof(float) * static_cast<size_t>(blockSize)),
                                  0)
                            << "block " << block << ", channel " << ch;
                }
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Chain, HostBlockAroundThePreparedSize,
                         testing::Values(edgePrepared - 1, edgePrepared, edgePrepared + 1,
                                         2 * edgePrepared, 3 * edgePrepared, 3 * edgePrepared + 1,
                                         5 * edgePrepared),
                         [](const testing::TestParamInfo<int>& size)
                         { return "blocksOf" + std::to_string(size.param); });
