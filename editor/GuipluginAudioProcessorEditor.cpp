#include "GuipluginAudioProcessorEditor.h"

#include "BaseLayout.h"
#include "ParameterIds.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>

namespace quorindale
{

namespace
{
constexpr double minimumScale = 0.5;
constexpr double maximumScale = 1.5;
const char* const sizeRatioKey = "sizeRatio";

juce::File& settingsFolderOverride()
{
    // A process that must leave the machine's and the user's settings alone (the
    // build's LV2 description step) names a folder of its own in the environment.
    static juce::File folder = []
    {
        const auto named = juce::SystemStats::getEnvironmentVariable("VELMORA_SETTINGS_FOLDER", {});
        return juce::File::isAbsolutePath(named) ? juce::File(named) : juce::File();
    }();
    return folder;
}

juce::Image imageFromMemory(const void* data, int size)
{
    return juce::ImageCache::getFromMemory(data, size);
}

void place(juce::Component& child, const BaseLayout::BaseRect& r, float scale)
{
    child.setBounds(r.x, r.y, r.width, r.height);
    child.setTransform(juce::AffineTransform::scale(scale));
}
} // namespace

GuipluginAudioProcessorEditor::GuipluginAudioProcessorEditor(GuipluginAudioProcessor& p)
    : juce::AudioProcessorEditor(p),
      backgroundImage(imageFromMemory(BinaryData::BG3_png, BinaryData::BG3_pngSize)),
      audioProcessor(p), presetBox(p.getPresetManager()), oversamplingBox(juce::String()),
      tooltipWindow(nullptr), gainReductionMeter(&p.gainReductionLevel, 1.0f),
      inputMeter(&p.inputLevelsLeft.peak, &p.inputLevelsRight.peak),
      outputMeter(&p.outputLevelsLeft.peak, &p.outputLevelsRight.peak)
{
    tooltipWindow.setMillisecondsBeforeTipAppears(100);
    tooltipWindow.setLookAndFeel(&tooltipLookAndFeel);

    addKnob(knob2Slider, "Knob2", smallKnobLookAndFeel, true, {});
    addKnob(knob6Slider, "Knob6", compressKnobLookAndFeel, false, {});
    addKnob(knob5Slider, "Knob5", driveKnobLookAndFeel, true, " Hz");
    addKnob(knob3Slider, "Knob3", smallKnobLookAndFeel, true, " Hz");
    addKnob(knob4Slider, "Knob4", smallKnobLookAndFeel, true, {});
    addKnob(knob7Slider, "Knob7", smallKnobLookAndFeel, true, " %");
    addKnob(knob9Slider, "Knob9", smallKnobLookAndFeel, true, " dB");
    addKnob(knob10Slider, "Knob10", smallKnobLookAndFeel, true, " dB");

    gainReductionMeter.setImage(
        imageFromMemory(BinaryData::vu_needle_png, BinaryData::vu_needle_pngSize), 96);

    addAndMakeVisible(gainReductionMeter, -1);
    addAndMakeVisible(inputMeter, -1);
    addAndMakeVisible(outputMeter, -1);
    addAndMakeVisible(presetBox, -1);
    presetBox.setLookAndFeel(&presetLookAndFeel);

    saveButton.buttonImage =
        imageFromMemory(BinaryData::btn_save_png, BinaryData::btn_save_pngSize);
    saveButton.onClick = [this] { presetBox.saveCurrentPreset(); };
    addAndMakeVisible(saveButton, -1);

    deleteButton.buttonImage =
        imageFromMemory(BinaryData::btn_delete_png, BinaryData::btn_delete_pngSize);
    deleteButton.onClick = [this] { presetBox.deleteSelectedPreset(); };
    addAndMakeVisible(deleteButton, -1);

    previousPresetButton.buttonImage =
        imageFromMemory(BinaryData::btn_left_png, BinaryData::btn_left_pngSize);
    previousPresetButton.onClick = [this] { presetBox.selectPreviousPreset(); };
    addAndMakeVisible(previousPresetButton, -1);

    nextPresetButton.buttonImage =
        imageFromMemory(BinaryData::btn_right_png, BinaryData::btn_right_pngSize);
    nextPresetButton.onClick = [this] { presetBox.selectNextPreset(); };
    addAndMakeVisible(nextPresetButton, -1);

    moogButton.buttonImage =
        imageFromMemory(BinaryData::switch_SC_png, BinaryData::switch_SC_pngSize);
    addAndMakeVisible(moogButton, -1);

    driveButton.buttonImage =
        imageFromMemory(BinaryData::switch_auto_png, BinaryData::switch_auto_pngSize);
    addAndMakeVisible(driveButton, -1);

    compButton.buttonImage =
        imageFromMemory(BinaryData::switch_CL_png, BinaryData::switch_CL_pngSize);
    addAndMakeVisible(compButton, -1);

    oversamplingBox.addItemList(audioProcessor.oversamplingChoices, 1);
    addAndMakeVisible(oversamplingBox, -1);
    oversamplingBox.setLookAndFeel(&presetLookAndFeel);

    auto& state = audioProcessor.getValueTreeState();
    knob2Attachment = std::make_unique<SliderAttachment>(state, ParameterIds::knob2, *knob2Slider);
    knob3Attachment = std::make_unique<SliderAttachment>(state, ParameterIds::knob3, *knob3Slider);
    knob4Attachment = std::make_unique<SliderAttachment>(state, ParameterIds::knob4, *knob4Slider);
    knob5Attachment = std::make_unique<SliderAttachment>(state, ParameterIds::knob5, *knob5Slider);
    knob6Attachment = std::make_unique<SliderAttachment>(state, ParameterIds::knob6, *knob6Slider);
    knob7Attachment = std::make_unique<SliderAttachment>(state, ParameterIds::knob7, *knob7Slider);
    knob9Attachment = std::make_unique<SliderAttachment>(state, ParameterIds::knob9, *knob9Slider);
    knob10Attachment =
        std::make_unique<SliderAttachment>(state, ParameterIds::knob10, *knob10Slider);
    filterPowerAttachment =
        std::make_unique<ButtonAttachment>(state, ParameterIds::filterPower, moogButton);
    drivePowerAttachment =
        std::make_unique<ButtonAttachment>(state, ParameterIds::drivePower, driveButton);
    compPowerAttachment =
        std::make_unique<ButtonAttachment>(state, ParameterIds::compPower, compButton);
    osAttachment = std::make_unique<ComboBoxAttachment>(state, ParameterIds::os, oversamplingBox);

    juce::PropertiesFile::Options options;
    options.applicationName = "Velmora";
    options.filenameSuffix = "settings";
    options.folderName = settingsFolderOverride().getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = true;
    editorSettings.setStorageParameters(options);

    getConstrainer()->setFixedAspectRatio(300.0 / 630.0);
    getConstrainer()->setSizeLimits(150, 315, 450, 945);

    double scale = 1.0;
    if (auto* settings = settingsFile())
        scale = scaleFromStoredText(settings->getValue(sizeRatioKey, "1.0"));

    setResizable(true, true);
    setSize(static_cast<int>(scale * 300.0), static_cast<int>(630.0 * scale));
}

GuipluginAudioProcessorEditor::~GuipluginAudioProcessorEditor()
{
    for (auto* knob : {knob2Slider.get(), knob3Slider.get(), knob4Slider.get(), knob5Slider.get(),
                       knob6Slider.get(), knob7Slider.get(), knob9Slider.get(), knob10Slider.get()})
        knob->setLookAndFeel(nullptr);

    presetBox.setLookAndFeel(nullptr);
    oversamplingBox.setLookAndFeel(nullptr);

    // The tooltip window is declared before its look and would otherwise outlive
    // it still attached.
    tooltipWindow.setLookAndFeel(nullptr);
}

void GuipluginAudioProcessorEditor::setSettingsFolder(const juce::File& folder)
{
    settingsFolderOverride() = folder;
}

double GuipluginAudioProcessorEditor::scaleFromStoredText(const juce::String& storedText)
{
    // The framework would read anything that is not a number as 0, which would
    // open a window of no size; only a number written in full counts.
    const auto trimmed = storedText.trim();
    auto text = trimmed.getCharPointer();
    if (text.isEmpty())
        return 1.0;

    const auto start = text;
    const double value = juce::CharacterFunctions::readDoubleValue(text);
    text.incrementToEndOfWhitespace();

    if (text == start || !text.isEmpty() || std::isnan(value))
        return 1.0;

    return std::clamp(value, minimumScale, maximumScale);
}

juce::PropertiesFile* GuipluginAudioProcessorEditor::settingsFile()
{
    return editorSettings.getCommonSettings(true);
}

void GuipluginAudioProcessorEditor::addKnob(std::unique_ptr<juce::Slider>& knob, const char* name,
                                            juce::LookAndFeel& knobLook, bool showsValuePopup,
                                            const juce::String& suffix)
{
    knob = std::make_unique<juce::Slider>(name);
    addAndMakeVisible(*knob, -1);
    knob->setSliderStyle(juce::Slider::RotaryVerticalDrag);
    knob->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    knob->setLookAndFeel(&knobLook);

    if (showsValuePopup)
        knob->setPopupDisplayEnabled(true, false, this, 2000);

    if (suffix.isNotEmpty())
        knob->setTextValueSuffix(suffix);
}

void GuipluginAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::black);
    g.drawImage(backgroundImage, 0, 0, getWidth(), getHeight(), 0, 0, 300, 630, false);
}

