#pragma once

#include "EditorTestSupport.h"
#include "FilmStripComponent.h"
#include "GuipluginAudioProcessor.h"
#include "GuipluginAudioProcessorEditor.h"
#include "MeterComponent.h"
#include "PresetBox.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace editortest
{
using Editor = quorindale::GuipluginAudioProcessorEditor;

// The folder the test program's settings file lives in (see the test main).
inline juce::File settingsFile()
{
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory)
        .getChildFile("settings/Velmora.settings");
}

// The file read and written with the window's own options, as the window does.
inline juce::String storedSizeRatio()
{
    juce::PropertiesFile file(settingsFile(), Editor::settingsOptions());
    return file.getValue("sizeRatio");
}

inline void storeSizeRatio(const juce::String& text)
{
    settingsFile().getParentDirectory().createDirectory();
    juce::PropertiesFile file(settingsFile(), Editor::settingsOptions());
    file.setValue("sizeRatio", text);
    file.saveIfNeeded();
}

// The editor's children from bottom to top, without the framework's resize corner.
inline std::vector<juce::Component*> controls(juce::Component& editor)
{
    std::vector<juce::Component*> result;
    for (auto* child : editor.getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*>(child) == nullptr &&
            dynamic_cast<juce::BubbleComponent*>(child) == nullptr)
            result.push_back(child);
    return result;
}

template <typename Type> Type& child(juce::Component& editor, const juce::String& name = {})
{
    for (auto* c : controls(editor))
        if (auto* typed = dynamic_cast<Type*>(c); typed != nullptr && c->getName() == name)
            return *typed;
    throw std::runtime_error("no child named " + name.toStdString());
}

inline juce::Slider& knob(juce::Component& editor, const char* name)
{
    return child<juce::Slider>(editor, name);
}

inline PresetBox& presetBox(juce::Component& editor)
{
    return child<PresetBox>(editor);
}

inline juce::ComboBox& oversamplingBox(juce::Component& editor)
{
    for (auto* c : controls(editor))
        if (dynamic_cast<juce::ComboBox*>(c) != nullptr && dynamic_cast<PresetBox*>(c) == nullptr)
            return *dynamic_cast<juce::ComboBox*>(c);
    throw std::runtime_error("no oversampling box");
}

inline juce::RangedAudioParameter& parameter(GuipluginAudioProcessor& p, const char* id)
{
    return test::parameter(p, id);
}

inline float plainValue(GuipluginAudioProcessor& p, const char* id)
{
    return test::raw(p, id);
}

inline void setPlainValue(GuipluginAudioProcessor& p, const char* id, float value)
{
    test::set(p, id, value);
}

// A processor with a fresh settings file, and its window.
class EditorTest : public testing::Test
{
protected:
    EditorTest() { settingsFile().deleteFile(); }

    ~EditorTest() override
    {
        editor.reset();
        settingsFile().deleteFile();
    }

    // The window, with a preset box that reports a failed save or delete as a
    // test failure instead of in an alert window: the tests that run beside the
    // window tests must put no window on the display they share, as an alert
    // would take the focus and close the window tests' menus.
    Editor& open()
    {
        editor = std::make_unique<Editor>(processor);
        presetBox(*editor).setFailureReporter(
            [](const PresetBox::Failure& failure)
            {
                ADD_FAILURE() << "the preset box could not "
                              << (failure.action == PresetBox::Failure::Action::save ? "save "
                                                                                     : "delete ")
                              << failure.file.getFullPathName() << ": " << failure.reason;
            });
        return *editor;
    }

    void close() { editor.reset(); }

    GuipluginAudioProcessor processor;
    std::unique_ptr<Editor> editor;
};

inline juce::MouseEvent mouseEvent(juce::Component& target, juce::Point<float> position,
                                   juce::ModifierKeys mods, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                            &target, &target, now, position, now, clicks, false);
}
} // namespace editortest
