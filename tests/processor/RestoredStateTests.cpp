#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

// What a host restore and a preset load take, on the same bytes in a real file:
// only a state of this plug-in.
namespace
{
const juce::Identifier restoredIdProperty("id");
const juce::Identifier restoredValueProperty("value");

// Both sides start from these: the processor that writes the file and the one
// that loads it. The mix at its top lets a value far above the range clamp to
// the value already held.
const test::Settings restoredStart{{"knob2", 2.5f},   {"knob5", 64.5f},      {"knob6", 18.0f},
                                   {"knob7", 100.0f}, {"knob9", 6.0f},       {"knob10", -3.0f},
                                   {"os", 1.0f},      {"filter power", 1.0f}};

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
             test::set(other, "knob6", 27.0f);
             return bytesOfText(other.getValueTreeState().copyState().toXmlString());
         }},
        {"a text file", [] { return bytesOfText("threshold = 27\ninput gain = -12\n"); }},
        {"another plug-in's state with the same parameter IDs",
         []
         {
             juce::ValueTree other("OtherPlugin");
             other.setProperty("Current_Selected_Preset", "Theirs", nullptr);
             other.appendChild(parameterEntry("knob6", 27.0), nullptr);
             other.appendChild(parameterEntry("knob9", -12.0), nullptr);
             return test::blobOf(other);
         }},
        {"a lone parameter entry", [] { return test::blobOf(parameterEntry("knob6", 27.0)); }},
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
