#include "CompressorEngine.h"
#include "DemoDrumLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#if VELMORA_HAS_MXCSR
#include <xmmintrin.h>
#endif

// The block operation regroups the frames' work into stages; every frame must
// keep its bits. Two cores get the same settings and the same samples: one frame
// by frame, one a block at a time, and every output sample and every reported
// gain reduction are compared bit for bit.
namespace
{
template <typename S> bool sameBits(S a, S b)
{
    return std::memcmp(&a, &b, sizeof(S)) == 0;
}

// Bit for bit, except that any NaN equals any NaN: when both operands of an
// addition are NaN, x86 returns the one in the destination register, and which
// operand of a commutative operation goes there is the compiler's choice in each
// place the code is inlined. So a NaN's sign is not fixed by the source even in
// the frame-by-frame code.
template <typename S> bool sameSample(S a, S b)
{
    return (std::isnan(a) && std::isnan(b)) || sameBits(a, b);
}

// The engine's settings that the gain computer exposes besides the setters.
enum class Configuration
{
    plugin, // what the plug-in runs: staged
    knee,   // soft knee
    rms,    // RMS detection
    drive,  // saturation after the gain reduction
    singleEnvelope
};

struct Case
{
    const char* name;
    float sampleRate;
    Configuration configuration;
    bool stereo;
    bool flushToZeroAtStart; // the caller's mode before every block
};

std::string nameOf(const Case& c)
{
    return std::string(c.name) + " at " + std::to_string(static_cast<int>(c.sampleRate)) + " Hz" +
           (c.stereo ? ", stereo" : ", mono") +
           (c.flushToZeroAtStart ? ", caller's flush-to-zero on" : ", caller's flush-to-zero off");
}

template <typename S> void configure(CompressorCore<S>& core, Configuration configuration)
{
    auto& gc = core.gainComputer;
    switch (configuration)
    {
    case Configuration::plugin:
        break;
    case Configuration::knee:
        gc.kneeWidthDb = S(6);
        gc.kneeLowerDb = gc.thresholdDb - S(3);
        gc.kneeUpperDb = gc.thresholdDb + S(3);
        break;
    case Configuration::rms:
        gc.rmsDetection = true;
        break;
    case Configuration::drive:
        gc.driveEnabled = true;
        gc.driveDepth = S(0.5);
        break;
    case Configuration::singleEnvelope:
        gc.dualEnvelope = false;
        break;
    }
}

// The demo drum loop with silence and subnormal tails cut into it, and now and
// then a sample or a detector value that no clean signal carries: NaN, infinity,
// 1e30. The detector hears the loop three sixteenths on.
template <typename S> struct Signal
{
    std::vector<S> left, right, sidechain;
};

constexpr size_t longestSignal = 40000;
constexpr size_t detectorOffset = 3 * 6013; // three sixteenths at 44.1 kHz

struct DrumLoop
{
    std::vector<float> left, right;
};

// Rendered once: every case of the table cuts its signal from it.
const DrumLoop& drumLoop()
{
    static const DrumLoop loop = []
    {
        DrumLoop l;
        l.left.resize(longestSignal + detectorOffset);
        l.right.resize(longestSignal + detectorOffset);
        DemoDrumLoop::render(44100.0, l.left.data(), l.right.data(),
                             static_cast<int>(l.left.size()));
        return l;
    }();
    return loop;
}

template <typename S> Signal<S> makeSignal(size_t frames, bool withFaults, double scale = 1.0)
{
    if (frames > longestSignal)
        throw std::invalid_argument("a signal longer than the rendered loop");
    const auto& loop = drumLoop();
    Signal<S> s;
    for (size_t i = 0; i < frames; ++i)
    {
        double l = loop.left[i];
        double r = loop.right[i];
        double d = loop.left[i + detectorOffset];
        if (i % 9000 >= 7000 && i % 9000 < 7600)
            l = r = d = 0.0;
        if (i % 9000 >= 7600 && i % 9000 < 8000)
        {
            l *= 1.0e-38;
            r *= 3.0e-39;
            d *= 1.0e-40;
        }
        s.left.push_back(static_cast<S>(l * scale));
        s.right.push_back(static_cast<S>(r * scale));
        s.sidechain.push_back(static_cast<S>(d * scale));
    }
    if (withFaults)
    {
        const S faults[] = {std::numeric_limits<S>::quiet_NaN(), std::numeric_limits<S>::infinity(),
                            -std::numeric_limits<S>::infinity(), S(1e30), S(-1e30)};
        for (size_t k = 0; k < 5; ++k)
        {
            s.sidechain[3001 + 977 * k] = faults[k];
            s.left[4001 + 1013 * k] = faults[k];
        }
    }
    return s;
}

// An input watcher that keeps what it sees.
template <typename S> struct Recorder
{
    std::vector<S>* left;
    std::vector<S>* right;

    void operator()(S l, S r)
    {
        left->push_back(l);
        right->push_back(r);
    }
};

// Block sizes from 1 up to the largest the processor sends (512 frames at 8x).
const size_t blockSizes[] = {1, 2, 3, 5, 8, 63, 64, 65, 127, 128, 129, 511, 512, 1000, 4096, 7};

void setCallerMode(bool flushToZero)
{
#if VELMORA_HAS_MXCSR
    constexpr unsigned int ftzDaz = 0x8040u;
    const unsigned int csr = _mm_getcsr();
    _mm_setcsr(flushToZero ? (csr | ftzDaz) : (csr & ~ftzDaz));
#else
    (void)flushToZero;
#endif
}

// Settings that change between blocks the way the processor changes them, plus
// gains that glide within blocks and switches that toggle.
template <typename S> void changeSettings(CompressorCore<S>& core, size_t block)
{
    static const S thresholds[] = {S(-20), S(-26.5), S(-14), S(-40), S(-20.25)};
    auto& gc = core.gainComputer;
    if (block % 6 == 0)
    {
        gc.thresholdDb = thresholds[(block / 6) % 5];
        if (gc.kneeWidthDb > S(0))
        {
            gc.kneeLowerDb = gc.thresholdDb - S(3);
            gc.kneeUpperDb = gc.thresholdDb + S(3);
        }
    }
    if (block % 11 == 3)
        gc.ratio = gc.ratio == S(4) ? S(100) : S(4);
    if (block % 7 == 2)
        gc.sidechainEnabled = !gc.sidechainEnabled;
    if (block % 13 == 5)
        core.inputGain.value = core.sidechainGain.value = std::pow(S(10), S(block % 3) * S(0.3));
    if (block % 17 == 9)
        core.outputGain.value = std::pow(S(10), -S(block % 4) * S(0.15));
}

template <typename S>
void expectBlocksMatchFrames(const Case& c, bool withFaults, double scale = 1.0)
{
    SCOPED_TRACE(nameOf(c));
    const size_t frames = 40000;
    const auto signal = makeSignal<S>(frames, withFaults, scale);

    CompressorCore<S> byFrame;
    CompressorCore<S> byBlock;
    for (auto* core : {&byFrame, &byBlock})
    {
        core->gainComputer.ratio = S(4);
        core->gainComputer.thresholdDb = S(-20);
        configure(*core, c.configuration);
        core->prepare(c.sampleRate);
    }
    const S sidechainScale = S(1.5);

    size_t start = 0;
    for (size_t block = 0; start < frames; ++block)
    {
        const size_t n = std::min(blockSizes[block % std::size(blockSizes)], frames - start);
        changeSettings(byFrame, block);
        changeSettings(byBlock, block);

        std::vector<S> frameLeft(signal.left.data() + start, signal.left.data() + start + n);
        std::vector<S> frameRight(signal.right.data() + start, signal.right.data() + start + n);
        std::vector<S> blockLeft = frameLeft;
        std::vector<S> blockRight = frameRight;
        const S* detector = signal.sidechain.data() + start;

        setCallerMode(c.flushToZeroAtStart);
        for (size_t i = 0; i < n; ++i)
        {
            S discarded = frameLeft[i];
            byFrame.process(&frameLeft[i], c.stereo ? &frameRight[i] : &discarded,
                            detector[i] * sidechainScale);
        }
        setCallerMode(c.flushToZeroAtStart);
        std::vector<S> seenLeft, seenRight;
        Recorder<S> recorder{&seenLeft, &seenRight};
        byBlock.processBlock(blockLeft.data(), c.stereo ? blockRight.data() : nullptr, detector,
                             sidechainScale, n, recorder);
        // The engine's mode, set as the block was entered, stays for the caller.
        ASSERT_TRUE(flushToZeroIsOn()) << "mode after block " << block;

        // The watcher sees each frame's input once, in order; a mono frame's
        // right channel is the copy of its left.
        ASSERT_EQ(seenLeft.size(), n);
        for (size_t i = 0; i < n; ++i)
        {
            const S in = signal.left[start + i];
            const S inRight = c.stereo ? signal.right[start + i] : in;
            ASSERT_TRUE(sameSample(seenLeft[i], in) && sameSample(seenRight[i], inRight))
                << "input seen at frame " << start + i;
        }

        for (size_t i = 0; i < n; ++i)
        {
            ASSERT_TRUE(sameSample(frameLeft[i], blockLeft[i]))
                << "left, frame " << start + i << " (block of " << n << "): " << frameLeft[i]
                << " vs " << blockLeft[i];
            if (c.stereo)
            {
                ASSERT_TRUE(sameSample(frameRight[i], blockRight[i]))
                    << "right, frame " << start + i << " (block of " << n << "): " << frameRight[i]
                    << " vs " << blockRight[i];
            }
        }
        ASSERT_TRUE(
            sameBits(byFrame.gainComputer.gainReductionDb, byBlock.gainComputer.gainReductionDb))
            << "gain reduction after block " << block;
        start += n;
    }
    setCallerMode(true);
}

// Engine rates of every factor at the common host rates, the clamped low-pass
// rates below 33.3 kHz, and the rates above 768 kHz whose high-pass runs in
// double precision.
const float rates[] = {8000.0f,   22050.0f,  44100.0f,  48000.0f,  96000.0f,  192000.0f,
                       384000.0f, 705600.0f, 768000.0f, 768001.0f, 1536000.0f};

// The caller's flush-to-zero mode before each block.
const bool callerModes[] = {false, true};

TEST(BlockProcessing, EveryFrameHasTheBitsOfFrameByFrameProcessing)
{
    const Configuration configurations[] = {Configuration::plugin, Configuration::knee,
                                            Configuration::rms, Configuration::drive,
                                            Configuration::singleEnvelope};
    const char* names[] = {"plug-in configuration", "knee", "RMS detection", "drive",
                           "single envelope"};
    for (size_t k = 0; k < std::size(configurations); ++k)
        for (float rate : rates)
            for (bool stereo : {true, false})
                for (bool flushToZero : callerModes)
                {
                    const Case c{names[k], rate, configurations[k], stereo, flushToZero};
                    expectBlocksMatchFrames<float>(c, false);
                    if (HasFatalFailure())
                        return;
                }
}

TEST(BlockProcessing, NonFiniteAndHugeValuesTakeTheSamePaths)
{
    for (float rate : {48000.0f, 384000.0f, 1536000.0f})
        for (bool stereo : {true, false})
        {
            expectBlocksMatchFrames<float>(
                {"plug-in configuration", rate, Configuration::plugin, stereo, true}, true);
            if (HasFatalFailure())
                return;
        }
}

// A signal around the smallest normal float from a silent start: the filters'
// outputs are subnormal, so whether a frame runs with flush-to-zero shows, the
// block's first frame included.
TEST(BlockProcessing, FramesRunInTheFlushToZeroModeOfFrameByFrameProcessing)
{
    for (float rate : {48000.0f, 384000.0f, 1536000.0f})
        for (bool stereo : {true, false})
            for (bool flushToZero : callerModes)
            {
                expectBlocksMatchFrames<float>(
                    {"plug-in configuration", rate, Configuration::plugin, stereo, flushToZero},
                    false, 1.0e-37);
                if (HasFatalFailure())
                    return;
            }
}

TEST(BlockProcessing, DoublePrecisionEngineMatchesToo)
{
    for (float rate : {48000.0f, 1536000.0f})
        for (bool stereo : {true, false})
            expectBlocksMatchFrames<double>(
                {"plug-in configuration", rate, Configuration::plugin, stereo, false}, true);
}

// The engine's own operation against its per-frame ones, as the processor calls
// them: no detector feed when the sidechain is off.
TEST(BlockProcessing, EngineBlockMatchesProcessStereoAndProcessSample)
{
    const auto signal = makeSignal<float>(20000, false);
    for (bool stereo : {true, false})
    {
        CompressorEngine<float> byFrame;
        CompressorEngine<float> byBlock;
        for (auto* engine : {&byFrame, &byBlock})
        {
            engine->prepare(384000.0f);
            engine->setInputGain(0.0f);
            engine->setOutputGain(0.0f);
        }
        size_t start = 0;
        for (size_t block = 0; start < signal.left.size(); ++block)
        {
            const size_t n =
                std::min<size_t>(block % 3 == 0 ? 4096 : 333, signal.left.size() - start);
            const bool sidechainOn = block % 4 == 1;
            for (auto* engine : {&byFrame, &byBlock})
            {
                engine->setSidechainEnabled(sidechainOn);
                engine->setLimitMode(block % 5 == 2);
                engine->setThreshold(block % 2 == 0 ? -20.0f : -30.0f);
                if (block == 3)
                    engine->setInputGain(6.0f);
            }
            std::vector<float> l1(signal.left.data() + start, signal.left.data() + start + n);
            std::vector<float> r1(signal.right.data() + start, signal.right.data() + start + n);
            std::vector<float> l2 = l1, r2 = r1;
            const float* d = signal.sidechain.data() + start;
            for (size_t i = 0; i < n; ++i)
            {
                const float detector = sidechainOn ? d[i] * 2.0f : 0.0f;
                if (stereo)
                    byFrame.processStereo(&l1[i], &r1[i], detector);
                else
                    byFrame.processSample(&l1[i], detector);
            }
            byBlock.processBlock(l2.data(), stereo ? r2.data() : nullptr, sidechainOn ? d : nullptr,
                                 2.0f, n);
            for (size_t i = 0; i < n; ++i)
            {
                ASSERT_TRUE(sameBits(l1[i], l2[i])) << "left, frame " << start + i;
                if (stereo)
                {
                    ASSERT_TRUE(sameBits(r1[i], r2[i])) << "right, frame " << start + i;
                }
            }
            ASSERT_TRUE(sameBits(byFrame.getGainReduction(), byBlock.getGainReduction()));
            start += n;
        }
    }
}

// The rest test that lets the staged path skip a glide must hold exactly where a
// step is the identity, and refuse -0, whose step gives +0.
TEST(BlockProcessing, GlideRestsOnlyWhereAStepChangesNothing)
{
    struct Row
    {
        float value;
        float target;
        bool rests;
    };
    const Row rows[] = {{1.0f, 1.0f, true},    {0.5f, 0.5f, true},   {0.0f, 0.0f, true},
                        {-0.0f, -0.0f, false}, {0.0f, -0.0f, false}, {1.0f, 0.999f, false},
                        {-20.0f, -20.0f, true}};
    for (const auto& row : rows)
    {
        OnePoleSmoother<float> glide(row.value, 20.0f);
        glide.setSampleRate(48000.0f);
        EXPECT_EQ(glide.restsAt(row.target), row.rests) << row.value << " -> " << row.target;
        if (row.rests)
        {
            OnePoleSmoother<float> stepped = glide;
            const float out = stepped.process(row.target);
            glide.holdAtRest();
            EXPECT_TRUE(sameBits(out, row.value));
            EXPECT_TRUE(sameBits(stepped.getCurrentValue(), glide.getCurrentValue()));
            EXPECT_TRUE(sameBits(stepped.getPreviousValue(), glide.getPreviousValue()));
        }
    }
    OnePoleSmoother<float> nan(std::numeric_limits<float>::quiet_NaN(), 20.0f);
    EXPECT_FALSE(nan.restsAt(std::numeric_limits<float>::quiet_NaN()));
}
} // namespace

