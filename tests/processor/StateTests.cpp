/*
 * Checks the processor's state blob: what a save writes, that it restores into another instance,
 * and how restore treats bad input, such as a null pointer or a size of zero or less, bytes that
 * are no tree, another type's tree, partial or non-numeric trees, counts that cannot be true, and
 * every truncation of a real blob. Most tests compare whole saved blobs before and after a
 * restore, so a change to the root, its properties or any parameter fails them. The helpers below
 * set a fixed list of edited values and check them back against the values that a fresh processor
 * snaps them to.
 */
#include "FrameworkAssertions.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// One edit per listed ID, mostly numbers off the round values so that a restore which lost an edit
// or fell back to a default would show. expectEdited and editAll both walk this list, so an ID
// added here is set and checked in every test that uses them.
const std::pair<const char*, float> editedValues[] = {
    {ParameterIds::sidechainGain, 3.25f},
    {ParameterIds::sidechainFrequency, 140.0f},
    {ParameterIds::sidechainResonance, 0.75f},
    {ParameterIds::lowCutFrequency, 64.5f},
    {ParameterIds::threshold, 17.25f},
    {ParameterIds::dryShare, 42.5f},
    {ParameterIds::storedOnly, 12.5f},
    {ParameterIds::inputGain, -12.5f},
    {ParameterIds::outputGain, 6.5f},
    {ParameterIds::sidechainOn, 1.0f},
    {ParameterIds::autoGain, 1.0f},
    {ParameterIds::limit, 1.0f},
    {ParameterIds::oversampling, 2.0f},
};

// The size is cast to int because setStateInformation takes an int length.
void restore(GuipluginAudioProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
}

// A void value leaves the "value" property out entirely, which is how the tests build a PARAM
// child that names a parameter but carries no value.
juce::ValueTree param(const char* id, const juce::var& value)
{
    juce::ValueTree child("PARAM");
    child.setProperty("id", id, nullptr);
    if (!value.isVoid())
        child.setProperty("value", value, nullptr);
    return child;
}

// Each value goes through test::set, so what the parameter keeps may be snapped to its interval
// and can differ slightly from the number in the list.
void editAll(GuipluginAudioProcessor& p)
{
    for (const auto& [id, value] : editedValues)
        test::set(p, id, value);
}

// The values as the parameters hold them after snapping to their intervals.
float editedRaw(const char* id)
{
    // A fresh processor for each call, so the expected snapped value never depends on the state of
    // the processor under test.
    GuipluginAudioProcessor p;
    editAll(p);
    return test::raw(p, id);
}

// Two checks per ID: within 1e-4 of the listed number, and bit-equal to what a fresh processor
// snaps it to, so a restore that lands near the value but off the interval still fails.
void expectEdited(GuipluginAudioProcessor& p)
{
    for (const auto& [id, value] : editedValues)
    {
        EXPECT_NEAR(test::raw(p, id), value, 1e-4f) << id;
        EXPECT_EQ(test::raw(p, id), editedRaw(id)) << id;
    }
}
} // namespace

TEST(State, FreshBlobIsTheParameterTree)
{
    // A processor that nobody has touched, so every value in the blob should equal its parameter's
    // default.
    GuipluginAudioProcessor p;
    const auto blob = test::stateOf(p);
    const auto tree = juce::ValueTree::readFromData(blob.getData(), blob.getSize());
    ASSERT_TRUE(tree.isValid());
    EXPECT_EQ(tree.getType().toString(), "Velmora");
    // 13 children, together with 13 distinct IDs below, means no parameter is written twice.
    ASSERT_EQ(tree.getNumChildren(), 13);

    std::set<juce::String> ids;
    for (const auto& child : tree)
    {
        EXPECT_EQ(child.getType().toString(), "PARAM");
        const auto id = child.getProperty("id").toString();
        ids.insert(id);
        auto& parameter = test::parameter(p, id.toRawUTF8());
        // The tree stores plain values, so the default (held normalised) is converted before the
        // comparison.
        EXPECT_EQ(static_cast<float>(child.getProperty("value")),
                  parameter.convertFrom0to1(parameter.getDefaultValue()))
            << id;
    }
    EXPECT_EQ(ids.size(), 13u);
    for (const auto* id : ParameterIds::all)
        EXPECT_EQ(ids.count(id), 1u) << id;
}

