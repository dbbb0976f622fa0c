#pragma once

#include "BaseLayout.h"
#include "CustomLookAndFeel.h"
#include "CustomLookAndFeel2.h"
#include "CustomLookAndFeel3.h"
#include "CustomLookAndFeelTT.h"
#include "FilmStripComponent.h"
#include "GuipluginAudioProcessor.h"
#include "Marrowtogglebutton.h"
#include "MarrowvaneSimpleButton.h"
#include "MeterComponent.h"
#include "PresetBox.h"
#include "PresetLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace quorindale
{

// The plug-in's window: one fixed design (BaseLayout) scaled uniformly with the window,
// which keeps its aspect ratio and remembers its scale between openings.
class GuipluginAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit GuipluginAudioProcessorEditor(GuipluginAudioProcessor& processor);
    ~GuipluginAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The settings file lives where the framework puts it for the window's
    // options (machine-wide, or the user's own when that cannot be written). A
    // non-empty folder puts it there instead; tests use this so that they never
    // write the machine's file. It applies to windows opened afterwards.
    static void setSettingsFolder(const juce::File& folder);

    // The scale a stored "sizeRatio" opens the window at: text that is not a
    // number gives 1.0, and numbers are held to the window's size limits.
    static double scaleFromStoredText(const juce::String& storedText);

    // The options the window's settings file is kept with: one file for all users
    // of the machine, in the settings folder when one was set.
    static juce::PropertiesFile::Options settingsOptions();

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    // Everything the window does with one knob, one push button or one switch, so
    // that construction, layout and destruction walk the same rows.
    struct KnobRow
    {
        std::unique_ptr<juce::Slider>& slider;
        std::unique_ptr<SliderAttachment>& attachment;
        const char* name;
        const char* parameterId;
        juce::LookAndFeel& look;
        bool showsValuePopup;
        const char* suffix;
        const BaseLayout::BaseRect& bounds;
    };

    struct PushButtonRow
    {
        MarrowvaneSimpleButton& button;
        const char* imageData;
        int imageSize;
        void (PresetBox::*action)();
        const BaseLayout::BaseRect& bounds;
    };

    struct SwitchRow
    {
        Marrowtogglebutton& button;
        std::unique_ptr<ButtonAttachment>& attachment;
        const char* imageData;
        int imageSize;
        const char* parameterId;
        const BaseLayout::BaseRect& bounds;
    };

    // In the order the knobs are stacked, bottom first.
    std::array<KnobRow, 8> knobRows();
    std::array<PushButtonRow, 4> pushButtonRows();
    std::array<SwitchRow, 3> switchRows();

    void addKnob(const KnobRow& row);
    juce::PropertiesFile* settingsFile();
    void scaleBackground();

    juce::Image backgroundImage;
    GuipluginAudioProcessor& audioProcessor;
    PresetBox presetBox;

    CustomLookAndFeel smallKnobLookAndFeel;
    CustomLookAndFeel2 driveKnobLookAndFeel;
    CustomLookAndFeel3 compressKnobLookAndFeel;
    PresetLookAndFeel presetLookAndFeel;

    MarrowvaneSimpleButton saveButton{"Save Button"};
    MarrowvaneSimpleButton deleteButton{"Delete Button"};
    MarrowvaneSimpleButton previousPresetButton{"Previous Preset Button"};
    MarrowvaneSimpleButton nextPresetButton{"Next Preset Button"};

    Marrowtogglebutton moogButton{"Moog Button"};
    Marrowtogglebutton driveButton{"Drive Button"};
    Marrowtogglebutton compButton{"Comp Button"};

    juce::ComboBox oversamplingBox;

    juce::TooltipWindow tooltipWindow;
    CustomLookAndFeelTT tooltipLookAndFeel;

    std::unique_ptr<juce::Slider> knob2Slider, knob3Slider, knob4Slider, knob5Slider, knob6Slider,
        knob7Slider, knob9Slider, knob10Slider;

    std::unique_ptr<SliderAttachment> knob2Attachment, knob3Attachment, knob4Attachment,
        knob5Attachment, knob6Attachment, knob7Attachment, knob9Attachment, knob10Attachment;

    std::unique_ptr<ButtonAttachment> filterPowerAttachment, drivePowerAttachment,
        compPowerAttachment;

    std::unique_ptr<ComboBoxAttachment> osAttachment;

    FilmStripComponent gainReductionMeter;
    MeterComponent inputMeter;
    MeterComponent outputMeter;

    juce::ApplicationProperties editorSettings;
    // Set once the files have been looked at; until then, and when they are not
    // fit to read, the window neither reads nor writes its settings.
    bool settingsFileUsable = false;

    // The background as it is drawn at the window's current size, drawn again only
    // when the size changes; every paint copies from it.
    juce::Image scaledBackground;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GuipluginAudioProcessorEditor)
};

} // namespace quorindale
