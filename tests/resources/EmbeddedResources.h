#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// What every embedded resource must be, in the order of the generated name lists.
struct ExpectedResource
{
    const char* name;
    const char* fileName;
    const char* data;
    int size;

    // Images only: size in pixels, whether the PNG carries alpha (colour type 6)
    // or not (colour type 2), and how the image is divided.
    bool isImage;
    int width, height;
    bool hasAlpha;
    int frames;  // stacked film-strip frames; 1 for a single picture
    bool halves; // two states side by side
};

const std::vector<ExpectedResource>& expectedResources();
const ExpectedResource& expectedResource(const char* name);

juce::Image decode(const ExpectedResource& resource);

// A rectangle of an image as a comparable copy of its pixels.
std::vector<juce::uint32> pixelsOf(const juce::Image& image, juce::Rectangle<int> area);

juce::File committedResourceFile(const char* fileName);