namespace
{
// Quiet frames skip the logarithm under a limit just below the threshold. A
// detector that creeps through that limit and through the threshold itself, one
// float step at a time, must give every frame the bits of frame-by-frame
// processing, at thresholds across the range and next to the floor.
TEST(BlockProcessing, DetectorCreepingThroughTheThresholdKeepsTheBits)
{
    for (float threshold : {-20.0f, -0.5f, 12.0f, -60.0f, -95.9f, -96.0f})
    {
        SCOPED_TRACE("threshold " + std::to_string(threshold));
        CompressorEngine<float> byFrame;
        CompressorEngine<float> byBlock;
        for (auto* engine : {&byFrame, &byBlock})
        {
            engine->prepare(48000.0f);
            engine->setInputGain(0.0f);
            engine->setOutputGain(0.0f);
            engine->setThreshold(threshold);
            engine->setSidechainEnabled(true);
        }

        // Settle the glides with a steady detector, then creep upwards through
        // a little over a hundredth of a dB on either side of the threshold.
        std::vector<float> detector(48000, 0.01f);
        for (float edge : {threshold - 0.001f, threshold})
        {
            float x = std::pow(10.0f, (edge - 0.002f) / 20.0f);
            const float end = std::pow(10.0f, (edge + 0.002f) / 20.0f);
            for (; x < end; x = std::nextafter(x, 1.0e9f))
                detector.push_back(x);
        }

        const size_t frames = detector.size();
        std::vector<float> l1(frames, 0.25f), r1(frames, -0.25f);
        std::vector<float> l2 = l1, r2 = r1;
        for (size_t i = 0; i < frames; ++i)
            byFrame.processStereo(&l1[i], &r1[i], detector[i]);
        for (size_t start = 0; start < frames; start += 64)
            byBlock.processBlock(l2.data() + start, r2.data() + start, detector.data() + start,
                                 1.0f, std::min<size_t>(64, frames - start));

        for (size_t i = 0; i < frames; ++i)
        {
            ASSERT_TRUE(sameBits(l1[i], l2[i]) && sameBits(r1[i], r2[i]))
                << "frame " << i << ", detector " << detector[i];
        }
        ASSERT_TRUE(sameBits(byFrame.getGainReduction(), byBlock.getGainReduction()));
    }
}
} // namespace
