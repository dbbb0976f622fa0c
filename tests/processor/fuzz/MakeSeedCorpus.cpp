// Writes the fuzzer's seed corpus from the real processor: its own state blobs
// in several shapes, and trees that exercise the restore's other paths.
//
//   velmora_state_seed_corpus <folder>
#include "GuipluginAudioProcessor.h"
#include "IsolatedHome.h"
#include "ParameterIds.h"
#include "ProcessorTestSupport.h"

#include <iostream>

int main(int argc, char** argv)
{
    // Exactly one argument, the output folder; any other count prints the usage and returns 2.
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " <folder>\n";
        return 2;
    }
    // home is declared first, so it outlives the framework initialiser and every processor below.
    const IsolatedHome home;
    const juce::ScopedJuceInitialiser_GUI framework;
    // A relative argument is resolved against the working directory; the folder is created if it
    // does not exist.
    const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    folder.createDirectory();

    // Each seed file's contents are replaced whole, so running the tool again overwrites the
    // previous corpus.
    auto write = [&](const char* name, const juce::MemoryBlock& data)
    { folder.getChildFile(name).replaceWithData(data.getData(), data.getSize()); };

    GuipluginAudioProcessor p;
    write("default-state", test::stateOf(p));

    test::set(p, ParameterIds::lowCutFrequency, 64.5f);
    test::set(p, ParameterIds::threshold, 18.0f);
    test::set(p, ParameterIds::inputGain, -6.5f);
    test::set(p, ParameterIds::sidechainOn, 1.0f);
    test::set(p, ParameterIds::oversampling, 3.0f);
    p.getValueTreeState().state.setProperty("Current_Selected_Preset", "Drums Bus", nullptr);
    p.getValueTreeState().state.setProperty("Preset_Has_Been_Modified", true, nullptr);
    const auto edited = test::stateOf(p);
    write("edited-state", edited);
    // The first half of the edited blob, so the data ends part-way through the tree.
    write("truncated-state", juce::MemoryBlock(edited.getData(), edited.getSize() / 2));

    // The real state plus an extra child whose properties hold a double, binary data, an array of
    // an int, a double, a string and a 64-bit integer (4 << 40 does not fit 32 bits), and two
    // levels of nested children.
    auto tree = p.getValueTreeState().copyState();
    juce::ValueTree extra("EditorSettings");
    extra.setProperty("sizeRatio", 1.25, nullptr);
    extra.setProperty("blob", juce::var(juce::MemoryBlock("abc", 3)), nullptr);
    juce::Array<juce::var> list{1, 2.5, "three", juce::var(juce::int64(4) << 40)};
    extra.setProperty("list", list, nullptr);
    juce::ValueTree nested("Nested");
    nested.appendChild(juce::ValueTree("Deeper"), nullptr);
    extra.appendChild(nested, nullptr);
    tree.appendChild(extra, nullptr);
    write("state-with-extra-children", test::blobOf(tree));

    // A PARAM without a value, one with an unknown ID, and one whose value is text instead of a
    // number.
    juce::ValueTree partial("Velmora");
    juce::ValueTree noValue("PARAM");
    noValue.setProperty("id", ParameterIds::threshold, nullptr);
    partial.appendChild(noValue, nullptr);
    juce::ValueTree unknown("PARAM");
    unknown.setProperty("id", "knob1", nullptr);
    unknown.setProperty("value", 3.0, nullptr);
    partial.appendChild(unknown, nullptr);
    juce::ValueTree text("PARAM");
    text.setProperty("id", ParameterIds::inputGain, nullptr);
    text.setProperty("value", "12.5", nullptr);
    partial.appendChild(text, nullptr);
    write("partial-tree", test::blobOf(partial));

    // Entries the parameter state reads one way and would keep another: a
    // parameter given twice, a value far outside its range, a switch between its
    // two values.
    auto repeated = p.getValueTreeState().copyState();
    juce::ValueTree again("PARAM");
    again.setProperty("id", ParameterIds::threshold, nullptr);
    again.setProperty("value", 0.0, nullptr);
    repeated.appendChild(again, nullptr);
    repeated.getChildWithProperty("id", ParameterIds::dryShare)
        .setProperty("value", 1.0e9, nullptr);
    // 0.7 lies between the two values of a switch.
    repeated.getChildWithProperty("id", ParameterIds::limit).setProperty("value", 0.7, nullptr);
    write("repeated-entries", test::blobOf(repeated));

    // A root of another type, which a restore must refuse.
    juce::ValueTree other("SomeOtherPlugin");
    other.setProperty("version", 3, nullptr);
    write("other-plugin-tree", test::blobOf(other));
    return 0;
}