void GuipluginAudioProcessorEditor::resized()
{
    const float scale = static_cast<float>(getWidth()) / 300.0f;

    if (auto* settings = settingsFile())
        settings->setValue(sizeRatioKey, static_cast<double>(scale));

    namespace L = BaseLayout;
    place(presetBox, L::presetBox, scale);
    place(saveButton, L::saveButton, scale);
    place(deleteButton, L::deleteButton, scale);
    place(previousPresetButton, L::previousPresetButton, scale);
    place(nextPresetButton, L::nextPresetButton, scale);
    place(moogButton, L::moogButton, scale);
    place(driveButton, L::driveButton, scale);
    place(compButton, L::compButton, scale);
    place(gainReductionMeter, L::gainReductionMeter, scale);
    place(inputMeter, L::inputMeter, scale);
    place(outputMeter, L::outputMeter, scale);
    place(oversamplingBox, L::oversamplingBox, scale);
    place(*knob2Slider, L::knob2Slider, scale);
    place(*knob6Slider, L::knob6Slider, scale);
    place(*knob5Slider, L::knob5Slider, scale);
    place(*knob3Slider, L::knob3Slider, scale);
    place(*knob4Slider, L::knob4Slider, scale);
    place(*knob7Slider, L::knob7Slider, scale);
    place(*knob9Slider, L::knob9Slider, scale);
    place(*knob10Slider, L::knob10Slider, scale);
}

} // namespace quorindale
