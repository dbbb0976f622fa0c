#include "GuipluginAudioProcessorEditor.h"

#include "BaseLayout.h"
#include "ParameterIds.h"
#include "SettingsFileCheck.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quorindale
{

namespace
{
const char* const sizeRatioKey = "sizeRatio";

// The needle strip holds one frame per step of the meter's travel.
constexpr std::uint64_t needleFrames = 96;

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

// The whole design image stretched over the window.
void drawStretched(juce::Graphics& g, const juce::Image& background, int width, int height)
{
    g.setColour(juce::Colours::black);
    g.drawImage(background, 0, 0, width, height, 0, 0, BaseLayout::designWidth,
                BaseLayout::designHeight, false);
}

void place(juce::Component& child, const BaseLayout::BaseRect& r, float scale)
{
    child.setBounds(r.x, r.y, r.width, r.height);
    child.setTransform(juce::AffineTransform::scale(scale));
}
} // namespace

std::array<GuipluginAudioProcessorEditor::KnobRow, 8> GuipluginAudioProcessorEditor::knobRows()
{
    namespace L = BaseLayout;
    namespace P = ParameterIds;
    // clang-format off
    return {{
        {knob2Slider,  knob2Attachment,  "Knob2",  P::knob2,  smallKnobLookAndFeel,    true,  "",    L::knob2Slider},
        {knob6Slider,  knob6Attachment,  "Knob6",  P::knob6,  compressKnobLookAndFeel, false, "",    L::knob6Slider},
        {knob5Slider,  knob5Attachment,  "Knob5",  P::knob5,  driveKnobLookAndFeel,    true,  " Hz", L::knob5Slider},
        {knob3Slider,  knob3Attachment,  "Knob3",  P::knob3,  smallKnobLookAndFeel,    true,  " Hz", L::knob3Slider},
        {knob4Slider,  knob4Attachment,  "Knob4",  P::knob4,  smallKnobLookAndFeel,    true,  "",    L::knob4Slider},
        {knob7Slider,  knob7Attachment,  "Knob7",  P::knob7,  smallKnobLookAndFeel,    true,  " %",  L::knob7Slider},
        {knob9Slider,  knob9Attachment,  "Knob9",  P::knob9,  smallKnobLookAndFeel,    true,  " dB", L::knob9Slider},
        {knob10Slider, knob10Attachment, "Knob10", P::knob10, smallKnobLookAndFeel,    true,  " dB", L::knob10Slider},
    }};
    // clang-format on
}

std::array<GuipluginAudioProcessorEditor::PushButtonRow, 4>
GuipluginAudioProcessorEditor::pushButtonRows()
{
    namespace L = BaseLayout;
    namespace B = BinaryData;
    // clang-format off
    return {{
        {saveButton,           B::btn_save_png,   B::btn_save_pngSize,   &PresetBox::saveCurrentPreset,    L::saveButton},
        {deleteButton,         B::btn_delete_png, B::btn_delete_pngSize, &PresetBox::deleteSelectedPreset, L::deleteButton},
        {previousPresetButton, B::btn_left_png,   B::btn_left_pngSize,   &PresetBox::selectPreviousPreset, L::previousPresetButton},
        {nextPresetButton,     B::btn_right_png,  B::btn_right_pngSize,  &PresetBox::selectNextPreset,     L::nextPresetButton},
    }};
    // clang-format on
}

std::array<GuipluginAudioProcessorEditor::SwitchRow, 3> GuipluginAudioProcessorEditor::switchRows()
{
    namespace L = BaseLayout;
    namespace B = BinaryData;
    namespace P = ParameterIds;
    // clang-format off
    return {{
        {moogButton,  filterPowerAttachment, B::switch_SC_png,   B::switch_SC_pngSize,   P::filterPower, L::moogButton},
        {driveButton, drivePowerAttachment,  B::switch_auto_png, B::switch_auto_pngSize, P::drivePower,  L::driveButton},
        {compButton,  compPowerAttachment,   B::switch_CL_png,   B::switch_CL_pngSize,   P::compPower,   L::compButton},
    }};
    // clang-format on
}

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

    for (const auto& row : knobRows())
        addKnob(row);

    gainReductionMeter.setImage(
        imageFromMemory(BinaryData::vu_needle_png, BinaryData::vu_needle_pngSize), needleFrames);

    addAndMakeVisible(gainReductionMeter, -1);
    addAndMakeVisible(inputMeter, -1);
    addAndMakeVisible(outputMeter, -1);
    addAndMakeVisible(presetBox, -1);
    presetBox.setLookAndFeel(&presetLookAndFeel);

    for (const auto& row : pushButtonRows())
    {
        row.button.buttonImage = imageFromMemory(row.imageData, row.imageSize);
        row.button.onClick = [this, action = row.action] { (presetBox.*action)(); };
        addAndMakeVisible(row.button, -1);
    }

    for (const auto& row : switchRows())
    {
        row.button.buttonImage = imageFromMemory(row.imageData, row.imageSize);
        addAndMakeVisible(row.button, -1);
    }

    oversamplingBox.addItemList(audioProcessor.oversamplingChoices, 1);
    addAndMakeVisible(oversamplingBox, -1);
    oversamplingBox.setLookAndFeel(&presetLookAndFeel);

    // Every control is configured before any attachment gives it its parameter.
    auto& state = audioProcessor.getValueTreeState();
    for (const auto& row : knobRows())
        row.attachment = std::make_unique<SliderAttachment>(state, row.parameterId, *row.slider);
    for (const auto& row : switchRows())
        row.attachment = std::make_unique<ButtonAttachment>(state, row.parameterId, row.button);
    osAttachment = std::make_unique<ComboBoxAttachment>(state, ParameterIds::os, oversamplingBox);

    const auto options = settingsOptions();
    editorSettings.setStorageParameters(options);
    settingsFileUsable = SettingsFileCheck::mayOpen(options);

    namespace L = BaseLayout;
    getConstrainer()->setFixedAspectRatio(static_cast<double>(L::designWidth) /
                                          static_cast<double>(L::designHeight));
    getConstrainer()->setSizeLimits(L::minimumWidth, L::minimumHeight, L::maximumWidth,
                                    L::maximumHeight);

    double scale = 1.0;
    if (auto* settings = settingsFile())
        scale = scaleFromStoredText(settings->getValue(sizeRatioKey, "1.0"));

    setResizable(true, true);
    setSize(static_cast<int>(scale * static_cast<double>(L::designWidth)),
            static_cast<int>(static_cast<double>(L::designHeight) * scale));
}

