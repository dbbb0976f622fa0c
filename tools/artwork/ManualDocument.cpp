/*
 * Writes a one-page PDF quick reference by hand, without a PDF library. pageContent turns the
 * manual lines into a text stream. makeManualDocument then wraps that stream in seven numbered
 * objects, records each object's byte offset while writing, and ends with the cross-reference
 * table and the trailer built from those offsets.
 */
#include "ManualDocument.h"

#include <vector>

namespace
{
// A heading line is set in the bold font at 12 points and advances 17 points; other lines use the
// regular font at 10 points and advance 14.
struct Line
{
    const char* text;
    bool heading;
};

// What the window offers, top to bottom.
const Line manualLines[] = {
    {"Velmora - stereo compressor and limiter", true},
    {"", false},
    {"Preset bar", true},
    {"Save stores the current settings as a preset file; delete removes the selected preset.",
     false},
    {"The arrows step to the previous or next preset; the box lists every preset by folder.",
     false},
    {"A * after the name shows that the settings have changed since the preset was loaded.", false},
    {"", false},
    {"Oversampling", true},
    {"Runs the compressor at 1x, 2x, 4x or 8x the session rate; higher factors add latency.",
     false},
    {"", false},
    {"Gain reduction meter", true},
    {"The needle shows how far the compressor turns the signal down, from 0 to 20 dB.", false},
    {"", false},
    {"IN and OUT meters", true},
    {"Peak (dim) and RMS (bright) level per channel; the red light on top marks clipping.", false},
    {"", false},
    {"Dynamics", true},
    {"MODE switches between COMP, a gentle compression ratio, and LIMIT, limiting.", false},
    {"THRESHOLD sets how far below full scale the compressor starts to work, 0 to 30 dB.", false},
    {"LOW CUT removes rumble below 20 to 100 Hz before the compressor.", false},
    {"MIX blends the unprocessed signal back in, from fully wet to fully dry.", false},
    {"INPUT and OUTPUT trim the level before and after the compressor, -48 to +24 dB.", false},
    {"AUTO GAIN adds make-up gain that follows the THRESHOLD and INPUT settings.", false},
    {"", false},
    {"Sidechain", true},
    {"SC makes the compressor detect from the left input (after LOW CUT) instead of both", false},
    {"channels. SC GAIN scales that feed.", false},
    {"SC FREQ and SC Q are kept with the settings and presets and can be automated, but in", false},
    {"this version they do not change the sound.", false},
    {"", false},
    {"Window", true},
    {"Drag the corner to scale the window from half to one and a half times its size;", false},
    {"the size is remembered. Double-click a knob to return it to its default.", false},
};

juce::String escapePdfText(const juce::String& text)
{
    // Backslashes are escaped first. If they were escaped after the parentheses, the backslashes
    // added before each parenthesis would be doubled as well.
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)");
}

juce::String pageContent()
{
    juce::String content;
    content << "BT\n";
    float y = 800.0f;

    for (const auto& line : manualLines)
    {
        // Empty lines print nothing but still advance y, which leaves a blank gap between
        // sections.
        if (juce::String(line.text).isNotEmpty())
        {
            content << (line.heading ? "/F2 12 Tf\n" : "/F1 10 Tf\n");
            // The text matrix places each line absolutely, at x 56 points and the current y, so
            // the lines do not depend on one another's widths.
            content << "1 0 0 1 56 " << juce::String(y, 1) << " Tm\n";
            content << "(" << escapePdfText(line.text) << ") Tj\n";
        }

        // Starting at y 800 on the 842-point page, the first heading is placed at 800 and the next
        // line at 783.
        y -= line.heading ? 17.0f : 14.0f;
    }

    content << "ET\n";
    return content;
}
} // namespace

juce::MemoryBlock makeManualDocument()
{
    const auto content = pageContent();

    // The array order fixes the object numbers 1 to 7. The Page refers to 2, 4, 5 and 6, and the
    // trailer refers to 1 and 7, so reordering this array would break those references.
    const juce::String objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        juce::String("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] ") +
            "/Resources << /Font << /F1 4 0 R /F2 5 0 R >> >> /Contents 6 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
        "<< /Length " + juce::String(content.getNumBytesAsUTF8()) + " >>\nstream\n" + content +
            "endstream",
        "<< /Title (Velmora - quick reference) /Producer (Velmora artwork generator) >>",
    };

    juce::MemoryOutputStream out;
    out << "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";

    std::vector<juce::int64> offsets;
    int number = 1;
    for (const auto& body : objects)
    {
        // Each offset is taken just before its object header is written, which gives the byte
        // position the cross-reference table records for that object.
        offsets.push_back(out.getPosition());
        out << juce::String(number++) << " 0 obj\n" << body << "\nendobj\n";
    }

    const auto xref = out.getPosition();
    // The table has one more entry than there are objects, because entry 0 is the free-list head
    // written on the next line.
    const auto count = (int)offsets.size() + 1;
    out << "xref\n0 " << juce::String(count) << "\n0000000000 65535 f \n";
    for (const auto offset : offsets)
        out << juce::String(offset).paddedLeft('0', 10) << " 00000 n \n";

    // startxref gives the byte position where the xref keyword begins, so a reader can find the
    // table from the end of the file.
    out << "trailer\n<< /Size " << juce::String(count) << " /Root 1 0 R /Info 7 0 R >>\n"
        << "startxref\n"
        << juce::String(xref) << "\n%%EOF\n";

    return out.getMemoryBlock();
}
