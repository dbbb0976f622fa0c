#include "RestoredParameterEntries.h"

#include "ParameterIds.h"

namespace
{
const juce::Identifier idProperty("id");
const juce::Identifier valueProperty("value");

// The value a parameter holds once the parameter state has handed it `value`:
// the state normalises it, the parameter stores its legal value, and the state
// reads that back in plain units; each step clamps and snaps. For every
// parameter here a value so taken is taken again unchanged.
float valueTaken(const juce::RangedAudioParameter& parameter, float value)
{
    auto legal = [&parameter](float v)
    { return parameter.convertFrom0to1(parameter.convertTo0to1(v)); };
    return legal(legal(value));
}

// The entries carrying the ID, last first.
juce::Array<juce::ValueTree> entriesFor(const juce::ValueTree& tree, const char* id)
{
    juce::Array<juce::ValueTree> entries;
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild(i);
        if (child.getProperty(idProperty).toString() == id)
            entries.add(child);
    }
    return entries;
}

bool isNumber(const juce::var& value)
{
    return value.isDouble() || value.isInt() || value.isInt64() || value.isBool();
}

void setNumber(juce::ValueTree& entry, float value)
{
    const auto number = static_cast<double>(value);
    if (const auto* held = entry.getPropertyPointer(valueProperty))
    {
        if (isNumber(*held) && static_cast<double>(*held) == number)
            return;
        // A tree compares values with a tolerance, and text with the number's
        // text: either would keep the old value where it counts as equal.
        entry.removeProperty(valueProperty, nullptr);
    }
    entry.setProperty(valueProperty, number, nullptr);
}
} // namespace

namespace RestoredParameterEntries
{
void settle(juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters)
{
    for (const auto* id : ParameterIds::all)
    {
        const auto* parameter = parameters.getParameter(id);
        const float current = parameters.getRawParameterValue(id)->load();
        auto entries = entriesFor(tree, id);

        if (entries.isEmpty())
        {
            juce::ValueTree entry("PARAM");
            entry.setProperty(idProperty, id, nullptr);
            entry.setProperty(valueProperty, current, nullptr);
            tree.appendChild(entry, nullptr);
            continue;
        }

        for (int i = 1; i < entries.size(); ++i)
            tree.removeChild(entries.getReference(i), nullptr);

        auto& entry = entries.getReference(0);
        const auto* held = entry.getPropertyPointer(valueProperty);
        const float given = held != nullptr
                                ? static_cast<float>(*held)
                                : parameter->convertFrom0to1(parameter->getDefaultValue());

        // The parameter state leaves a parameter alone when handed the very value
        // it holds; anything else it clamps and snaps.
        setNumber(entry, given == current ? current : valueTaken(*parameter, given));
    }
}
} // namespace RestoredParameterEntries
