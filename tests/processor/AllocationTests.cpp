#include "IsolatedHome.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

// Every heap allocation of this program, through operator new or through the C
// allocator that the framework's containers use, is counted while the calling
// thread has armed the counter. Other threads (the framework's timer thread) are
// not counted.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void __libc_free(void*);

namespace
{
thread_local bool armed = false;
std::atomic<long> allocations{0};

inline void count()
{
    if (armed)
        allocations.fetch_add(1, std::memory_order_relaxed);
}

class AllocationCount
{
public:
    AllocationCount()
    {
        allocations = 0;
        armed = true;
    }
    ~AllocationCount() { armed = false; }
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    long stop()
    {
        armed = false;
        return allocations.load();
    }
};

void* newOrThrow(std::size_t size)
{
    count();
    if (void* p = __libc_malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* newAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
    count();
    if (void* p = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

extern "C"
{
    void* malloc(size_t size)
    {
        count();
        return __libc_malloc(size);
    }
    void* calloc(size_t n, size_t size)
    {
        count();
        return __libc_calloc(n, size);
    }
    void* realloc(void* p, size_t size)
    {
        count();
        return __libc_realloc(p, size);
    }
    void* memalign(size_t alignment, size_t size)
    {
        count();
        return __libc_memalign(alignment, size);
    }
    void* aligned_alloc(size_t alignment, size_t size)
    {
        count();
        return __libc_memalign(alignment, size);
    }
    int posix_memalign(void** out, size_t alignment, size_t size)
    {
        count();
        *out = __libc_memalign(alignment, size);
        return *out == nullptr ? ENOMEM : 0;
    }
    void free(void* p)
    {
        __libc_free(p);
    }
}

void* operator new(std::size_t size)
{
    return newOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return newOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    count();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    count();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return newAlignedOrThrow(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return newAlignedOrThrow(size, a);
}
void operator delete(void* p) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    __libc_free(p);
}

namespace
{
constexpr int maxBlock = 512;

const test::Settings defaults{};
const test::Settings busy{{"knob5", 60.0f},     {"filter power", 1.0f}, {"drive power", 1.0f},
                          {"comp power", 1.0f}, {"knob7", 35.0f},       {"knob9", 9.0f},
                          {"knob6", 14.0f},     {"knob10", -4.0f}};

// Processes one block of every size from 0 to the prepared maximum and returns
// the number of allocations made inside processBlock.
long allocationsOverAllBlockSizes(GuipluginAudioProcessor& p, juce::AudioBuffer<float>& signal)
{
    juce::MidiBuffer midi;
    long total = 0;
    for (int n = 0; n <= maxBlock; ++n)
    {
        juce::AudioBuffer<float> block(signal.getArrayOfWritePointers(), signal.getNumChannels(), 0,
                                       n);
        AllocationCount counter;
        p.processBlock(block, midi);
        total += counter.stop();
    }
    return total;
}
} // namespace

TEST(AudioThread, AllocatesNothingForAnyBlockSizeAtAnyFactor)
{
    for (const bool mono : {false, true})
        for (const auto* settings : {&defaults, &busy})
            for (int index = 0; index < 4; ++index)
            {
                SCOPED_TRACE(testing::Message() << (mono ? "mono" : "stereo") << ", index " << index
                                                << (settings == &busy ? ", busy" : ", defaults"));
                GuipluginAudioProcessor p;
                if (mono)
                    test::setMono(p);
                test::apply(p, *settings);
                test::set(p, "os", static_cast<float>(index));
                test::prepare(p, 48000.0, maxBlock);

                auto signal = test::drumSignal(mono ? 1 : 2, maxBlock, 48000.0);
                EXPECT_EQ(allocationsOverAllBlockSizes(p, signal), 0);
            }
}

TEST(AudioThread, AllocatesNothingWhenTheFactorOrTheSettingsChangeMidStream)
{
    GuipluginAudioProcessor p;
    test::prepare(p, 44100.0, maxBlock);
    auto signal = test::drumSignal(2, maxBlock, 44100.0);
    juce::MidiBuffer midi;

    const test::Settings changes[] = {
        {{"os", 3.0f}},
        {{"filter power", 1.0f}, {"knob5", 80.0f}},
        {{"os", 1.0f}, {"drive power", 1.0f}},
        {{"os", 2.0f}, {"comp power", 1.0f}, {"knob7", 100.0f}},
        {{"os", 0.0f}, {"knob5", 20.0f}},
        {{"os", 3.0f}, {"knob9", -20.0f}},
    };
    long total = 0;
    for (const auto& change : changes)
    {
        test::apply(p, change);
        for (int n : {maxBlock, 17, 0, 256})
        {
            juce::AudioBuffer<float> block(signal.getArrayOfWritePointers(), 2, 0, n);
            AllocationCount counter;
            p.processBlock(block, midi);
            total += counter.stop();
        }
    }
    EXPECT_EQ(total, 0);
}

TEST(AudioThread, CounterSeesTheFrameworksAllocations)
{
    // Guards the test itself: both allocation routes must be counted.
    AllocationCount counter;
    juce::HeapBlock<float> block(1000);
    auto owned = std::make_unique<int>(3);
    EXPECT_GE(counter.stop(), 2);
}

int main(int argc, char** argv)
{
    const IsolatedHome home;
    testing::InitGoogleTest(&argc, argv);
    const juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
