/*
 * Tests the processor's whole chain: low cut, dry/wet mix, auto gain, detector, meters, latency,
 * and how it handles unusual host calls. Each test builds a processor with `prepared`, which
 * applies the mono layout, then the settings, then preparation at `test::rate`. Most tests then
 * run `settle` so the start-up fade-in is over before `processed` runs the real signal in blocks
 * of `maxBlock`. The expected outputs are usually rebuilt from framework DSP classes (IIR
 * high-pass, `Oversampling`) and compared bit for bit with `test::identical`, so any change to
 * filter settings or block splitting inside the processor shows up here.
 */
#include "GainReductionMeterCurve.h"
#include "OversamplerLatency.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using test::rate;
// The block size announced at preparation and used for processing in most tests; the window and
// fall-time figures in the meter tests assume 512 samples at 48 kHz.
constexpr int maxBlock = 512;

// Layout and settings go in before preparation, and the latency test relies on this: it reads the
// chosen oversampler's latency straight after this returns.
std::unique_ptr<GuipluginAudioProcessor> prepared(const test::Settings& settings, bool mono = false,
                                                  int block = maxBlock)
{
    auto p = std::make_unique<GuipluginAudioProcessor>();
    if (mono)
        test::setMono(*p);
    test::apply(*p, settings);
    test::prepare(*p, rate, block);
    return p;
}

// Lets the gain stages finish the fade-in that follows the first preparation.
void settle(GuipluginAudioProcessor& p, int channels)
{
    // 4096 samples of silence make eight blocks of 512; the oversampled reference in the mix test
    // warms up on the same 4096 samples.
    juce::AudioBuffer<float> silence(channels, 4096);
    silence.clear();
    test::processInBlocks(p, silence, maxBlock);
}

juce::AudioBuffer<float> processed(GuipluginAudioProcessor& p, const juce::AudioBuffer<float>& in)
{
    // The output starts as a copy because the processor works in place, which leaves `in`
    // untouched for building references.
    juce::AudioBuffer<float> out(in);
    test::processInBlocks(p, out, maxBlock);
    return out;
}
} // namespace

TEST(LowCut, RunsOnlyAbove21HzWithItsOwnStatePerChannel)
{
    // 24000 samples is half a second at 48 kHz.
    const auto in = test::drumSignal(2, 24000, rate);

    // The values straddle 21 Hz: 20, 20.5 and 21 must leave the signal alone, while 21.1 and above
    // must filter it.
    for (const float hz : {20.0f, 20.5f, 21.0f, 21.1f, 35.0f, 100.0f})
    {
        SCOPED_TRACE(hz);
        // All dry: the output is the low-cut input itself.
        auto p = prepared({{ParameterIds::lowCutFrequency, hz},
                           {ParameterIds::dryShare, 100.0f},
                           {ParameterIds::inputGain, 12.0f}});
        const float used = test::raw(*p, ParameterIds::lowCutFrequency);
        // The parameter must keep the exact value set, otherwise the reference below would be
        // designed at a different frequency.
        ASSERT_NEAR(used, hz, 1e-4f);
        // The 12 dB input gain is missing from the reference, so the all-dry path must skip the
        // input gain and keep only the low cut.
        settle(*p, 2);
        const auto out = processed(*p, in);

        juce::AudioBuffer<float> expected(in);
        // The comparison is strict, so at exactly 21.0 the reference is the unfiltered input.
        if (used > 21.0f)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                // Each channel gets a new filter, so no state carries from left into right; a
                // processor sharing one filter across channels would fail.
                juce::dsp::IIR::Filter<float> filter(
                    juce::dsp::IIR::Coefficients<float>::makeHighPass(rate, used, 1.0f));
                auto* x = expected.getWritePointer(ch);
                for (int i = 0; i < expected.getNumSamples(); ++i)
                    x[i] = filter.processSample(x[i]);
            }
        }
        EXPECT_TRUE(test::identical(out, expected));
    }
}