TEST(State, RoundTripsBetweenInstances)
{
    GuipluginAudioProcessor a;
    editAll(a);
    // Root properties that are not parameters must travel with the blob too.
    a.getValueTreeState().state.setProperty("Current_Selected_Preset", "Punchy", nullptr);
    a.getValueTreeState().state.setProperty("Preset_Has_Been_Modified", true, nullptr);

    GuipluginAudioProcessor b;
    restore(b, test::stateOf(a));
    expectEdited(b);
    EXPECT_EQ(b.getValueTreeState().state.getProperty("Current_Selected_Preset").toString(),
              "Punchy");
    EXPECT_TRUE(
        static_cast<bool>(b.getValueTreeState().state.getProperty("Preset_Has_Been_Modified")));
    // Byte equality of the two saves catches anything that the checks above do not name.
    EXPECT_EQ(test::stateOf(a), test::stateOf(b));
}

TEST(State, CarriesAnEditMadeJustBeforeTheSave)
{
    // Without the flush the tree would still hold the value from before the edit
    // until the parameter state's timer runs.
    GuipluginAudioProcessor p;
    test::set(p, ParameterIds::threshold, 21.5f);
    const auto blob = test::stateOf(p);
    const auto tree = juce::ValueTree::readFromData(blob.getData(), blob.getSize());
    // The tree value must equal the snapped value the parameter holds, not only the 21.5 that was
    // asked for.
    EXPECT_EQ(static_cast<float>(
                  tree.getChildWithProperty("id", ParameterIds::threshold).getProperty("value")),
              test::raw(p, ParameterIds::threshold));
    EXPECT_NEAR(test::raw(p, ParameterIds::threshold), 21.5f, 1e-4f);
}

TEST(State, SaveReplacesWhatTheBlockHeld)
{
    GuipluginAudioProcessor p;
    const auto expected = test::stateOf(p);
    // Larger than the blob and filled with a pattern: the equality only holds if the save resizes
    // the block to the blob and overwrites it, rather than writing into its start or appending.
    juce::MemoryBlock block(expected.getSize() * 4 + 100);
    block.fillWith(0x5a);
    p.getStateInformation(block);
    EXPECT_EQ(block, expected);
}

TEST(State, IgnoresDataThatIsNoTree)
{
    GuipluginAudioProcessor p;
    editAll(p);
    // before and valid are the same state; valid only supplies a real pointer for the bad sizes
    // that follow.
    const auto before = test::stateOf(p);

    const char garbage[] = "\0\x05\x01\x02garbage";
    const auto valid = test::stateOf(p);
    // A null pointer, a zero size, negative sizes down to INT_MIN, and a short byte array that is
    // no tree; each must leave the state as it was.
    p.setStateInformation(nullptr, 100);
    p.setStateInformation(valid.getData(), 0);
    p.setStateInformation(valid.getData(), -1);
    p.setStateInformation(valid.getData(), std::numeric_limits<int>::min());
    p.setStateInformation(garbage, static_cast<int>(sizeof(garbage)));

    expectEdited(p);
    EXPECT_EQ(test::stateOf(p), before);
}

