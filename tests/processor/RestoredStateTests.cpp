#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

// What a host restore and a preset load take, on the same bytes in a real file:
// only a state of this plug-in, and after it the tree holds what the parameters
// hold, so that a session saved right away restores the same values.
namespace
{
const juce::Identifier restoredIdProperty("id");
const juce::Identifier restoredValueProperty("value");

// Both sides start from these: the processor that writes the file and the one
// that loads it. The mix at its top lets a value far above the range clamp to
// the value already held.
const test::Settings restoredStart{
    {ParameterIds::sidechainGain, 2.5f}, {ParameterIds::lowCutFrequency, 64.5f},
    {ParameterIds::threshold, 18.0f},    {ParameterIds::dryShare, 100.0f},
    {ParameterIds::inputGain, 6.0f},     {ParameterIds::outputGain, -3.0f},
    {ParameterIds::oversampling, 1.0f},  {ParameterIds::sidechainOn, 1.0f}};

enum class LoadPath
{
    preset,
    host
};

const char* nameOf(LoadPath path)
{
    return path == LoadPath::preset ? "preset load" : "host restore";
}

class RestoredStateTest : public testing::Test
{
protected:
    void SetUp() override { documents().deleteRecursively(); }
    void TearDown() override { documents().deleteRecursively(); }

    static juce::File documents()
    {
        return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    }

    static std::unique_ptr<GuipluginAudioProcessor> startingProcessor()
    {
        auto p = std::make_unique<GuipluginAudioProcessor>();
        test::apply(*p, restoredStart);
        p->getValueTreeState().state.setProperty("Current_Selected_Preset", "Mine", nullptr);
        flushParametersToTree(*p);
        return p;
    }

    // The starting state as a tree, for a case to spoil.
    static juce::ValueTree startingTree()
    {
        return startingProcessor()->getValueTreeState().copyState();
    }

    // Writes the bytes to a preset file, then loads that file through the preset
    // manager or hands its bytes to the state restore as a host would. Returns
    // whether the state was replaced.
    static bool load(LoadPath path, GuipluginAudioProcessor& p, const juce::MemoryBlock& bytes)
    {
        const auto file = presetFolder().getChildFile("Case.zvp");
        EXPECT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));

        if (path == LoadPath::preset)
            return p.getPresetManager().loadPresetFile(file);

        juce::MemoryBlock onDisk;
        EXPECT_TRUE(file.loadFileAsData(onDisk));
        const auto before = p.getValueTreeState().state;
        p.setStateInformation(onDisk.getData(), static_cast<int>(onDisk.getSize()));
        return p.getValueTreeState().state != before;
    }
};

struct ForeignFile
{
    const char* what;
    std::function<juce::MemoryBlock()> bytes;
};

juce::MemoryBlock bytesOfText(const juce::String& text)
{
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

juce::ValueTree parameterEntry(const char* id, const juce::var& value)
{
    juce::ValueTree entry("PARAM");
    entry.setProperty(restoredIdProperty, id, nullptr);
    if (!value.isVoid())
        entry.setProperty(restoredValueProperty, value, nullptr);
    return entry;
}

// Every parameter has exactly one entry, and it holds the parameter's value as a
// number.
void expectTreeHoldsTheParameterValues(GuipluginAudioProcessor& p)
{
    const auto tree = p.getValueTreeState().state;
    for (const auto* id : ParameterIds::all)
    {
        int entries = 0;
        for (const auto& child : tree)
        {
            if (child.getProperty(restoredIdProperty).toString() != id)
                continue;
            ++entries;
            const auto& value = child.getProperty(restoredValueProperty);
            EXPECT_TRUE(value.isDouble() || value.isInt() || value.isInt64() || value.isBool())
                << id << " holds " << value.toString();
            EXPECT_EQ(static_cast<double>(value), static_cast<double>(test::raw(p, id))) << id;
        }
        EXPECT_EQ(entries, 1) << id;
    }
}
} // namespace

