#include "RunningLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// A stream of two channels, fed to the levels in pieces of the given lengths,
// each copied into a block of its own behind a few samples that are not part of
// the stream, as the render tool's blocks hold the latency it drops.
RunningLevels levelsInPieces(const std::vector<float>& left, const std::vector<float>& right,
                             const std::vector<int>& pieces)
{
    constexpr int lead = 3;
    RunningLevels levels(2);
    size_t position = 0;
    for (const int length : pieces)
    {
        std::vector<float> blockLeft(lead, 99.0f), blockRight(lead, 99.0f);
        const auto end = position + static_cast<size_t>(length);
        blockLeft.insert(blockLeft.end(), left.begin() + static_cast<long>(position),
                         left.begin() + static_cast<long>(end));
        blockRight.insert(blockRight.end(), right.begin() + static_cast<long>(position),
                          right.begin() + static_cast<long>(end));
        const float* channels[] = {blockLeft.data(), blockRight.data()};
        levels.add(channels, lead, length);
        position = end;
    }
    return levels;
}
} // namespace

// A file's levels read the same whatever blocks it was read in, to the bit, and
// the first sample that is not finite is placed in the whole stream, not in its
// block.
TEST(RunningLevels, ReadTheSameInAnyBlocksAndPlaceTheFirstNonFiniteSampleInTheStream)
{
    std::vector<float> left(1000), right(1000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = 0.9f * std::sin(0.013f * static_cast<float>(i)) * (i % 7 == 0 ? -1.0f : 0.3f);
        right[i] = 0.1f * std::cos(0.07f * static_cast<float>(i));
    }
    const auto whole = levelsInPieces(left, right, {1000});
    for (const auto& pieces : std::vector<std::vector<int>>{
             {512, 488}, {1, 999}, {999, 1}, {37, 37, 37, 889}, {0, 1000, 0}})
    {
        const auto split = levelsInPieces(left, right, pieces);
        EXPECT_EQ(split.numFrames(), 1000);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ(split.peak(ch), whole.peak(ch)) << pieces.size() << " pieces";
            EXPECT_EQ(split.rms(ch), whole.rms(ch)) << pieces.size() << " pieces";
        }
        EXPECT_FALSE(split.nonFiniteSamples().any());
    }

    // Known values: a square wave of 0.5 has peak and RMS 0.5.
    std::vector<float> square(64), quiet(64, 0.0f);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = i % 2 == 0 ? 0.5f : -0.5f;
    const auto known = levelsInPieces(square, quiet, {10, 54});
    EXPECT_EQ(known.peak(0), 0.5f);
    EXPECT_EQ(known.rms(0), 0.5f);
    EXPECT_EQ(known.peak(1), 0.0f);
    EXPECT_EQ(known.rms(1), 0.0f);

    // Not finite: right channel at frame 700 and left at 900, read in pieces
    // that put them in later blocks.
    right[700] = std::numeric_limits<float>::quiet_NaN();
    left[900] = std::numeric_limits<float>::infinity();
    for (const auto& pieces : std::vector<std::vector<int>>{{1000}, {512, 488}, {650, 100, 250}})
    {
        const auto found = levelsInPieces(left, right, pieces).nonFiniteSamples();
        EXPECT_EQ(found.count, 2) << pieces.size() << " pieces";
        EXPECT_EQ(found.firstChannel, 1) << pieces.size() << " pieces";
        EXPECT_EQ(found.firstSample, 700) << pieces.size() << " pieces";
    }
}