TEST(State, TakesOnlyItsOwnTreeAndKeepsWhatItDoesNotMention)
{
    GuipluginAudioProcessor p;
    editAll(p);
    p.getValueTreeState().state.setProperty("Current_Selected_Preset", "Mine", nullptr);
    const auto before = test::stateOf(p);

    // Another plug-in's tree is refused whole: the root, its properties and every
    // value stay.
    juce::ValueTree other("SomethingElse");
    other.setProperty("colour", "blue", nullptr);
    restore(p, test::blobOf(other));
    expectEdited(p);
    EXPECT_EQ(p.getValueTreeState().state.getType().toString(), "Velmora");
    EXPECT_EQ(p.getValueTreeState().state.getProperty("Current_Selected_Preset").toString(),
              "Mine");
    EXPECT_EQ(test::stateOf(p), before);

    // A tree of its own type without the preset properties leaves the state
    // without them.
    restore(p, test::blobOf(juce::ValueTree("Velmora")));
    expectEdited(p);
    // A restore of the plug-in's own type replaces the root's properties: one that the blob lacks
    // is removed.
    EXPECT_FALSE(p.getValueTreeState().state.hasProperty("Current_Selected_Preset"));
    // The children are not replaced: parameters that the blob does not mention stay in the tree.
    EXPECT_EQ(p.getValueTreeState().state.getNumChildren(), 13);

    // A child without a value resets its parameter; an unknown ID changes nothing;
    // absent parameters keep their values.
    juce::ValueTree partial("Velmora");
    partial.appendChild(param(ParameterIds::threshold, {}), nullptr);
    partial.appendChild(param(ParameterIds::inputGain, 7.5), nullptr);
    partial.appendChild(param("knob99", 3.0), nullptr);
    restore(p, test::blobOf(partial));
    // The test expects 0.0 for the PARAM given without a value.
    EXPECT_EQ(test::raw(p, ParameterIds::threshold), 0.0f);
    EXPECT_EQ(test::raw(p, ParameterIds::inputGain), 7.5f);
    EXPECT_EQ(test::raw(p, ParameterIds::sidechainGain), editedRaw(ParameterIds::sidechainGain));
    // Still the 2.0 from editAll, since the partial tree does not name oversampling.
    EXPECT_EQ(test::raw(p, ParameterIds::oversampling), 2.0f);
}

TEST(State, RefusesATreeWithAParameterValueThatIsNotANumber)
{
    GuipluginAudioProcessor p;
    editAll(p);
    const auto before = test::stateOf(p);

    juce::ValueTree tree("Velmora");
    // A valid entry placed first, so the check shows that the whole tree is refused, not only the
    // NaN entry.
    tree.appendChild(param(ParameterIds::inputGain, 1.0), nullptr);
    tree.appendChild(param(ParameterIds::threshold, std::numeric_limits<double>::quiet_NaN()),
                     nullptr);
    restore(p, test::blobOf(tree));
    EXPECT_EQ(test::stateOf(p), before);

    // A value that is merely out of range is the parameter's business: it clamps.
    juce::ValueTree loud("Velmora");
    loud.appendChild(param(ParameterIds::threshold, std::numeric_limits<double>::infinity()),
                     nullptr);
    restore(p, test::blobOf(loud));
    // Infinity clamps to 30.0, the top of the threshold's range.
    EXPECT_EQ(test::raw(p, ParameterIds::threshold), 30.0f);
}

namespace
{
// Writes a count in the compressed form that the tree reader reads counts and sizes in.
void appendCompressedInt(juce::MemoryOutputStream& out, int value)
{
    out.writeCompressedInt(value);
}

// what labels the failure message; write fills the stream with the corrupt bytes.
struct CorruptBlob
{
    const char* what;
    std::function<void(juce::MemoryOutputStream&)> write;
};
} // namespace

