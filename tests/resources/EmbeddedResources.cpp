/*
 * Holds one table of what each embedded resource should be, plus helpers the resource tests share.
 * The helpers look an entry up by its generated name, decode its bytes into an image, copy a
 * rectangle of pixels for comparison, and locate the file the bytes were built from. The table is
 * built once on first use, and each helper reads from it or from the generated BinaryData arrays
 * it points to.
 */
#include "EmbeddedResources.h"

#include "BinaryData.h"

#include <cstring>

// Rows follow the field order of ExpectedResource, and a film strip's height divides evenly by its
// frames: knob_compress.png is 14732 rows over 127 frames, 116 rows each. The static is built on
// the first call, and the returned reference stays valid afterwards.
const std::vector<ExpectedResource>& expectedResources()
{
    using namespace BinaryData;
    // clang-format off
    static const std::vector<ExpectedResource> resources{
        {"BG_png", "BG.png", BG_png, BG_pngSize, true, 300, 630, true, 1, false},
        {"btn_delete_png", "btn_delete.png", btn_delete_png, btn_delete_pngSize, true, 52, 21, true, 1, true},
        {"btn_left_png", "btn_left.png", btn_left_png, btn_left_pngSize, true, 52, 21, true, 1, true},
        {"btn_right_png", "btn_right.png", btn_right_png, btn_right_pngSize, true, 52, 21, true, 1, true},
        {"btn_save_png", "btn_save.png", btn_save_png, btn_save_pngSize, true, 52, 21, true, 1, true},
        {"clip_led_png", "clip_led.png", clip_led_png, clip_led_pngSize, true, 4, 2, false, 1, false},
        {"knob_02_128frms_68X8704_png", "knob_02_128frms_68X8704.png", knob_02_128frms_68X8704_png,
         knob_02_128frms_68X8704_pngSize, true, 68, 8704, true, 128, false},
        {"knob_compress_png", "knob_compress.png", knob_compress_png, knob_compress_pngSize, true, 110, 14732, true, 127, false},
        {"knob_drive_png", "knob_drive.png", knob_drive_png, knob_drive_pngSize, true, 52, 6731, true, 127, false},
        {"knob_small_png", "knob_small.png", knob_small_png, knob_small_pngSize, true, 21, 2794, true, 127, false},
        {"meter_led_png", "meter_led.png", meter_led_png, meter_led_pngSize, true, 4, 19740, true, 141, false},
        {"switch_auto_png", "switch_auto.png", switch_auto_png, switch_auto_pngSize, true, 110, 31, true, 1, true},
        {"switch_CL_png", "switch_CL.png", switch_CL_png, switch_CL_pngSize, true, 216, 46, true, 1, true},
        {"BG2_png", "BG2.png", BG2_png, BG2_pngSize, true, 300, 630, false, 1, false},
        {"switch_SC_png", "switch_SC.png", switch_SC_png, switch_SC_pngSize, true, 82, 64, true, 1, true},
        {"vu_needle_png", "vu_needle.png", vu_needle_png, vu_needle_pngSize, true, 201, 7584, true, 96, false},
        {"BG3_png", "BG3.png", BG3_png, BG3_pngSize, true, 300, 630, false, 1, false},
        {"script_manual_video_pdf", "script manual video.pdf", script_manual_video_pdf,
         script_manual_video_pdfSize, false, 0, 0, false, 0, false},
    };
    // clang-format on
    return resources;
}

const ExpectedResource& expectedResource(const char* name)
{
    for (const auto& resource : expectedResources())
        if (std::strcmp(resource.name, name) == 0)
            return resource;

    // An unknown name trips the debug assertion, then falls back to the first row so the caller
    // still gets a reference.
    jassertfalse;
    return expectedResources().front();
}

juce::Image decode(const ExpectedResource& resource)
{
    return juce::ImageFileFormat::loadFrom(resource.data, (size_t)resource.size);
}

std::vector<juce::uint32> pixelsOf(const juce::Image& image, juce::Rectangle<int> area)
{
    std::vector<juce::uint32> pixels;
    // Width and height are widened before multiplying, so the product cannot overflow int; the
    // area must lie inside the image.
    pixels.reserve(static_cast<size_t>(area.getWidth()) * static_cast<size_t>(area.getHeight()));
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);

    // Pixels go in row by row, left to right, packed as ARGB. Two copies of equally sized areas
    // compare equal only when every pixel matches.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            pixels.push_back(data.getPixelColour(x, y).getARGB());

    return pixels;
}

juce::File committedResourceFile(const char* fileName)
{
    return juce::File(VELMORA_RESOURCE_FOLDER).getChildFile(fileName);
}
