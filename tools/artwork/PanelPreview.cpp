// Writes a picture of the whole window at its default settings, composed from the
// embedded images exactly as the editor places and chooses them:
//     velmora_panel_preview <output.png>
// Knobs stand at their parameters' defaults, the switches are off, the meters show
// silence and the needle rests where it stands while audio passes without any gain
// reduction.

#include "ArtworkGeometry.h"
#include "BaseLayout.h"
#include "BinaryData.h"
#include "GainReductionMeterCurve.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
using BaseLayout::BaseRect;

juce::Image load(const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom(data, (size_t)size);
}

void drawKnob(juce::Graphics& g, const juce::Image& strip,
              const ArtworkGeometry::KnobStripGeometry& knob, const BaseRect& box, double value,
              double minimum, double maximum)
{
    const auto frame = ArtworkGeometry::knobFrameForValue(knob, value, minimum, maximum);
    g.drawImage(strip, box.x, box.y, knob.frameWidth, knob.frameHeight, 0, frame * knob.frameHeight,
                knob.frameWidth, knob.frameHeight);
}

// Switches and push buttons at rest show the left half of their image, at its own size.
void drawLeftHalf(juce::Graphics& g, const juce::Image& image, const BaseRect& box)
{
    const auto half = image.getWidth() / 2;
    g.drawImage(image, box.x, box.y, half, image.getHeight(), 0, 0, half, image.getHeight());
}

// The two combo boxes draw only their text and arrow over the panel.
void drawComboBox(juce::Graphics& g, const BaseRect& box, const juce::String& text)
{
    juce::LookAndFeel_V4 lookAndFeel;
    lookAndFeel.setColour(juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    lookAndFeel.setColour(juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);

    juce::ComboBox combo;
    combo.setLookAndFeel(&lookAndFeel);
    combo.addItem(text, 1);
    combo.setSelectedId(1, juce::dontSendNotification);
    combo.setBounds(box.x, box.y, box.width, box.height);

    juce::Graphics::ScopedSaveState state(g);
    g.setOrigin(box.x, box.y);
    combo.paintEntireComponent(g, false);
    combo.setLookAndFeel(nullptr);
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: velmora_panel_preview <output.png>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    auto picture =
        load(BinaryData::BG3_png, BinaryData::BG3_pngSize).convertedToFormat(juce::Image::ARGB);

    {
        juce::Graphics g(picture);
        namespace geometry = ArtworkGeometry;
        namespace layout = BaseLayout;

        const auto small = load(BinaryData::knob_small_png, BinaryData::knob_small_pngSize);
        const auto drive = load(BinaryData::knob_drive_png, BinaryData::knob_drive_pngSize);
        const auto compress =
            load(BinaryData::knob_compress_png, BinaryData::knob_compress_pngSize);

        // Parameter defaults and ranges.
        drawKnob(g, small, geometry::smallKnob, layout::knob2Slider, 1.5, 0.0, 4.0);
        drawKnob(g, compress, geometry::compressKnob, layout::knob6Slider, 0.0, 0.0, 30.0);
        drawKnob(g, drive, geometry::driveKnob, layout::knob5Slider, 20.0, 20.0, 100.0);
        drawKnob(g, small, geometry::smallKnob, layout::knob3Slider, 60.0, 20.0, 200.0);
        drawKnob(g, small, geometry::smallKnob, layout::knob4Slider, 0.0, 0.0, 1.0);
        drawKnob(g, small, geometry::smallKnob, layout::knob7Slider, 0.0, 0.0, 100.0);
        drawKnob(g, small, geometry::smallKnob, layout::knob9Slider, 0.0, -48.0, 24.0);
        drawKnob(g, small, geometry::smallKnob, layout::knob10Slider, 0.0, -48.0, 24.0);

        const auto needle = load(BinaryData::vu_needle_png, BinaryData::vu_needle_pngSize);
        const auto needleFrame = geometry::vu::frameForLevel(gainReductionMeterCurve(1.0));
        const auto& vuBox = layout::gainReductionMeter;
        g.drawImage(needle, vuBox.x, vuBox.y, vuBox.width, vuBox.height, 0,
                    needleFrame * geometry::vu::frameHeight, geometry::vu::frameWidth,
                    geometry::vu::frameHeight);

        // Silence lights no row of the bars (frame 0) and leaves the clip lights dark,
        // so the meters show the panel's unlit wells.

        drawLeftHalf(g, load(BinaryData::btn_save_png, BinaryData::btn_save_pngSize),
                     layout::saveButton);
        drawLeftHalf(g, load(BinaryData::btn_delete_png, BinaryData::btn_delete_pngSize),
                     layout::deleteButton);
        drawLeftHalf(g, load(BinaryData::btn_left_png, BinaryData::btn_left_pngSize),
                     layout::previousPresetButton);
        drawLeftHalf(g, load(BinaryData::btn_right_png, BinaryData::btn_right_pngSize),
                     layout::nextPresetButton);
        drawLeftHalf(g, load(BinaryData::switch_SC_png, BinaryData::switch_SC_pngSize),
                     layout::moogButton);
        drawLeftHalf(g, load(BinaryData::switch_auto_png, BinaryData::switch_auto_pngSize),
                     layout::driveButton);
        drawLeftHalf(g, load(BinaryData::switch_CL_png, BinaryData::switch_CL_pngSize),
                     layout::compButton);

        drawComboBox(g, layout::presetBox, "Default");
        drawComboBox(g, layout::oversamplingBox, "1x");
    }

    output.getParentDirectory().createDirectory();
    output.deleteFile();
    juce::FileOutputStream out(output);
    if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream(picture, out))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << output.getFullPathName() << "\n";
    return 0;
}