// Text files (the plug-in's own state written as XML among them), another
// plug-in's state and a lone entry all parse as trees; none is taken, by either
// path, and nothing changes.
TEST_F(RestoredStateTest, TakesOnlyAStateOfThisPlugin)
{
    const std::vector<ForeignFile> files{
        {"the plug-in's own state written as XML",
         []
         {
             GuipluginAudioProcessor other;
             test::set(other, ParameterIds::threshold, 27.0f);
             return bytesOfText(other.getValueTreeState().copyState().toXmlString());
         }},
        {"a text file", [] { return bytesOfText("threshold = 27\ninput gain = -12\n"); }},
        {"another plug-in's state with the same parameter IDs",
         []
         {
             juce::ValueTree other("OtherPlugin");
             other.setProperty("Current_Selected_Preset", "Theirs", nullptr);
             other.appendChild(parameterEntry(ParameterIds::threshold, 27.0), nullptr);
             other.appendChild(parameterEntry(ParameterIds::inputGain, -12.0), nullptr);
             return test::blobOf(other);
         }},
        {"a lone parameter entry",
         [] { return test::blobOf(parameterEntry(ParameterIds::threshold, 27.0)); }},
    };

    for (const auto path : {LoadPath::preset, LoadPath::host})
        for (const auto& file : files)
        {
            SCOPED_TRACE(std::string(nameOf(path)) + ", " + file.what);
            auto p = startingProcessor();
            const auto tree = p->getValueTreeState().state;
            const auto before = test::stateOf(*p);

            EXPECT_FALSE(load(path, *p, file.bytes()));

            EXPECT_TRUE(p->getValueTreeState().state == tree) << "the tree was replaced";
            EXPECT_EQ(test::stateOf(*p), before);
            EXPECT_EQ(p->getValueTreeState().state.getType().toString(), "Velmora");
            EXPECT_EQ(tree.getProperty("Current_Selected_Preset").toString(), "Mine");
            for (const auto& [id, value] : restoredStart)
                EXPECT_NEAR(test::raw(*p, id), value, 1e-4f) << id;
        }
}

namespace
{
struct MalformedState
{
    const char* what;
    // Spoils the starting state's tree before it is written.
    std::function<void(juce::ValueTree&)> spoil;
    // The parameters whose values the load changes from the starting ones.
    test::Settings expected;
    // Bytes put in place of the text value "@@@" in the written blob, for text
    // that no string can hold.
    const char* rawText = nullptr;
};

void setEntryValue(juce::ValueTree& tree, const char* id, const juce::var& value)
{
    tree.getChildWithProperty(restoredIdProperty, id)
        .setProperty(restoredValueProperty, value, nullptr);
}

juce::MemoryBlock malformedBytes(const MalformedState& state, juce::ValueTree tree)
{
    state.spoil(tree);
    auto bytes = test::blobOf(tree);
    if (state.rawText != nullptr)
    {
        // Same length, so the size written before the text still holds.
        const auto* data = static_cast<char*>(bytes.getData());
        const auto text = std::string(data, bytes.getSize());
        const auto at = text.find("@@@");
        EXPECT_NE(at, std::string::npos);
        EXPECT_EQ(std::strlen(state.rawText), 3u);
        bytes.copyFrom(state.rawText, static_cast<int>(at), 3);
    }
    return bytes;
}
} // namespace

