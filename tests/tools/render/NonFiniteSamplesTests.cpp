/*
 * Checks findNonFiniteSamples on two channels against a table of cases. Each case gives how many
 * NaN or infinite samples lie in the range, and which channel and sample holds the earliest one.
 * The lower sample index wins, and at a tie the left channel does; both are -1 when none is found.
 */
#include "NonFiniteSamples.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <vector>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

struct Case
{
    const char* what;
    std::vector<float> left, right;
    // The range covers frames start to start + length - 1, so a NaN at frame 0 with start 1 is not
    // counted.
    int start, length;
    long count;
    int firstChannel, firstSample;
};
} // namespace

TEST(NonFiniteSamples, CountsThemAndFindsTheEarliestWithinTheRange)
{
    const Case cases[] = {
        {"clean, with the largest finite values",
         {0.5f, FLT_MAX, -FLT_MAX},
         {0, 1e30f, -1},
         0,
         3,
         0,
         -1,
         -1},
        {"all NaN",
         {notANumber, notANumber, notANumber},
         {notANumber, notANumber, notANumber},
         0,
         3,
         6,
         0,
         0},
        {"earliest in time wins over the left channel",
         {0, 0, infinity},
         {0, -infinity, 0},
         0,
         3,
         2,
         1,
         1},
        {"both channels at one instant: the left first",
         {0, notANumber, 0},
         {0, notANumber, 0},
         0,
         3,
         2,
         0,
         1},
        {"outside the range is not looked at",
         {notANumber, 0, 0, notANumber},
         {0, 0, 0, 0},
         1,
         2,
         0,
         -1,
         -1},
        {"the range's last sample is", {0, 0, 0, -infinity}, {0, 0, 0, 0}, 1, 3, 1, 0, 3},
    };
    for (const auto& c : cases)
    {
        const float* channels[] = {c.left.data(), c.right.data()};
        const auto found = findNonFiniteSamples(channels, 2, c.start, c.length);
        EXPECT_EQ(found.count, c.count) << c.what;
        EXPECT_EQ(found.any(), c.count > 0) << c.what;
        EXPECT_EQ(found.firstChannel, c.firstChannel) << c.what;
        // firstSample indexes the whole channel, not the range: the last case, with start 1,
        // expects 3 for the -infinity at frame 3, not 2.
        EXPECT_EQ(found.firstSample, c.firstSample) << c.what;
    }
}
