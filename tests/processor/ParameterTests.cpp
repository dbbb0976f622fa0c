/*
 * Pins the parameter layout a host sees: nine float knobs and three bool switches, checked against
 * the tables below, plus one oversampling choice, for 13 in all. Each test builds a fresh
 * GuipluginAudioProcessor, so no edit carries over between tests. The test helpers reach a
 * parameter by ID and read the plain value the processor stores for it. Further tests fix the
 * processor's constant answers, its single unnamed program, the program name each wrapper type
 * sees, the stereo bus declaration and which input/output layouts it accepts.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Expected description of one knob; start, end, interval and skew are compared exactly with the
// NormalisableRange fields, and defaultValue is a plain value, not a normalised position.
struct FloatRow
{
    const char* id;
    const char* name;
    float start, end, interval, skew, defaultValue;
    const char* label;
    // The text shown at the default; its decimal count matches the interval in each row, e.g. 0.01
    // gives "1.50" and 0.0001 gives "100.0000".
    const char* defaultText;
};

// The host's view of the knobs; their IDs, ranges and defaults are stored in
// sessions and presets, so any drift is a compatibility break.
const FloatRow floatRows[] = {
    {"knob2", "Sidechain Gain", 0, 4, 0.01f, 1, 1.5f, "Knob2", "1.50"},
    {"knob3", "Sidechain Freq", 20, 200, 1, 0.5f, 60, "Knob3", "60"},
    {"knob4", "Sidechain Q", 0, 1, 0.001f, 1, 0, "Knob4", "0.000"},
    {"knob5", "Locut Freq", 20, 100, 0.1f, 0.3f, 20, "Knob5", "20.0"},
    {"knob6", "Threshold", 0, 30, 0.001f, 1, 0, "Knob6", "0.000"},
    {"knob7", "wet/dry", 0, 100, 0.0001f, 1, 0, "Knob7", "0.0000"},
    {"knob8", "Knob8", 0, 100, 0.0001f, 1, 100, "Knob8", "100.0000"},
    {"knob9", "Input Gain", -48, 24, 0.1f, 1.8f, 0, "Knob9", "0.0"},
    {"knob10", "Output Gain", -48, 24, 0.1f, 1.8f, 0, "Knob10", "0.0"},
};

// Expected name and label of one bool switch; every switch is also expected to start off.
struct SwitchRow
{
    const char* id;
    const char* name;
    const char* label;
};

// Names are compared character for character, so the doubled space in the first one is part of
// what is pinned.
const SwitchRow switchRows[] = {
    {"filter power", "Sidechain  on/off", "Filter Power"},
    {"drive power", "AutoGain on/off", "Drive Power"},
    {"comp power", "CompLimit Switch", "Comp Power"},
};
} // namespace

// Index i of the host's list must carry ParameterIds::all[i], so reordering either the processor's
// layout or that array fails here.
TEST(Parameters, HostListsThirteenInTableOrder)
{
    GuipluginAudioProcessor p;
    const auto& params = p.getParameters();
    // ASSERT rather than EXPECT, so the loop never indexes past a shorter list.
    ASSERT_EQ(params.size(), 13);
    for (int i = 0; i < params.size(); ++i)
    {
        // A parameter without an ID casts to null; the ASSERT below ends the test before it is
        // dereferenced.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(params[i]);
        ASSERT_NE(withId, nullptr);
        EXPECT_EQ(withId->paramID, ParameterIds::all[static_cast<size_t>(i)]) << "index " << i;
        EXPECT_EQ(withId->getVersionHint(), 0);
        EXPECT_EQ(withId->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }
    // The knob IDs start at knob2; no parameter is registered as knob1, so the lookup gives null.
    EXPECT_EQ(p.getValueTreeState().getParameter("knob1"), nullptr);
}

TEST(Parameters, KnobsHaveTheirNamesRangesDefaultsAndLabels)
{
    GuipluginAudioProcessor p;
    for (const auto& row : floatRows)
    {
        SCOPED_TRACE(row.id);
        // The test helper returns a reference; the cast fails to null if the parameter is not a
        // float parameter.
        auto* param = dynamic_cast<juce::AudioParameterFloat*>(&test::parameter(p, row.id));
        ASSERT_NE(param, nullptr);
        // A maximum length of 100 keeps every name whole, so truncation cannot hide a mismatch.
        EXPECT_EQ(param->getName(100), row.name);
        EXPECT_EQ(param->getLabel(), row.label);
        const auto& range = param->getNormalisableRange();
        // Exact float comparisons are intended: both sides come from the same literals.
        EXPECT_EQ(range.start, row.start);
        EXPECT_EQ(range.end, row.end);
        EXPECT_EQ(range.interval, row.interval);
        EXPECT_EQ(range.skew, row.skew);
        EXPECT_FALSE(range.symmetricSkew);
        // getDefaultValue is called through the base class; it gives a normalised position, which
        // convertFrom0to1 maps back to the plain default.
        EXPECT_EQ(param->convertFrom0to1(
                      static_cast<juce::AudioProcessorParameter*>(param)->getDefaultValue()),
                  row.defaultValue);
        EXPECT_EQ(param->get(), row.defaultValue);
        // The value the processor reads during processing must agree with the parameter's own
        // value from construction on.
        EXPECT_EQ(test::raw(p, row.id), row.defaultValue);
        EXPECT_EQ(param->getCurrentValueAsText(), row.defaultText);
    }
}

TEST(Parameters, SwitchesAndOversamplingChoice)
{
    GuipluginAudioProcessor p;
    for (const auto& row : switchRows)
    {
        SCOPED_TRACE(row.id);
        auto* param = dynamic_cast<juce::AudioParameterBool*>(&test::parameter(p, row.id));
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(param->getName(100), row.name);
        EXPECT_EQ(param->getLabel(), row.label);
        // Every switch starts off, and the stored value of off is 0.0.
        EXPECT_FALSE(param->get());
        EXPECT_EQ(test::raw(p, row.id), 0.0f);
    }

    auto* os =
        dynamic_cast<juce::AudioParameterChoice*>(&test::parameter(p, ParameterIds::oversampling));
    ASSERT_NE(os, nullptr);
    EXPECT_EQ(os->getName(100), "OverSampling");
    EXPECT_EQ(os->getLabel(), "Oversampling Factor");
    // The order of the choices fixes the index each factor has, and stored presets and sessions
    // keep that index.
    EXPECT_EQ(os->choices, juce::StringArray({"1x", "2x", "4x", "8x"}));
    EXPECT_EQ(p.oversamplingChoices, os->choices);
    EXPECT_EQ(os->getIndex(), 0);
    EXPECT_EQ(os->getCurrentValueAsText(), "1x");

    // The plain value of a choice parameter is its index, so 3.0 selects the fourth entry, "8x".
    test::set(p, ParameterIds::oversampling, 3.0f);
    EXPECT_EQ(test::raw(p, ParameterIds::oversampling), 3.0f);
    EXPECT_EQ(os->getCurrentValueAsText(), "8x");
}

// Half travel is 0.5^(1/skew) of the range, then snapped to the interval. For example, Locut gives
// 20 + 80 × 0.5^(1/0.3) ≈ 27.94, snapped to 27.9. Input Gain gives −48 + 72 × 0.5^(1/1.8) ≈ 0.99,
// snapped to 1.0. Sidechain Freq gives 20 + 180 × 0.25 = 65.
TEST(Parameters, NormalisedPositionsFollowSkewAndInterval)
{
    GuipluginAudioProcessor p;
    const std::pair<const char*, float> atHalf[] = {
        {ParameterIds::sidechainGain, 2.0f},      {ParameterIds::sidechainFrequency, 65.0f},
        {ParameterIds::sidechainResonance, 0.5f}, {ParameterIds::lowCutFrequency, 27.9f},
        {ParameterIds::threshold, 15.0f},         {ParameterIds::dryShare, 50.0f},
        {ParameterIds::storedOnly, 50.0f},        {ParameterIds::inputGain, 1.0f},
        {ParameterIds::outputGain, 1.0f},
    };
    for (const auto& [id, expected] : atHalf)
    {
        auto& param = test::parameter(p, id);
        // The tolerance covers float rounding in the skew arithmetic.
        EXPECT_NEAR(param.convertFrom0to1(0.5f), expected, 1e-4f) << id;

        // A host writing the position lands on the same plain value.
        param.setValueNotifyingHost(0.5f);
        EXPECT_NEAR(test::raw(p, id), expected, 1e-4f) << id;
    }
    // The ends of the range map exactly to start and end, with no snapping error.
    EXPECT_EQ(test::parameter(p, ParameterIds::inputGain).convertFrom0to1(0.0f), -48.0f);
    EXPECT_EQ(test::parameter(p, ParameterIds::inputGain).convertFrom0to1(1.0f), 24.0f);
}

TEST(Processor, IdentityAndFixedAnswers)
{
    GuipluginAudioProcessor p;
    EXPECT_EQ(p.getName(), "Velmora");
    EXPECT_FALSE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_FALSE(p.isMidiEffect());
    EXPECT_EQ(p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE(p.supportsDoublePrecisionProcessing());
    // The processor declares no bypass parameter of its own.
    EXPECT_EQ(p.getBypassParameter(), nullptr);
    EXPECT_TRUE(p.hasEditor());

    // The program calls are expected to be no-ops: renaming is ignored, any index names as empty,
    // and the state blob taken before them equals the one taken after.
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    juce::MemoryBlock before;
    p.getStateInformation(before);
    p.setCurrentProgram(0);
    p.changeProgramName(0, "Renamed");
    EXPECT_EQ(p.getProgramName(0), "");
    // Index 5 is past the single program and still gives an empty name rather than failing.
    EXPECT_EQ(p.getProgramName(5), "");
    juce::MemoryBlock after;
    p.getStateInformation(after);
    EXPECT_EQ(before, after);

    // The preset folder is a fixed path under the user's documents folder.
    const auto folder = p.getPresetFolder();
    EXPECT_EQ(folder, juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
                          .getChildFile("FennicVale")
                          .getChildFile("Presets")
                          .getChildFile("Velmora"));
}

// Hosts of the formats that list the one program (the VST3 program list, the
// LV2 preset) need a name for it; the other formats keep it unnamed.
TEST(Processor, NamesItsProgramOnlyWhereTheFormatListsIt)
{
    using Wrapper = juce::AudioProcessor::WrapperType;
    // One row per wrapper type, with the name the single program must have under it.
    const struct
    {
        Wrapper wrapper;
        const char* name;
    } rows[] = {
        {Wrapper::wrapperType_Undefined, ""},  {Wrapper::wrapperType_Standalone, ""},
        {Wrapper::wrapperType_AAX, ""},        {Wrapper::wrapperType_VST3, "Default"},
        {Wrapper::wrapperType_LV2, "Default"},
    };
    for (const auto& row : rows)
    {
        // The wrapper type is taken from a static setting when the processor is constructed.
        // Resetting it right after construction keeps every later processor, in this loop and in
        // other tests, at Undefined.
        juce::AudioProcessor::setTypeOfNextNewPlugin(row.wrapper);
        GuipluginAudioProcessor p;
        juce::AudioProcessor::setTypeOfNextNewPlugin(Wrapper::wrapperType_Undefined);
        EXPECT_EQ(p.wrapperType, row.wrapper);
        EXPECT_EQ(p.getProgramName(0), row.name) << static_cast<int>(row.wrapper);
    }
}

TEST(Processor, DeclaresStereoInputAndOutputBuses)
{
    GuipluginAudioProcessor p;
    // ASSERT, because getBus(…, 0) below would dereference null on a processor without buses.
    ASSERT_EQ(p.getBusCount(true), 1);
    ASSERT_EQ(p.getBusCount(false), 1);
    EXPECT_EQ(p.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(p.getBus(true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ(p.getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(p.getBus(true, 0)->isEnabledByDefault());
    EXPECT_TRUE(p.getBus(false, 0)->isEnabledByDefault());
    // The bus count is fixed; a host can neither add nor remove buses.
    EXPECT_FALSE(p.canAddBus(true));
    EXPECT_FALSE(p.canRemoveBus(false));
}

// Only layouts with identical input and output that are mono or stereo are accepted; disabled,
// mismatched and surround sets are rejected.
TEST(Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Row
    {
        Set in, out;
        bool accepted;
    };
    const Row rows[] = {
        {Set::mono(), Set::mono(), true},
        {Set::stereo(), Set::stereo(), true},
        {Set::mono(), Set::stereo(), false},
        {Set::stereo(), Set::mono(), false},
        {Set::disabled(), Set::stereo(), false},
        {Set::stereo(), Set::disabled(), false},
        {Set::disabled(), Set::disabled(), false},
        {Set::create5point1(), Set::create5point1(), false},
        {Set::quadraphonic(), Set::quadraphonic(), false},
    };

    GuipluginAudioProcessor p;
    for (const auto& row : rows)
    {
        // Each layout has one input and one output bus, matching the processor's declaration.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(row.in);
        layout.outputBuses.add(row.out);
        EXPECT_EQ(p.isBusesLayoutSupported(layout), row.accepted)
            << row.in.getDescription() << " -> " << row.out.getDescription();
    }

    // A layout with no buses at all is rejected too.
    juce::AudioProcessor::BusesLayout noBuses;
    EXPECT_FALSE(p.isBusesLayoutSupported(noBuses));
}