// Overwriting an existing coefficient set in place, starting from an unrelated 44.1 kHz, 20 Hz
// design, must give exactly the same numbers as a fresh design, at every rate and frequency tried.
TEST(LowCut, CoefficientsDesignedInPlaceEqualAFreshDesign)
{
    for (const double sampleRate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
        for (const float hz : {20.0f, 21.1f, 27.9f, 50.0f, 99.9f, 100.0f})
        {
            juce::dsp::IIR::Filter<float> filter(
                juce::dsp::IIR::Coefficients<float>::makeHighPass(44100.0, 20.0f, 1.0f));
            *filter.coefficients =
                juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass(sampleRate, hz, 1.0f);
            const auto fresh =
                juce::dsp::IIR::Coefficients<float>::makeHighPass(sampleRate, hz, 1.0f);
            ASSERT_EQ(filter.coefficients->coefficients.size(), fresh->coefficients.size());
            for (int i = 0; i < fresh->coefficients.size(); ++i)
                EXPECT_EQ(filter.coefficients->coefficients[i], fresh->coefficients[i])
                    << sampleRate << " Hz, " << hz << " Hz, coefficient " << i;
        }
}

// Oversampling index 0 to 3 means factor 1, 2, 4 or 8. Even when all dry, the output must pass
// through the same up- and down-sampling filters as the wet path. The loud threshold and input
// gain settings must have no effect on it.
TEST(Mix, AllDryIsTheInputWithoutInputGainAndCarriesTheOversamplingDelay)
{
    const auto in = test::drumSignal(2, 12000, rate);
    for (int index = 0; index < 4; ++index)
    {
        SCOPED_TRACE(index);
        auto p = prepared({{ParameterIds::dryShare, 100.0f},
                           {ParameterIds::inputGain, 18.0f},
                           {ParameterIds::threshold, 20.0f},
                           {ParameterIds::oversampling, static_cast<float>(index)}});
        settle(*p, 2);
        const auto out = processed(*p, in);

        juce::AudioBuffer<float> expected(in);
        // At index 0 there is no oversampler, so the reference is the input unchanged.
        if (index > 0)
        {
            // The arguments match the processor's oversampler: half-band polyphase IIR, maximum
            // quality, latency not rounded to whole samples.
            juce::dsp::Oversampling<float> os(
                2, static_cast<size_t>(index),
                juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
            os.initProcessing(maxBlock);
            juce::AudioBuffer<float> warmUp(2, 4096);
            warmUp.clear();
            // The warm-up silence matches `settle`, and both buffers go through in 512-sample
            // pieces like the processor's blocks, so the filter state lines up sample for sample.
            for (auto* b : {&warmUp, &expected})
                for (int start = 0; start < b->getNumSamples(); start += maxBlock)
                {
                    auto block = juce::dsp::AudioBlock<float>(*b).getSubBlock(
                        static_cast<size_t>(start),
                        static_cast<size_t>(std::min(maxBlock, b->getNumSamples() - start)));
                    os.processSamplesUp(block);
                    os.processSamplesDown(block);
                }
        }
        EXPECT_TRUE(test::identical(out, expected));
    }
}

// A dry share of 0 is fully wet and 100 is fully dry, so 25 must give 0.75 wet plus 0.25 dry, each
// sample to within 1e-5.
TEST(Mix, BlendsTheCompressedAndTheDrySignalsLinearly)
{
    const auto in = test::drumSignal(2, 24000, rate);
    auto run = [&](float mix)
    {
        auto p = prepared({{ParameterIds::dryShare, mix},
                           {ParameterIds::threshold, 15.0f},
                           {ParameterIds::outputGain, -2.0f}});
        settle(*p, 2);
        return processed(*p, in);
    };
    const auto wet = run(0.0f), dry = run(100.0f), half = run(50.0f), quarter = run(25.0f);

    // Dry is the untouched input times the output gain; wet is compressed.
    EXPECT_NEAR(dry.getSample(0, 1000), in.getSample(0, 1000) * test::decibelsToGain(-2.0), 1e-6);
    // Makes sure compression really changes the signal at this sample, so the blend checks below
    // are not trivially met.
    EXPECT_GT(std::abs(wet.getSample(0, 1000) - dry.getSample(0, 1000)), 1e-3);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < in.getNumSamples(); ++i)
        {
            EXPECT_NEAR(half.getSample(ch, i),
                        0.5f * wet.getSample(ch, i) + 0.5f * dry.getSample(ch, i), 1e-5f);
            EXPECT_NEAR(quarter.getSample(ch, i),
                        0.75f * wet.getSample(ch, i) + 0.25f * dry.getSample(ch, i), 1e-5f);
        }
}

TEST(AutoGain, AddsAThirdOfThresholdAndInputGainToTheOutputGain)
{
    struct Row
    {
        // All levels are in dB.
        float threshold, inputGain, outputGain;
        bool autoGain;
        double expectedDb;
    };
    // The rows fit output gain plus one sixth of (threshold + input gain). For example, 30 and 24
    // give 54 / 6 = 9 dB, and 18, -6 and 3 give 2 + 3 = 5 dB. With auto gain off, only the output
    // gain counts.
    const Row rows[] = {
        {12, 0, 0, true, 2.0},     {30, 24, 0, true, 9.0}, {0, -48, 0, true, -8.0},
        {12, 0, -6, true, -4.0},   {18, -6, 3, true, 5.0}, {12, 0, 0, false, 0.0},
        {30, 24, -6, false, -6.0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "threshold " << row.threshold << ", input "
                                        << row.inputGain << ", output " << row.outputGain);
        // All dry, so the level ratio is the output stage alone.
        auto p = prepared({{ParameterIds::dryShare, 100.0f},
                           {ParameterIds::threshold, row.threshold},
                           {ParameterIds::inputGain, row.inputGain},
                           {ParameterIds::outputGain, row.outputGain},
                           {ParameterIds::autoGain, row.autoGain ? 1.0f : 0.0f}});
        // The output ramp restarts twice per block while AutoGain is on, so it
        // approaches its target block by block; give it time.
        auto in = test::constantSignal(2, maxBlock * 100, {0.25f, 0.25f});
        // 100 blocks give the ramp time to reach its target; the check uses the last sample, with
        // a relative tolerance of 1e-4.
        test::processInBlocks(*p, in, maxBlock);
        EXPECT_NEAR(in.getSample(0, in.getNumSamples() - 1) / 0.25,
                    test::decibelsToGain(row.expectedDb),
                    1e-4 * test::decibelsToGain(row.expectedDb));
    }
}

namespace
{
// One steady-signal case: a label, layout, sidechain switch and gain, input gain and threshold,
// the constant left and right sample values, the limit switch, and the expected settled reduction
// in dB (zero or negative).
struct DetectorRow
{
    const char* what;
    bool mono;
    bool sidechainOn;
    float sidechainGain, inputGain, threshold;
    float left, right;
    bool limit;
    double expectedReductionDb;
};

// The effective threshold in dBFS is minus the threshold minus the input gain. The detector level
// is floored at -96 dB, and anything above the threshold is scaled by 1 - 1/ratio. For example,
// threshold 12 with detector 0.5 gives t = -12 and level ≈ -6.02, so -5.98 × 0.75 ≈ -4.49 dB at
// ratio 4.
double reduction(float threshold, float inputGain, double detector, double ratio)
{
    const double t = -static_cast<double>(threshold) - inputGain;
    const double level = detector < std::pow(10.0, -4.8) ? -96.0 : 20.0 * std::log10(detector);
    return std::min(0.0, (t - level) * (1.0 - 1.0 / ratio));
}

// Linear factors for +6 and +12 dB, used where the input gain raises the level the own detector
// sees.
const double g6 = test::decibelsToGain(6.0), g12 = test::decibelsToGain(12.0);

// Normal rows use ratio 4 and limit mode uses 100. The own detector hears the signal after the
// input gain, the sidechain before it. The rows fit a stereo own detector that averages both
// channels' magnitudes (0 and 1.0 give 0.5), and a sidechain that takes the left channel only,
// times its gain (0.5 × 2 gives 1.0).
const DetectorRow detectorRows[] = {
    {"below the threshold", false, false, 1.5f, 0, 0, 0.5f, 0.5f, false, 0.0},
    {"input gain lowers the threshold", false, false, 1.5f, 6, 0, 0.5f, 0.5f, false,
     reduction(0, 6, 0.5 * g6, 4)},
    {"input gain raises the own detector", false, false, 1.5f, 12, 0, 0.5f, 0.5f, false,
     reduction(0, 12, 0.5 * g12, 4)},
    {"sidechain is taken before the input gain", false, true, 1.0f, 12, 0, 0.5f, 0.5f, false,
     reduction(0, 12, 0.5, 4)},
    {"own detector hears the right channel", false, false, 1.5f, 0, 12, 0.0f, 1.0f, false,
     reduction(12, 0, 0.5, 4)},
    {"sidechain hears the left channel only", false, true, 1.5f, 0, 12, 0.0f, 1.0f, false, 0.0},
    {"sidechain gain scales the detector", false, true, 2.0f, 0, 12, 0.5f, 0.0f, false,
     reduction(12, 0, 1.0, 4)},
    {"sidechain gain 0 silences the detector", false, true, 0.0f, 0, 12, 1.0f, 1.0f, false, 0.0},
    {"limit mode", false, false, 1.5f, 0, 12, 0.5f, 0.5f, true, reduction(12, 0, 0.5, 100)},
    {"mono detects the sample's full magnitude", true, false, 1.5f, 0, 12, 0.5f, 0.0f, false,
     reduction(12, 0, 0.5, 4)},
    {"mono sidechain", true, true, 0.5f, 0, 12, 0.5f, 0.0f, false, reduction(12, 0, 0.25, 4)},
};
} // namespace

// Steady signals settle the envelopes on the reduction that the threshold, the
// ratio and the detector level call for, which the needle value then shows.
TEST(Detector, SettlesOnTheReductionForThresholdInputGainAndSource)
{
    for (const auto& row : detectorRows)
    {
        SCOPED_TRACE(row.what);
        auto p = prepared({{ParameterIds::sidechainOn, row.sidechainOn ? 1.0f : 0.0f},
                           {ParameterIds::sidechainGain, row.sidechainGain},
                           {ParameterIds::inputGain, row.inputGain},
                           {ParameterIds::threshold, row.threshold},
                           {ParameterIds::limit, row.limit ? 1.0f : 0.0f}},
                          row.mono);
        const int channels = row.mono ? 1 : 2;
        // Two seconds of a constant signal lets the envelopes and the parameter glides settle
        // fully.
        auto in = test::constantSignal(channels, static_cast<int>(rate) * 2, {row.left, row.right});
        test::processInBlocks(*p, in, maxBlock);

        const auto needle = [](double dB)
        { return gainReductionMeterCurve(test::decibelsToGain(dB)); };
        // The processor exposes the needle position, not dB, so both bounds go through the meter
        // curve; the bounds assume the curve rises with gain.
        const float shown = p->gainReductionLevel;
        EXPECT_GE(shown, needle(row.expectedReductionDb - 0.01))
            << row.expectedReductionDb << " dB";
        EXPECT_LE(shown, needle(row.expectedReductionDb + 0.01))
            << row.expectedReductionDb << " dB";
    }
}

// Blocks of 48 samples are 1 ms at 48 kHz. The 9600 samples of silence last 200 ms and the step
// lasts 480 samples, which is 10 ms.
TEST(Detector, EnvelopeTimesAreRealTimeAtEveryFactor)
{
    // After 10 ms of a loud step the reduction has covered the same share of its
    // way at every factor; an engine left at the base rate would be 2 to 8 times
    // slower.
    std::vector<float> shown;
    for (int index = 0; index < 4; ++index)
    {
        auto p = prepared({{ParameterIds::threshold, 12.0f},
                           {ParameterIds::oversampling, static_cast<float>(index)}},
                          false, 48);
        // Silence first, so that the threshold and ratio glides and the fade-in
        // are over when the step comes.
        auto silence = test::constantSignal(2, 9600, {0.0f, 0.0f});
        test::processInBlocks(*p, silence, 48);
        auto in = test::constantSignal(2, 480, {0.5f, 0.5f});
        test::processInBlocks(*p, in, 48);
        shown.push_back(p->gainReductionLevel);
    }
    // The needle position for no reduction, which is gain 1.
    const float untouched = gainReductionMeterCurve(1.0);
    // The step must move the needle by at least 0.05 at factor 1; the 10% comparison below would
    // mean little if it barely moved.
    ASSERT_LT(shown[0], untouched - 0.05f);
    for (int index = 1; index < 4; ++index)
        EXPECT_NEAR(untouched - shown[static_cast<size_t>(index)], untouched - shown[0],
                    0.1f * (untouched - shown[0]))
            << "index " << index;
}

TEST(Meters, MonoLayoutShowsChannelZeroInBothColumns)
{
    auto p = prepared({{ParameterIds::threshold, 10.0f}}, true);
    auto in = test::drumSignal(1, 24000, rate);
    // The callback runs after each block, so the columns must match at every point, not only at
    // the end.
    test::processInBlocks(
        *p, in, maxBlock,
        [&](int)
        {
            ASSERT_EQ(p->inputLevelsLeft.peak.load(), p->inputLevelsRight.peak.load());
            ASSERT_EQ(p->inputLevelsLeft.rms.load(), p->inputLevelsRight.rms.load());
            ASSERT_EQ(p->outputLevelsLeft.peak.load(), p->outputLevelsRight.peak.load());
            ASSERT_EQ(p->outputLevelsLeft.rms.load(), p->outputLevelsRight.rms.load());
        });
    // Rules out both columns matching only because both are zero.
    EXPECT_GT(p->inputLevelsLeft.peak.load(), 0.0f);
    EXPECT_GT(p->outputLevelsLeft.rms.load(), 0.0f);
}

TEST(Meters, InputPeaksFallFasterByTheOversamplingFactor)
{
    // Half-scale for half a second, then 0.1 s of silence: one fall time at the
    // host's rate, two, four or eight when the followers step per engine sample.
    for (int index = 0; index < 4; ++index)
    {
        SCOPED_TRACE(index);
        auto p = prepared({{ParameterIds::oversampling, static_cast<float>(index)}});
        auto in = test::constantSignal(2, 24000, {0.5f, 0.5f});
        test::processInBlocks(*p, in, maxBlock);
        auto silence = test::constantSignal(2, 4800, {0.0f, 0.0f});
        test::processInBlocks(*p, silence, 480);

        // The 0.1 s of silence is one fall time at the host's rate, so the expected peak is
        // 0.5·e^-factor. At factor 8 that is 0.5·e^-8 ≈ 1.7e-4, checked to within 2%.
        const double expected = 0.5 * std::exp(-static_cast<double>(1 << index));
        EXPECT_NEAR(p->inputLevelsLeft.peak.load(), expected, 0.02 * expected);
        EXPECT_NEAR(p->inputLevelsRight.peak.load(), expected, 0.02 * expected);
    }
}

TEST(Meters, AnEmptyBlockPushesSilenceIntoTheWindows)
{
    auto p = prepared({{ParameterIds::threshold, 12.0f}});
    // The 300 ms window holds 28 blocks of 512 at 48 kHz; the first blocks are
    // still fading in.
    auto in = test::constantSignal(2, maxBlock * 40, {0.5f, 0.25f});
    test::processInBlocks(*p, in, maxBlock);
    ASSERT_NEAR(p->inputLevelsLeft.rms.load(), 0.5f, 1e-6f);
    ASSERT_NEAR(p->inputLevelsRight.rms.load(), 0.25f, 1e-6f);
    const float needle = p->gainReductionLevel;
    const float outputRms = p->outputLevelsLeft.rms;

    juce::AudioBuffer<float> empty(2, 0);
    juce::MidiBuffer midi;
    // A zero-length block still pushes one silent block into each window, leaving 27 of 28 blocks
    // with signal: 0.5·√(27/28) ≈ 0.491. The reduction needle must stay where it was.
    p->processBlock(empty, midi);
    EXPECT_NEAR(p->inputLevelsLeft.rms.load(), 0.5f * std::sqrt(27.0f / 28.0f), 1e-6f);
    EXPECT_NEAR(p->inputLevelsRight.rms.load(), 0.25f * std::sqrt(27.0f / 28.0f), 1e-6f);
    EXPECT_LT(p->outputLevelsLeft.rms.load(), outputRms);
    EXPECT_EQ(p->gainReductionLevel.load(), needle);
}

TEST(Latency, IsTheWholeSamplesOfTheChosenOversamplerFromTheStart)
{
    for (int index = 0; index < 4; ++index)
    {
        auto p = prepared({{ParameterIds::oversampling, static_cast<float>(index)}});
        // `test::oversamplerLatency` gives the expected whole-sample latency for each index; with
        // no oversampler it is 0.
        const int expected = index == 0 ? 0 : test::oversamplerLatency(index);
        EXPECT_EQ(p->getLatencySamples(), expected) << "index " << index;
        if (index > 0)
        {
            // Makes sure the comparison would catch a processor that reports no latency.
            EXPECT_GT(expected, 0);
        }
    }
}

TEST(Latency, FollowsAFactorChangeAtTheNextBlock)
{
    auto p = prepared({});
    auto block = [&]
    {
        auto b = test::drumSignal(2, maxBlock, rate);
        juce::MidiBuffer midi;
        p->processBlock(b, midi);
    };
    block();
    EXPECT_EQ(p->getLatencySamples(), 0);

    test::set(*p, ParameterIds::oversampling, 3.0f);
    // Changing the parameter alone must not change the reported latency; it takes effect at the
    // next processed block, including switches down and back up.
    EXPECT_EQ(p->getLatencySamples(), 0);
    block();
    EXPECT_EQ(p->getLatencySamples(), test::oversamplerLatency(3));

    test::set(*p, ParameterIds::oversampling, 1.0f);
    block();
    EXPECT_EQ(p->getLatencySamples(), test::oversamplerLatency(1));
    test::set(*p, ParameterIds::oversampling, 3.0f);
    block();
    EXPECT_EQ(p->getLatencySamples(), test::oversamplerLatency(3));
    test::set(*p, ParameterIds::oversampling, 0.0f);
    block();
    EXPECT_EQ(p->getLatencySamples(), 0);
}

TEST(Host, ABlockLargerThanAnnouncedIsProcessedInPreparedPieces)
{
    const auto in = test::drumSignal(2, 4096, rate);
    for (int index = 0; index < 4; ++index)
    {
        SCOPED_TRACE(index);
        const test::Settings settings{{ParameterIds::oversampling, static_cast<float>(index)},
                                      {ParameterIds::threshold, 12.0f},
                                      {ParameterIds::autoGain, 1.0f}};
        // Both processors announce 256-sample blocks. `whole` then gets 1024-sample blocks, four
        // times that size, and must match 256-sample processing bit for bit. Auto gain is on
        // because its ramp restarts with each block.
        auto pieces = prepared(settings, false, 256);
        auto whole = prepared(settings, false, 256);

        juce::AudioBuffer<float> a(in), b(in);
        test::processInBlocks(*pieces, a, 256);
        test::processInBlocks(*whole, b, 1024);
        EXPECT_TRUE(test::identical(a, b));
    }
}

TEST(Host, ABlockBeforePreparationComesOutSilent)
{
    GuipluginAudioProcessor p;
    auto b = test::drumSignal(2, 256, rate);
    juce::MidiBuffer midi;
    // Without preparation the processor must clear the buffer; `getMagnitude` covers every channel
    // over all 256 samples.
    p.processBlock(b, midi);
    EXPECT_EQ(b.getMagnitude(0, 256), 0.0f);
}
