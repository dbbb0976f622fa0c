// Draws every image of the window and the manual into a folder:
//     velmora_artwork <output folder>
// The output depends only on this program, the framework and the font files, so running it again
// reproduces the committed resources byte for byte.

#include "ArtworkFonts.h"
#include "ArtworkGeometry.h"
#include "ButtonArtwork.h"
#include "KnobArtwork.h"
#include "ManualDocument.h"
#include "MeterArtwork.h"
#include "PanelArtwork.h"

#include <iostream>

namespace
{
bool writePng(const juce::Image& image, const juce::File& file)
{
    // The output stream writes after any bytes already in an existing file, so the old file is
    // deleted first. Without this, a rerun would leave stale bytes ahead of the new image.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    // The write succeeds only if the file opened, the image encoded and the stream's final status
    // is still fine.
    return out.openedOk() && png.writeImageToStream(image, out) && out.getStatus().wasOk();
}

bool writeData(const juce::MemoryBlock& data, const juce::File& file)
{
    return file.replaceWithData(data.getData(), data.getSize());
}
} // namespace

int main(int argc, char* argv[])
{
    // Exactly one argument is accepted. A wrong count exits with 2; every later failure exits with
    // 1.
    if (argc != 2)
    {
        std::cerr << "usage: velmora_artwork <output folder>\n";
        return 2;
    }

    // A relative argument is resolved against the working directory. A folder that already exists
    // is accepted, and the files written into it replace any of the same name.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    if (!folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    ArtworkFonts fonts;
    juce::String error;
    // The fonts must load before the image list is built, because the panel and the switches
    // letter themselves with them.
    if (!fonts.load(error))
    {
        std::cerr << error << "\n";
        return 1;
    }

    // Every image is rendered here, before anything is written. A failed write stops the run at
    // that file, so the files written before it stay on disk.
    const std::pair<const char*, juce::Image> images[] = {
        {"BG.png", makePanel(PanelVariant::letteredRounded, fonts)},
        {"btn_delete.png", makePushButton(PushButtonIcon::remove)},
        {"btn_left.png", makePushButton(PushButtonIcon::previous)},
        {"btn_right.png", makePushButton(PushButtonIcon::next)},
        {"btn_save.png", makePushButton(PushButtonIcon::save)},
        {"clip_led.png", makeClipLight()},
        {"knob_02_128frms_68X8704.png", makeKnobStrip(ArtworkGeometry::spareKnob)},
        {"knob_compress.png", makeKnobStrip(ArtworkGeometry::compressKnob)},
        {"knob_drive.png", makeKnobStrip(ArtworkGeometry::driveKnob)},
        {"knob_small.png", makeKnobStrip(ArtworkGeometry::smallKnob)},
        {"meter_led.png", makeMeterStrip()},
        {"switch_auto.png", makeAutoGainSwitch(fonts)},
        {"switch_CL.png", makeModeSwitch(fonts)},
        {"BG2.png", makePanel(PanelVariant::plain, fonts)},
        {"switch_SC.png", makeSidechainSwitch(fonts)},
        {"vu_needle.png", makeNeedleStrip()},
        {"BG3.png", makePanel(PanelVariant::lettered, fonts)},
    };

    for (const auto& [name, image] : images)
    {
        if (!writePng(image, folder.getChildFile(name)))
        {
            std::cerr << "cannot write " << name << "\n";
            return 1;
        }
    }

    if (!writeData(makeManualDocument(), folder.getChildFile("script manual video.pdf")))
    {
        std::cerr << "cannot write the manual\n";
        return 1;
    }

    // The count adds one for the manual to the number of images.
    std::cout << "wrote " << (int)std::size(images) + 1 << " files to " << folder.getFullPathName()
              << "\n";
    return 0;
}
