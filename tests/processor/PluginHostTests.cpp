// Loads the built VST3 and LV2 bundles with the framework's hosting classes, as
// a host would, and checks what they declare and what they do.
#include "BlockProcessing.h"
#include "BypassSession.h"
#include "FrameworkAssertions.h"
#include "OversamplerLatency.h"
#include "PluginParameters.h"
#include "TestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

const char* const parameterNames[] = {
    "Sidechain Gain", "Sidechain Freq",    "Sidechain Q",     "Locut Freq",
    "Threshold",      "wet/dry",           "Knob8",           "Input Gain",
    "Output Gain",    "Sidechain  on/off", "AutoGain on/off", "CompLimit Switch",
    "OverSampling"};

constexpr int thresholdIndex = 4;
constexpr int osIndex = 12;

// LV2 hosts list parameters in an order of their own, so ours are found by name.
juce::AudioProcessorParameter& parameter(juce::AudioPluginInstance& plugin, int index)
{
    if (auto* p = test::findParameter(plugin, parameterNames[index]))
        return *p;
    throw std::runtime_error(std::string("no parameter ") + parameterNames[index]);
}

void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

struct Loaded
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

class HostedPlugin : public testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        formats.addDefaultFormats();
        for (int i = 0; i < formats.getNumFormats(); ++i)
            if (formats.getFormat(i)->getName() == GetParam())
                format = formats.getFormat(i);
        ASSERT_NE(format, nullptr) << GetParam() << " hosting is not built in";
    }

    Loaded load()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        if (format->getName() == "VST3")
        {
            format->findAllTypesForFile(found, VELMORA_VST3_BUNDLE);
        }
        else
        {
            // The LV2 format reads LV2_PATH nowhere; the build folder is searched
            // explicitly.
            const juce::File bundle(VELMORA_LV2_BUNDLE);
            format->searchPathsForPlugins(
                juce::FileSearchPath(bundle.getParentDirectory().getFullPathName()), true, false);
            format->findAllTypesForFile(found, "urn:fennicvale:velmora");
        }
        Loaded loaded;
        if (found.isEmpty())
            return loaded;
        loaded.description = *found.getFirst();
        juce::String error;
        loaded.instance = formats.createPluginInstance(loaded.description, rate, blockSize, error);
        EXPECT_TRUE(error.isEmpty()) << error;
        return loaded;
    }

    static void setNormalised(juce::AudioPluginInstance& plugin, int index, float value)
    {
        test::setAsHost(parameter(plugin, index), value);
    }

    // LV2 carries parameter changes both ways inside the processing call, so an
    // exchange of values needs a block to pass.
    static void exchangeValues(juce::AudioPluginInstance& plugin)
    {
        plugin.prepareToPlay(rate, blockSize);
        auto signal = test::drumSignal(2, blockSize, rate);
        test::processInBlocks(plugin, signal, blockSize);
        plugin.releaseResources();
        pump(50);
    }

    // Plays a 1 kHz sine at -6 dBFS through a freshly loaded instance at factor
    // index `index` (switched to `nextIndex` where the schedule says), under 18 dB
    // of threshold so that the processed signal differs clearly from the input.
    // The host's bypass (the VST3 bypass parameter, the LV2 "enabled" port) is
    // switched as the schedule says, or never. Gives the output and the latency
    // reported at the end.
    std::pair<juce::AudioBuffer<float>, int> playBypassSession(const test::BypassSchedule& schedule,
                                                               int index, int nextIndex,
                                                               bool switchBypass)
    {
        const auto loaded = load();
        if (loaded.instance == nullptr)
        {
            ADD_FAILURE() << "not loaded";
            return {};
        }
        auto& plugin = *loaded.instance;
        auto* bypass = plugin.getBypassParameter();
        if (bypass == nullptr)
        {
            ADD_FAILURE() << "the host finds no bypass";
            return {};
        }

        setNormalised(plugin, osIndex, static_cast<float>(index) / 3.0f);
        setNormalised(plugin, thresholdIndex, 18.0f / 30.0f);
        plugin.setRateAndBufferSizeDetails(rate, schedule.blockSize);
        plugin.prepareToPlay(rate, schedule.blockSize);
        auto signal = test::sineSignal(2, schedule.length(), rate, 1000.0, -6.0);
        juce::MidiBuffer midi;
        bool bypassed = false;
        test::playWithBypass(
            signal, schedule,
            [&](juce::AudioBuffer<float>& block, bool wanted)
            {
                wanted = wanted && switchBypass;
                if (wanted != bypassed)
                    test::setAsHost(*bypass, wanted ? 1.0f : 0.0f);
                bypassed = wanted;
                plugin.processBlock(block, midi);
            },
            [&](int block)
            {
                if (block == schedule.factorChangeBlock)
                    setNormalised(plugin, osIndex, static_cast<float>(nextIndex) / 3.0f);
            });
        pump(100);
        const int latency = plugin.getLatencySamples();
        plugin.releaseResources();
        return {std::move(signal), latency};
    }

    juce::AudioPluginFormatManager formats;
    juce::AudioPluginFormat* format = nullptr;

    // A VST3 plug-in built on the framework runs a message thread of its own in a
    // Linux host and asks for restarts (a new latency) from it. The hosting side
    // asserts that such calls come on its own message thread, and copies with
    // them all the same.
    const test::ExpectFrameworkAssertions restartsFromThePluginsThread{"juce_VST3PluginFormat.cpp"};
};
} // namespace

