#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

// Reaches the engine inside a processor, to give it a state that clean input
// never gives it: the recovery from such a state cannot be reached otherwise,
// as the input's sanitising stops every NaN and infinity first.
struct GuipluginAudioProcessorTestAccess
{
    static CompressorEngine<float>& engine(GuipluginAudioProcessor& p) { return p.compressor; }
};

namespace
{
constexpr int recoveryBlock = 256;

// What an infinite frame that got past the sanitising would leave: the
// engine's envelopes driven to infinity, then, at the next finite frame, to NaN.
void makeTheEngineNonFinite(GuipluginAudioProcessor& p)
{
    auto& engine = GuipluginAudioProcessorTestAccess::engine(p);
    float left = std::numeric_limits<float>::infinity();
    float right = left;
    engine.processStereo(&left, &right, left);
    left = right = 0.5f;
    engine.processStereo(&left, &right, 0.5f);
    ASSERT_TRUE(std::isnan(engine.getGainReduction()));
}

bool silent(const juce::AudioBuffer<float>& b, int start, int length)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = start; i < start + length; ++i)
            if (b.getSample(ch, i) != 0.0f)
                return false;
    return true;
}
} // namespace

// A block whose engine state is no longer finite goes out silent, with finite
// meters, and the chain starts again with its settings: from the next block on,
// at every factor and in both layouts, the output is finite and sounding, and a
// second later about as loud as in a session that never failed.
TEST(NonFiniteState, TheBlockGoesOutSilentAndTheChainStartsAgain)
{
    constexpr int failingBlock = 40;
    constexpr int numBlocks = 200;
    constexpr int length = numBlocks * recoveryBlock;
    constexpr int failAt = failingBlock * recoveryBlock;
    // The last 0.2 s, over a second after the failure.
    constexpr int tail = 9600;

    for (const bool mono : {false, true})
        for (int factor = 0; factor < 4; ++factor)
        {
            SCOPED_TRACE(testing::Message()
                         << (mono ? "mono" : "stereo") << ", os index " << factor);
            const int channels = mono ? 1 : 2;
            const auto input = test::drumSignal(channels, length, test::rate);
            juce::AudioBuffer<float> outputs[2];
            for (const bool fail : {false, true})
            {
                GuipluginAudioProcessor p;
                if (mono)
                    test::setMono(p);
                test::apply(p, {{ParameterIds::threshold, 18.0f},
                                {ParameterIds::oversampling, static_cast<float>(factor)}});
                test::prepare(p, test::rate, recoveryBlock);

                auto b = input;
                bool metersStayFinite = true;
                test::processInBlocks(p, b, recoveryBlock,
                                      [&](int start)
                                      {
                                          metersStayFinite =
                                              metersStayFinite && test::metersFinite(p);
                                          if (fail && start + recoveryBlock == failAt)
                                              makeTheEngineNonFinite(p);
                                      });
                EXPECT_TRUE(metersStayFinite);
                outputs[fail ? 1 : 0] = b;
            }
            const auto& clean = outputs[0];
            const auto& recovered = outputs[1];

            EXPECT_FALSE(silent(clean, failAt, recoveryBlock));
            EXPECT_TRUE(silent(recovered, failAt, recoveryBlock));
            EXPECT_TRUE(test::allFinite(recovered, 0, length));
            EXPECT_FALSE(silent(recovered, failAt + recoveryBlock, recoveryBlock))
                << "the block after the failure";
            // The restarted engine's slowest envelope is still a few tenths of
            // a dB short of the other session's a second later; an engine that
            // lost its settings would not compress at all.
            EXPECT_NEAR(test::rmsDb(recovered, length - tail, tail),
                        test::rmsDb(clean, length - tail, tail), 1.0);
        }
}
