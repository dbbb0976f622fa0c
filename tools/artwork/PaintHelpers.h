#pragma once

#include "ArtworkFonts.h"

#include <cstdint>
#include <functional>

// Small drawing tools shared by the artwork: shading computed per pixel (for metal
// and brushed surfaces that gradients cannot express), polar placement and lettering.
namespace PaintHelpers
{

// A colour with straight (not premultiplied) components in [0, 1].
struct Shade
{
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
};

// Returns the surface's shade at a point given relative to the origin passed to
// paintShaded; a shade with alpha 0 leaves the pixel alone.
using Shader = std::function<Shade(float dx, float dy)>;

// Composites the shader over every pixel of area, averaging 4 x 4 samples per pixel
// so that edges and fine patterns come out smooth.
void paintShaded(juce::Image& image, juce::Rectangle<int> area, juce::Point<float> origin,
                 const Shader& shader);

// A repeatable pseudo-random value in [0, 1) for a pixel and a seed.
float noise(int x, int y, std::uint32_t seed) noexcept;

// A point at a radius and an angle measured clockwise from twelve o'clock.
juce::Point<float> polar(juce::Point<float> centre, float radius, float angle) noexcept;

// An open arc between two angles measured clockwise from twelve o'clock.
juce::Path arc(juce::Point<float> centre, float radius, float fromAngle, float toAngle);

float smoothStep(float edge0, float edge1, float x) noexcept;

// Lettering with a soft shadow below it, the way printed legends sit on the panel.
void drawLegend(juce::Graphics& g, const juce::String& text, const juce::Font& font,
                juce::Rectangle<float> area, juce::Justification justification, juce::Colour colour,
                float shadowAlpha = 0.7f);

// Text centred on a point.
void drawLegendAt(juce::Graphics& g, const juce::String& text, const juce::Font& font,
                  juce::Point<float> centre, juce::Colour colour, float shadowAlpha = 0.7f);

} // namespace PaintHelpers