TEST_P(HostedPlugin, DeclaresItsIdentity)
{
    const auto loaded = load();
    ASSERT_NE(loaded.instance, nullptr);
    const auto& d = loaded.description;
    EXPECT_EQ(d.name, "Velmora");
    EXPECT_EQ(d.manufacturerName, "Fennic Vale");
    if (format->getName() == "VST3")
    {
        // The framework's LV2 host does not read the version back.
        EXPECT_EQ(d.version, "2.5.0");
    }
    EXPECT_FALSE(d.isInstrument);
    EXPECT_EQ(d.numInputChannels, 2);
    EXPECT_EQ(d.numOutputChannels, 2);
    if (format->getName() == "VST3")
        EXPECT_TRUE(d.category.contains("Dynamics")) << d.category;
    else
        EXPECT_EQ(d.fileOrIdentifier, "urn:fennicvale:velmora");
    EXPECT_FALSE(loaded.instance->acceptsMidi());
    EXPECT_FALSE(loaded.instance->producesMidi());
    if (format->getName() == "LV2")
    {
        // The one program is listed as a preset; a host shows its name. (The
        // framework's VST3 host reads no program list for a single program; the
        // VST3 validator checks that one.)
        ASSERT_EQ(loaded.instance->getNumPrograms(), 1);
        EXPECT_EQ(loaded.instance->getProgramName(0), "Default");
    }
}

