/*
 * Loads two fixed font files into typefaces and hands out fonts of a given height from them. Call
 * load first and check its result: regular and bold only wrap the typefaces that load stored.
 */
#include "ArtworkFonts.h"

namespace
{
// Debian's fonts-dejavu-core package installs these.
const char* const fontFolder = "/usr/share/fonts/truetype/dejavu";

juce::Typeface::Ptr loadTypeface(const juce::String& fileName, juce::String& errorMessage)
{
    const auto file = juce::File(fontFolder).getChildFile(fileName);
    juce::MemoryBlock data;

    // A zero-length file also counts as unreadable, so an empty font never reaches the typeface
    // factory.
    if (!file.loadFileAsData(data) || data.isEmpty())
    {
        errorMessage = "cannot read the font " + file.getFullPathName() +
                       " (install the package fonts-dejavu-core)";
        return nullptr;
    }

    return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
}
} // namespace

bool ArtworkFonts::load(juce::String& errorMessage)
{
    // Both files are tried even when the first fails. If both fail, errorMessage names the bold
    // file, because the second call overwrites the message.
    regularTypeface = loadTypeface("DejaVuSans.ttf", errorMessage);
    boldTypeface = loadTypeface("DejaVuSans-Bold.ttf", errorMessage);
    return regularTypeface != nullptr && boldTypeface != nullptr;
}

juce::Font ArtworkFonts::regular(float height) const
{
    return juce::Font(regularTypeface).withHeight(height);
}

juce::Font ArtworkFonts::bold(float height) const
{
    return juce::Font(boldTypeface).withHeight(height);
}