GuipluginAudioProcessorEditor::~GuipluginAudioProcessorEditor()
{
    // Every control lets go of its look before the look is destroyed.
    for (const auto& row : knobRows())
        row.slider->setLookAndFeel(nullptr);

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

juce::PropertiesFile::Options GuipluginAudioProcessorEditor::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Velmora";
    options.filenameSuffix = "settings";
    options.folderName = settingsFolderOverride().getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = true;
    return options;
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

    return std::clamp(value, BaseLayout::minimumScale, BaseLayout::maximumScale);
}

juce::PropertiesFile* GuipluginAudioProcessorEditor::settingsFile()
{
    return settingsFileUsable ? editorSettings.getCommonSettings(true) : nullptr;
}

void GuipluginAudioProcessorEditor::addKnob(const KnobRow& row)
{
    row.slider = std::make_unique<juce::Slider>(row.name);
    auto& knob = *row.slider;
    addAndMakeVisible(knob, -1);
    knob.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    knob.setLookAndFeel(&row.look);

    if (row.showsValuePopup)
        knob.setPopupDisplayEnabled(true, false, this, 2000);

    if (*row.suffix != '\0')
        knob.setTextValueSuffix(row.suffix);
}

void GuipluginAudioProcessorEditor::scaleBackground()
{
    const int width = getWidth();
    const int height = getHeight();
    if (width <= 0 || height <= 0)
    {
        scaledBackground = {};
        return;
    }

    // Drawn onto transparent pixels as a paint of the whole window draws it, so
    // that laying these pixels over anything gives what drawing the image there
    // directly would.
    scaledBackground = juce::Image(juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g(scaledBackground);
        drawStretched(g, backgroundImage, width, height);
    }

    // Where the stretched image covers every pixel fully, nothing behind the window
    // shows and its parent need not paint there. A window on the desktop by itself
    // keeps the opacity it was put there with: changing it would have the framework
    // make its native window anew.
    if (isOnDesktop())
        return;
    bool coversEveryPixel = true;
    const juce::Image::BitmapData pixels(scaledBackground, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < height && coversEveryPixel; ++y)
        for (int x = 0; x < width && coversEveryPixel; ++x)
            coversEveryPixel = pixels.getPixelPointer(x, y)[juce::PixelARGB::indexA] == 255;
    setOpaque(coversEveryPixel);
}

void GuipluginAudioProcessorEditor::paint(juce::Graphics& g)
{
    // A context that scales (a denser display, a host that scales the window)
    // stretches the image itself, once, to its own pixels.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f ||
        scaledBackground.getWidth() != getWidth() || scaledBackground.getHeight() != getHeight())
    {
        drawStretched(g, backgroundImage, getWidth(), getHeight());
        return;
    }

    // Filled as a tile of the window's size at its origin rather than drawn: each
    // pixel is the cached one laid over what is there, as a draw would do, but the
    // framework copies the rectangles being repainted as they are instead of first
    // turning them into an edge table.
    g.setTiledImageFill(scaledBackground, 0, 0, 1.0f);
    g.fillAll();
}

void GuipluginAudioProcessorEditor::resized()
{
    scaleBackground();

    const float scale =
        static_cast<float>(getWidth()) / static_cast<float>(BaseLayout::designWidth);

    if (auto* settings = settingsFile())
        settings->setValue(sizeRatioKey, static_cast<double>(scale));

    namespace L = BaseLayout;
    place(presetBox, L::presetBox, scale);
    for (const auto& row : pushButtonRows())
        place(row.button, row.bounds, scale);
    for (const auto& row : switchRows())
        place(row.button, row.bounds, scale);
    place(gainReductionMeter, L::gainReductionMeter, scale);
    place(inputMeter, L::inputMeter, scale);
    place(outputMeter, L::outputMeter, scale);
    place(oversamplingBox, L::oversamplingBox, scale);
    for (const auto& row : knobRows())
        place(*row.slider, row.bounds, scale);
}

} // namespace quorindale
