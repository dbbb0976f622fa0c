/*
 * Checks with AllocationCount, opened before the code under test and read by stop(), that the
 * counter registers a single new, that heap-constructing a float CompressorEngine costs two
 * allocations, and that a prepared engine allocates nothing across per-sample, stereo and block
 * processing, setter calls and a second prepare at a new rate.
 */
#include "AllocationCount.h"
#include "CompressorEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Storing results in these volatile globals keeps the compiler from dropping the new expressions
// whose allocations are being counted.
int* volatile escapedPointer = nullptr;
CompressorEngine<float>* volatile escapedEngine = nullptr;

TEST(EngineAllocation, TheCounterSeesAnAllocation)
{
    AllocationCount count;
    escapedPointer = new int(7);
    // Stopped before the delete, so the count covers the new alone.
    const long seen = count.stop();
    delete escapedPointer;
    EXPECT_EQ(seen, 1);
}

TEST(EngineAllocation, ConstructionAllocatesTheCoreOnly)
{
    AllocationCount count;
    auto engine = std::make_unique<CompressorEngine<float>>();
    escapedEngine = engine.get();
    // One for the engine object itself, one for its core.
    EXPECT_EQ(count.stop(), 2);
}

TEST(EngineAllocation, FramesBlocksSettersAndPrepareAllocateNothing)
{
    CompressorEngine<float> engine;
    // The first prepare runs before counting starts; the second, at frame 100000, falls inside the
    // counted run and must not allocate either.
    engine.prepare(44100.0f);
    std::vector<float> left(4096), right(4096), detector(4096, 0.25f);

    AllocationCount count;
    float reduction = 0.0f;
    for (int i = 0; i < 200000; ++i)
    {
        if (i % 512 == 0)
            engine.setThreshold(i % 1024 == 0 ? -20.0f : -30.0f);
        if (i == 100000)
            engine.prepare(88200.0f);
        engine.setLimitMode(i % 30000 > 20000);
        engine.setSidechainEnabled(i % 50000 > 40000);
        // A sine at full amplitude for the first 400 of every 4410 frames and at a tenth
        // otherwise, so the engine compresses on each burst and releases between bursts.
        const float x = std::sin(0.01f * static_cast<float>(i)) * (i % 4410 < 400 ? 1.0f : 0.1f);
        float l = x, r = -x;
        if (i % 3 == 0)
            engine.processSample(&l, 0.5f * x);
        else
            engine.processStereo(&l, &r, 0.5f * x);
        reduction += engine.getGainReduction();
    }
    // Blocks up to the largest the processor sends, stereo and mono, with and
    // without a detector feed.
    for (size_t n : {size_t{1}, size_t{63}, size_t{512}, size_t{4096}})
    {
        for (size_t i = 0; i < n; ++i)
            left[i] = right[i] = std::sin(0.01f * static_cast<float>(i));
        engine.setSidechainEnabled(n == 63);
        engine.processBlock(left.data(), right.data(), nullptr, 1.0f, n);
        engine.processBlock(left.data(), nullptr, detector.data(), 2.0f, n);
        reduction += engine.getGainReduction();
    }
    engine.setInputGain(3.0f);
    engine.setOutputGain(-3.0f);
    EXPECT_EQ(count.stop(), 0);
    // A negative sum shows that the counted run really compressed instead of passing audio
    // through.
    EXPECT_LT(reduction, 0.0f);
}
} // namespace
