#include "FourLaneOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

// The build that compiles the oversampler's portable form alone defines this
// for its tests too.
#ifndef VELMORA_OVERSAMPLER_ONE_LANE
#define VELMORA_OVERSAMPLER_ONE_LANE 0
#endif

namespace
{
// The form every filter takes while every prepared channel comes: four lanes on
// x86-64, whose SSE2 is always there, unless the build asked for the other.
#if (defined(__x86_64__) || defined(_M_X64)) && !VELMORA_OVERSAMPLER_ONE_LANE
constexpr auto formWithEveryChannel = FourLaneOversampler::Form::fourLanes;
#else
constexpr auto formWithEveryChannel = FourLaneOversampler::Form::oneLaneAtATime;
#endif

using Reference = juce::dsp::Oversampling<float>;
using Block = juce::dsp::AudioBlock<float>;

struct Case
{
    const char* name;
    size_t stages;
    size_t channels;      // prepared per signal
    size_t blockChannels; // what each block brings (at most `channels`)
    size_t maxBlock;
    std::vector<size_t> blocks;
    int resetBeforeBlock; // -1: never
    bool flushDenormals;  // as the plug-in's audio thread runs
};

const std::vector<size_t> oddSizes{1, 7, 333, 3, 511, 5, 129, 2, 9};
const std::vector<size_t> mixedSizes{512, 1, 100, 511, 64, 512, 7, 300, 256, 3, 4, 5};

const Case cases[] = {
    {"2x stereo, odd blocks", 1, 2, 2, 512, oddSizes, -1, true},
    {"4x stereo, odd blocks", 2, 2, 2, 512, oddSizes, -1, true},
    {"8x stereo, odd blocks", 3, 2, 2, 512, oddSizes, -1, true},
    {"2x stereo, mixed blocks, reset", 1, 2, 2, 512, mixedSizes, 6, true},
    {"4x stereo, mixed blocks, reset", 2, 2, 2, 512, mixedSizes, 6, false},
    {"8x stereo, mixed blocks, reset", 3, 2, 2, 512, mixedSizes, 6, true},
    {"8x stereo, full blocks", 3, 2, 2, 4096, {4096, 4096, 4095, 4096}, -1, true},
    {"2x mono", 1, 1, 1, 512, mixedSizes, -1, true},
    {"8x mono", 3, 1, 1, 512, mixedSizes, 3, false},
    // A block with fewer channels than were prepared: the framework leaves the
    // missing channel's first stage alone but runs the later ones on what it
    // held.
    {"2x stereo fed mono blocks", 1, 2, 1, 512, mixedSizes, -1, true},
    {"8x stereo fed mono blocks", 3, 2, 1, 512, mixedSizes, -1, true},
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Loud, quiet and near-silent stretches: the last let the block-end flushing of
// tiny filter state take effect.
void fill(juce::AudioBuffer<float>& buffer, juce::Random& random, size_t block)
{
    const float scales[] = {1.0f, 4.0f, 1.0e-3f, 2.0e-8f, 0.0f};
    const float scale = scales[block % std::size(scales)];
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(ch, i, (random.nextFloat() * 2.0f - 1.0f) * scale);
}

::testing::AssertionResult sameBits(const Block& expected, const Block& actual)
{
    if (expected.getNumChannels() != actual.getNumChannels() ||
        expected.getNumSamples() != actual.getNumSamples())
        return ::testing::AssertionFailure()
               << "shape " << expected.getNumChannels() << "x" << expected.getNumSamples() << " vs "
               << actual.getNumChannels() << "x" << actual.getNumSamples();
    for (size_t ch = 0; ch < expected.getNumChannels(); ++ch)
    {
        const float* e = expected.getChannelPointer(ch);
        const float* a = actual.getChannelPointer(ch);
        for (size_t i = 0; i < expected.getNumSamples(); ++i)
            if (std::memcmp(e + i, a + i, sizeof(float)) != 0)
                return ::testing::AssertionFailure()
                       << "channel " << ch << " sample " << i << ": " << e[i] << " vs " << a[i];
    }
    return ::testing::AssertionSuccess();
}

// What the engine does in between, the same on both sides: it rewrites the
// up-sampled main signal from itself and the dry one.
void rewrite(Block& main, const Block& dry)
{
    for (size_t ch = 0; ch < main.getNumChannels(); ++ch)
    {
        float* m = main.getChannelPointer(ch);
        const float* d = dry.getChannelPointer(0);
        for (size_t i = 0; i < main.getNumSamples(); ++i)
            m[i] = m[i] * 0.5f - d[i] * 0.25f;
    }
}

class FourLaneOversamplerMatchesFramework : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P(FourLaneOversamplerMatchesFramework, BitForBitUpAndDown)
{
    const Case& c = GetParam();
    const juce::ScopedNoDenormals flushing;
    if (!c.flushDenormals)
        juce::FloatVectorOperations::disableDenormalisedNumberSupport(false);

    Reference refMain(c.channels, c.stages, Reference::filterHalfBandPolyphaseIIR, true, false);
    Reference refDry(c.channels, c.stages, Reference::filterHalfBandPolyphaseIIR, true, false);
    refMain.initProcessing(c.maxBlock);
    refDry.initProcessing(c.maxBlock);
    FourLaneOversampler lanes(c.channels, c.stages);
    lanes.initProcessing(c.maxBlock);

    ASSERT_EQ(lanes.getOversamplingFactor(), refMain.getOversamplingFactor());
    EXPECT_EQ(lanes.getLatencyInSamples(), refMain.getLatencyInSamples());

    juce::Random random(0x5eed + static_cast<juce::int64>(c.stages));
    const auto numChannels = static_cast<int>(c.blockChannels);
    const auto maxBlock = static_cast<int>(c.maxBlock);
    juce::AudioBuffer<float> main(numChannels, maxBlock), dry(numChannels, maxBlock);
    juce::AudioBuffer<float> refMainIo(numChannels, maxBlock), refDryIo(numChannels, maxBlock);

    // Twice through the sizes, so that every size also follows every other.
    for (size_t b = 0; b < 2 * c.blocks.size(); ++b)
    {
        SCOPED_TRACE(testing::Message() << "block " << b);
        if (static_cast<int>(b) == c.resetBeforeBlock)
        {
            refMain.reset();
            refDry.reset();
            lanes.reset();
        }

        const auto n = static_cast<int>(c.blocks[b % c.blocks.size()]);
        main.setSize(numChannels, n, false, false, true);
        dry.setSize(numChannels, n, false, false, true);
        refMainIo.setSize(numChannels, n, false, false, true);
        refDryIo.setSize(numChannels, n, false, false, true);
        fill(main, random, b);
        fill(dry, random, b + 2);
        refMainIo.makeCopyOf(main, true);
        refDryIo.makeCopyOf(dry, true);

        Block mainBlock(main), dryBlock(dry), refMainBlock(refMainIo), refDryBlock(refDryIo);

        auto refUpDry = refDry.processSamplesUp(refDryBlock);
        auto refUpMain = refMain.processSamplesUp(refMainBlock);
        lanes.processSamplesUp(mainBlock, dryBlock);
        auto upMain = lanes.getMainBlock();
        auto upDry = lanes.getDryBlock();
        ASSERT_TRUE(sameBits(refUpMain, upMain)) << "main up";
        ASSERT_TRUE(sameBits(refUpDry, upDry)) << "dry up";

        rewrite(refUpMain, refUpDry);
        rewrite(upMain, upDry);

        refMain.processSamplesDown(refMainBlock);
        refDry.processSamplesDown(refDryBlock);
        lanes.processSamplesDown(mainBlock, dryBlock);
        ASSERT_TRUE(sameBits(refMainBlock, mainBlock)) << "main down";
        ASSERT_TRUE(sameBits(refDryBlock, dryBlock)) << "dry down";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FourLaneOversamplerMatchesFramework, ::testing::ValuesIn(cases),
                         [](const auto& param)
                         {
                             std::string name;
                             for (const char* p = param.param.name; *p != 0; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Found by the test framework through the enumeration's namespace.
static void PrintTo(FourLaneOversampler::Form form, std::ostream* os)
{
    using Form = FourLaneOversampler::Form;
    *os << (form == Form::notRun      ? "not run"
            : form == Form::fourLanes ? "four lanes"
                                      : "one lane at a time");
}

// The framework's real designs must fit the four-lane form: were their allpass
// counts outside it, every block would fall back to one lane at a time, still
// bit for bit, and only slower. A block that lacks a prepared channel goes lane
// by lane in its first stage, where the framework leaves that channel alone, and
// with four lanes above it.
TEST(FourLaneOversampler, FiltersTakeTheFormTheirBlockCallsFor)
{
    using Form = FourLaneOversampler::Form;
    for (size_t stages = 1; stages <= 3; ++stages)
        for (size_t channels = 1; channels <= 2; ++channels)
            for (size_t blockChannels = 1; blockChannels <= channels; ++blockChannels)
            {
                SCOPED_TRACE(testing::Message()
                             << (size_t{1} << stages) << "x, " << channels << " prepared, "
                             << blockChannels << " in the block");
                FourLaneOversampler lanes(channels, stages);
                lanes.initProcessing(64);
                ASSERT_EQ(lanes.getNumStages(), stages);
                for (size_t s = 0; s < stages; ++s)
                {
                    EXPECT_EQ(lanes.getUpForm(s), Form::notRun);
                    EXPECT_EQ(lanes.getDownForm(s), Form::notRun);
                }

                juce::AudioBuffer<float> main(static_cast<int>(blockChannels), 64);
                juce::AudioBuffer<float> dry(static_cast<int>(blockChannels), 64);
                main.clear();
                dry.clear();
                Block mainBlock(main), dryBlock(dry);
                lanes.processSamplesUp(mainBlock, dryBlock);
                lanes.processSamplesDown(mainBlock, dryBlock);

                const Form first =
                    blockChannels < channels ? Form::oneLaneAtATime : formWithEveryChannel;
                EXPECT_EQ(lanes.getUpForm(0), first);
                EXPECT_EQ(lanes.getDownForm(0), first);
                for (size_t s = 1; s < stages; ++s)
                {
                    EXPECT_EQ(lanes.getUpForm(s), formWithEveryChannel) << "stage " << s;
                    EXPECT_EQ(lanes.getDownForm(s), formWithEveryChannel) << "stage " << s;
                }
            }
}