TEST_P(HostedPlugin, DeclaresStereoBusesAndThirteenParameters)
{
    const auto loaded = load();
    ASSERT_NE(loaded.instance, nullptr);
    auto& plugin = *loaded.instance;

    ASSERT_EQ(plugin.getBusCount(true), 1);
    ASSERT_EQ(plugin.getBusCount(false), 1);
    EXPECT_EQ(plugin.getBus(true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ(plugin.getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    if (format->getName() == "VST3")
    {
        EXPECT_EQ(plugin.getBus(true, 0)->getName(), "Input");
        EXPECT_EQ(plugin.getBus(false, 0)->getName(), "Output");
    }

    // The host may add its own bypass; a VST3 host lists ours first, in order.
    const auto& parameters = plugin.getParameters();
    EXPECT_LE(parameters.size(), 14);
    const juce::StringArray ours(parameterNames, 13);
    for (int i = 0; i < 13; ++i)
    {
        EXPECT_NO_THROW(parameter(plugin, i)) << parameterNames[i];
        if (format->getName() == "VST3")
        {
            EXPECT_EQ(parameters[i]->getName(100), parameterNames[i]) << "index " << i;
        }
    }
    for (auto* p : parameters)
    {
        if (!ours.contains(p->getName(100)))
        {
            EXPECT_TRUE(p->getName(100).containsIgnoreCase("bypass")) << p->getName(100);
        }
    }
    EXPECT_EQ(parameter(plugin, osIndex).getValue(), 0.0f);
}

TEST_P(HostedPlugin, ReportsTheLatencyOfEachFactor)
{
    const auto loaded = load();
    ASSERT_NE(loaded.instance, nullptr);
    auto& plugin = *loaded.instance;
    plugin.prepareToPlay(rate, blockSize);

    for (const int index : {1, 2, 3, 0, 3})
    {
        setNormalised(plugin, osIndex, static_cast<float>(index) / 3.0f);
        auto signal = test::drumSignal(2, blockSize * 2, rate);
        test::processInBlocks(plugin, signal, blockSize);
        pump(100);
        EXPECT_EQ(plugin.getLatencySamples(), test::oversamplerLatency(index)) << "index " << index;
    }
    plugin.releaseResources();
}

TEST_P(HostedPlugin, RoundTripsItsState)
{
    const auto first = load();
    ASSERT_NE(first.instance, nullptr);
    const std::pair<int, float> edits[] = {{0, 0.25f}, {3, 0.5f},  {4, 0.75f},
                                           {5, 0.3f},  {7, 0.6f},  {9, 1.0f},
                                           {10, 1.0f}, {11, 1.0f}, {osIndex, 2.0f / 3.0f}};
    for (const auto& [index, value] : edits)
        setNormalised(*first.instance, index, value);
    exchangeValues(*first.instance);

    juce::MemoryBlock state;
    first.instance->getStateInformation(state);
    ASSERT_GT(state.getSize(), 0u);

    const auto second = load();
    ASSERT_NE(second.instance, nullptr);
    second.instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    exchangeValues(*second.instance);
    // The plug-in snaps what the host set to each parameter's interval; the
    // restored instance reports the snapped values.
    for (int i = 0; i < 13; ++i)
        EXPECT_NEAR(parameter(*second.instance, i).getValue(),
                    parameter(*first.instance, i).getValue(), 2e-3f)
            << parameterNames[i];
    EXPECT_NEAR(parameter(*second.instance, osIndex).getValue(), 2.0f / 3.0f, 1e-6f);
}

TEST_P(HostedPlugin, ProcessesLikeTheInProcessProcessor)
{
    const auto loaded = load();
    ASSERT_NE(loaded.instance, nullptr);
    auto& plugin = *loaded.instance;

    // Plain values on each parameter's grid. A VST3 host's normalised position
    // is the plug-in's own (skewed) one; an LV2 host's is linear in the plain
    // value.
    struct Setting
    {
        int index;
        float value, start, end, skew;
    };
    const Setting settings[] = {
        {0, 2.0f, 0, 4, 1},    {3, 45.0f, 20, 100, 0.3f}, {4, 14.0f, 0, 30, 1},
        {5, 20.0f, 0, 100, 1}, {7, 4.0f, -48, 24, 1.8f},  {8, -2.0f, -48, 24, 1.8f},
        {9, 1.0f, 0, 1, 1},    {10, 1.0f, 0, 1, 1},       {osIndex, 1.0f, 0, 3, 1}};
    juce::StringArray arguments{VELMORA_REFERENCE_RENDER};
    const auto reference = juce::File::createTempFile(".raw");
    arguments.add(reference.getFullPathName());
    arguments.add(juce::String(blockSize));
    for (const auto& s : settings)
    {
        const float linear = (s.value - s.start) / (s.end - s.start);
        setNormalised(plugin, s.index,
                      format->getName() == "VST3" ? std::pow(linear, s.skew) : linear);
        arguments.add(juce::String(s.index) + "=" + juce::String(s.value));
    }
    pump(50);

    plugin.setRateAndBufferSizeDetails(rate, blockSize);
    plugin.prepareToPlay(rate, blockSize);
    auto signal = test::drumSignal(2, static_cast<int>(rate), rate);
    test::processInBlocks(plugin, signal, blockSize);
    pump(100);
    plugin.releaseResources();

    juce::ChildProcess renderer;
    ASSERT_TRUE(renderer.start(arguments));
    const auto printed = renderer.readAllProcessOutput();
    ASSERT_TRUE(renderer.waitForProcessToFinish(60000));
    ASSERT_EQ(renderer.getExitCode(), 0u);
    // The last line: a debug build of the framework announces itself first.
    EXPECT_EQ(plugin.getLatencySamples(),
              printed.trim().fromLastOccurrenceOf("\n", false, false).getIntValue());
    EXPECT_EQ(plugin.getLatencySamples(), test::oversamplerLatency(1));

    juce::MemoryBlock expected;
    ASSERT_TRUE(reference.loadFileAsData(expected));
    reference.deleteFile();
    ASSERT_EQ(expected.getSize(), sizeof(float) * 2u * static_cast<size_t>(signal.getNumSamples()));
    const auto* samples = static_cast<const float*>(expected.getData());
    int mismatches = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            if (std::memcmp(samples + ch * signal.getNumSamples() + i,
                            signal.getReadPointer(ch) + i, sizeof(float)) != 0)
                ++mismatches;
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(signal.getMagnitude(0, signal.getNumSamples()), 0.01f);
}

// A host that bypasses the plug-in keeps compensating its latency, so the
// bypassed signal must come out that much later, and a toggle must not click.
// The factor changes once while bypassed.
TEST_P(HostedPlugin, BypassDelaysByTheLatencyAndCrossfadesAtEachFactor)
{
    for (int index = 0; index < 4; ++index)
    {
        const int next = (index + 1) % 4;
        SCOPED_TRACE(testing::Message() << "os index " << index << ", then " << next);
        test::BypassSchedule schedule;
        schedule.factorChangeBlock = 140;

        const auto [output, latency] = playBypassSession(schedule, index, next, true);
        const auto neverBypassed = playBypassSession(schedule, index, next, false).first;
        ASSERT_EQ(output.getNumSamples(), schedule.length());
        ASSERT_EQ(neverBypassed.getNumSamples(), schedule.length());
        EXPECT_EQ(latency, test::oversamplerLatency(next));

        const auto input = test::sineSignal(2, schedule.length(), rate, 1000.0, -6.0);
        const auto f =
            test::examineBypass(input, output, neverBypassed, schedule,
                                test::oversamplerLatency(index), test::oversamplerLatency(next));
        EXPECT_EQ(f.delays, f.latencies);
        for (const double ratio : f.stepRatios)
            EXPECT_LE(ratio, 1.5) << testing::PrintToString(f.stepRatios);
        EXPECT_EQ(f.changedSamples, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedPlugin, testing::Values("VST3", "LV2"),
                         [](const auto& formatInfo) { return std::string(formatInfo.param); });