// Entries the parameter state would read one way and keep another: after the
// load the tree holds the values the parameters took, and a session saved right
// away restores those values.
TEST_F(RestoredStateTest, TreeHoldsWhatTheParametersTookFromMalformedEntries)
{
    const std::vector<MalformedState> states{
        {"two entries for the threshold: the later one counts",
         [](auto& tree)
         { tree.appendChild(parameterEntry(ParameterIds::threshold, 0.0), nullptr); },
         {{ParameterIds::threshold, 0.0f}}},
        {"three entries for the input gain, the first as text",
         [](auto& tree)
         {
             tree.addChild(parameterEntry(ParameterIds::inputGain, "20"), 0, nullptr);
             tree.appendChild(parameterEntry(ParameterIds::inputGain, 12.0), nullptr);
         },
         {{ParameterIds::inputGain, 12.0f}}},
        {"input gain as text that is not valid UTF-8",
         [](auto& tree) { setEntryValue(tree, ParameterIds::inputGain, "@@@"); },
         {{ParameterIds::inputGain, 1.0f}},
         "1\xc0\xb2"},
        {"mix far above its range while it is at its top already",
         [](auto& tree) { setEntryValue(tree, ParameterIds::dryShare, 250.0); },
         {}},
        {"input gain far below its range",
         [](auto& tree) { setEntryValue(tree, ParameterIds::inputGain, -1.0e9); },
         {{ParameterIds::inputGain, -48.0f}}},
        {"input gain between two steps",
         [](auto& tree) { setEntryValue(tree, ParameterIds::inputGain, 12.34); },
         {{ParameterIds::inputGain, 12.3f}}},
        {"low cut as a number in text",
         [](auto& tree) { setEntryValue(tree, ParameterIds::lowCutFrequency, "55.5"); },
         {{ParameterIds::lowCutFrequency, 55.5f}}},
        {"sidechain frequency as words",
         [](auto& tree) { setEntryValue(tree, ParameterIds::sidechainFrequency, "loud"); },
         {{ParameterIds::sidechainFrequency, 20.0f}}},
        // Within the tolerance with which a tree compares numbers of the value
        // it snaps to.
        {"the sidechain switch a hair below off while it is on",
         [](auto& tree) { setEntryValue(tree, ParameterIds::sidechainOn, -5.4e-20); },
         {{ParameterIds::sidechainOn, 0.0f}}},
        {"a switch at 0.7",
         [](auto& tree) { setEntryValue(tree, ParameterIds::limit, 0.7); },
         {{ParameterIds::limit, 1.0f}}},
        {"oversampling choice 7",
         [](auto& tree) { setEntryValue(tree, ParameterIds::oversampling, 7); },
         {{ParameterIds::oversampling, 3.0f}}},
        {"output gain without a value",
         [](auto& tree)
         {
             tree.getChildWithProperty(restoredIdProperty, ParameterIds::outputGain)
                 .removeProperty(restoredValueProperty, nullptr);
         },
         {{ParameterIds::outputGain, 0.0f}}},
        {"sidechain gain missing",
         [](auto& tree)
         {
             tree.removeChild(
                 tree.getChildWithProperty(restoredIdProperty, ParameterIds::sidechainGain),
                 nullptr);
         },
         {}},
    };

    for (const auto path : {LoadPath::preset, LoadPath::host})
        for (const auto& state : states)
        {
            SCOPED_TRACE(std::string(nameOf(path)) + ", " + state.what);
            auto p = startingProcessor();
            ASSERT_TRUE(load(path, *p, malformedBytes(state, startingTree())));

            std::map<std::string, float> expected(restoredStart.begin(), restoredStart.end());
            for (const auto& [id, value] : state.expected)
                expected[id] = value;
            for (const auto& [id, value] : expected)
                EXPECT_NEAR(test::raw(*p, id.c_str()), value, 1e-4f) << id;

            expectTreeHoldsTheParameterValues(*p);

            GuipluginAudioProcessor session;
            const auto saved = test::stateOf(*p);
            session.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
            for (const auto* id : ParameterIds::all)
                EXPECT_EQ(test::raw(session, id), test::raw(*p, id)) << id << " in the session";
        }
}

// Every parameter given values across its range, between its steps and beyond
// both ends, one restore after the other on the same processor, so that each
// starts where the last left it: the tree always ends holding what the
// parameter took.
TEST_F(RestoredStateTest, TreeHoldsWhatEachParameterTookAcrossItsRange)
{
    GuipluginAudioProcessor p;
    for (const auto* id : ParameterIds::all)
    {
        SCOPED_TRACE(id);
        const auto range = test::parameter(p, id).getNormalisableRange();
        const auto span = range.end - range.start;
        for (int i = -20; i <= 320; ++i)
        {
            // 300 steps across the range, on and between the parameter's own.
            const auto value =
                static_cast<double>(range.start) +
                static_cast<double>(span) * (static_cast<double>(i) + 0.37 * (i % 2)) / 300.0;
            juce::ValueTree tree("Velmora");
            tree.appendChild(parameterEntry(id, value), nullptr);
            const auto blob = test::blobOf(tree);
            p.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));

            const float taken = test::raw(p, id);
            EXPECT_EQ(static_cast<double>(p.getValueTreeState()
                                              .state.getChildWithProperty(restoredIdProperty, id)
                                              .getProperty(restoredValueProperty)),
                      static_cast<double>(taken))
                << "given " << value;
        }
    }
    expectTreeHoldsTheParameterValues(p);
}