// Counts and sizes inside the data that the framework's reader would trust:
// each would make it allocate gigabytes, loop for a very long time or recurse
// off the stack.
TEST(State, IgnoresBlobsWhoseCountsCannotBeTrue)
{
    const CorruptBlob blobs[] = {
        {"two billion properties",
         [](auto& out)
         {
             // The root's type, then a property count of INT_MAX, and the data ends after one
             // property name.
             out.writeString("Velmora");
             appendCompressedInt(out, std::numeric_limits<int>::max());
             out.writeString("x");
         }},
        {"two billion children",
         [](auto& out)
         {
             // No properties, then a child count of INT_MAX with no child following.
             out.writeString("Velmora");
             appendCompressedInt(out, 0);
             appendCompressedInt(out, std::numeric_limits<int>::max());
         }},
        {"a two-gigabyte binary value",
         [](auto& out)
         {
             // One property whose value claims INT_MAX bytes, followed by a marker byte and only a
             // short string.
             out.writeString("Velmora");
             appendCompressedInt(out, 1);
             out.writeString("blob");
             appendCompressedInt(out, std::numeric_limits<int>::max());
             out.writeByte(8);
             out.writeString("short");
         }},
        {"an array of two billion items",
         [](auto& out)
         {
             // One property whose value is 5 bytes long and declares INT_MAX items.
             out.writeString("Velmora");
             appendCompressedInt(out, 1);
             out.writeString("list");
             appendCompressedInt(out, 5);
             out.writeByte(7);
             appendCompressedInt(out, std::numeric_limits<int>::max());
         }},
        {"children nested a hundred thousand deep",
         [](auto& out)
         {
             // Each level writes a type, zero properties and one child, so the nesting never
             // closes.
             for (int i = 0; i < 100000; ++i)
             {
                 out.writeString("Velmora");
                 appendCompressedInt(out, 0);
                 appendCompressedInt(out, 1);
             }
         }},
        {"arrays nested a hundred thousand deep",
         [](auto& out)
         {
             // One property whose value nests a one-item value inside itself at every level.
             out.writeString("Velmora");
             appendCompressedInt(out, 1);
             out.writeString("list");
             for (int i = 0; i < 100000; ++i)
             {
                 appendCompressedInt(out, 3);
                 out.writeByte(7);
                 appendCompressedInt(out, 1);
             }
         }},
        {"a hundred thousand properties on one node",
         [](auto& out)
         {
             // Each property has a 1-byte value, and zero children end the node, so this blob is
             // complete and only large.
             out.writeString("Velmora");
             appendCompressedInt(out, 100000);
             for (int i = 0; i < 100000; ++i)
             {
                 out.writeString("p" + juce::String(i));
                 appendCompressedInt(out, 1);
                 out.writeByte(2);
             }
             appendCompressedInt(out, 0);
         }},
    };

    GuipluginAudioProcessor p;
    editAll(p);
    const auto before = test::stateOf(p);
    for (const auto& blob : blobs)
    {
        juce::MemoryBlock data;
        {
            // The inner scope ends the stream so that data holds exactly the written bytes before
            // the restore reads it.
            juce::MemoryOutputStream out(data, false);
            blob.write(out);
        }
        restore(p, data);
        // All seven blobs go to the same processor, so one that got through would also change the
        // result for those after it.
        EXPECT_EQ(test::stateOf(p), before) << blob.what;
    }
}

TEST(State, EveryTruncationOfARealBlobIsHandled)
{
    GuipluginAudioProcessor source;
    editAll(source);
    source.getValueTreeState().state.setProperty("Current_Selected_Preset", "Cut", nullptr);
    const auto blob = test::stateOf(source);

    // A cut-off blob still parses to a tree as far as it goes; the parameters
    // that it covers completely come through, the rest keep their values or fall
    // back to their defaults. None of it may crash or leave a parameter outside
    // its range.
    for (size_t length = 0; length <= blob.getSize(); ++length)
    {
        // A fresh processor per length, so one truncation's partial restore cannot carry into the
        // next.
        GuipluginAudioProcessor p;
        {
            // The framework's tree reader asserts on data cut off mid-property.
            const test::ExpectFrameworkAssertions cutOff("juce_ValueTree.cpp");
            p.setStateInformation(blob.getData(), static_cast<int>(length));
        }
        for (const auto* id : ParameterIds::all)
        {
            auto& parameter = test::parameter(p, id);
            const auto range = parameter.getNormalisableRange();
            const float v = test::raw(p, id);
            // Only the range is checked here, since which values a cut-off blob keeps depends on
            // where it ends.
            EXPECT_TRUE(v >= range.start && v <= range.end) << id << " at length " << length;
        }
    }

    GuipluginAudioProcessor whole;
    restore(whole, blob);
    expectEdited(whole);
}
