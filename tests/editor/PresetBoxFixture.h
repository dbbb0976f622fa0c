#pragma once

#include "PresetBox.h"
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A processor, a preset folder holding presets that differ in their threshold,
// and helpers to look at the box.
class PresetBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        documents().deleteRecursively();
        processor = std::make_unique<GuipluginAudioProcessor>();
        dialogLog = scriptDialogs(manager());
    }

    void TearDown() override
    {
        // These tests share the display with the window tests, which a real alert
        // or menu left open here would take the focus from.
        EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), 0)
            << "a window was left open on the display";
        processor.reset();
        documents().deleteRecursively();
    }

    static juce::File documents()
    {
        return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    }

    ProcessorPresetManager& manager() { return processor->getPresetManager(); }
    juce::ValueTree& state() { return processor->getValueTreeState().state; }

    // Writes a preset whose threshold tells it apart.
    juce::File writePreset(const juce::String& relativePath, float threshold)
    {
        GuipluginAudioProcessor other;
        test::set(other, ParameterIds::knob6, threshold);
        flushParametersToTree(other);
        auto file = presetFolder().getChildFile(relativePath);
        file.getParentDirectory().createDirectory();
        other.getPresetManager().savePresetToFile(file);
        return file;
    }

    float threshold() { return test::raw(*processor, ParameterIds::knob6); }

    static float thresholdIn(const juce::File& preset)
    {
        return static_cast<float>(
            parseFile(preset).getChildWithProperty("id", ParameterIds::knob6).getProperty("value"));
    }

    std::vector<juce::String> itemTexts(const PresetBox& box)
    {
        std::vector<juce::String> texts;
        texts.reserve(static_cast<size_t>(box.getNumItems()));
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.push_back(box.getItemText(i));
        return texts;
    }

    // The menu as text: "Name{...}" for a sub-menu (disabled ones marked "-"),
    // sub-menus sorted by name since they come in the directory's order.
    static juce::String describe(const juce::PopupMenu& menu)
    {
        juce::StringArray subMenus, items;
        for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();)
        {
            const auto& item = it.getItem();
            if (item.subMenu != nullptr)
                subMenus.add((item.isEnabled ? "" : "-") + item.text + "{" +
                             describe(*item.subMenu) + "}");
            else
                items.add(item.text);
        }
        subMenus.sort(false);
        subMenus.addArray(items);
        return subMenus.joinIntoString(" ");
    }

    int indexOf(const juce::File& file) { return manager().presetFiles.indexOf(file); }

    bool modifiedFlag()
    {
        return static_cast<bool>(state().getProperty("Preset_Has_Been_Modified"));
    }
    juce::String currentName() { return state().getProperty("Current_Selected_Preset").toString(); }

    std::unique_ptr<GuipluginAudioProcessor> processor;
    std::shared_ptr<ScriptedDialogs::Log> dialogLog;
};
