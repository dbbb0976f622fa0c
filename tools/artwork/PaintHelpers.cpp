/*
 * Implements the shared drawing tools. paintShaded is a supersampled per-pixel compositor that
 * blends a Shader's output over an image with the over operator. noise is a hash-based value,
 * polar and arc place points and arcs with angles measured clockwise from twelve o'clock, and
 * smoothStep is a smoothstep curve. The two legend functions draw text with an optional one-pixel
 * drop shadow. paintShaded works on the image's pixels directly through BitmapData, while the
 * other drawing goes through a Graphics context.
 */
#include "PaintHelpers.h"

#include <algorithm>
#include <cmath>

namespace PaintHelpers
{

void paintShaded(juce::Image& image, juce::Rectangle<int> area, juce::Point<float> origin,
                 const Shader& shader)
{
    constexpr int samples = 4;
    constexpr float step = 1.0f / samples;
    constexpr float weight = 1.0f / (samples * samples);

    // Clipping to the image first keeps every pixel access in range; an area wholly outside the
    // image changes nothing.
    area = area.getIntersection(image.getBounds());
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;

            for (int sy = 0; sy < samples; ++sy)
            {
                for (int sx = 0; sx < samples; ++sx)
                {
                    // Sample centres sit at 0.125, 0.375, 0.625 and 0.875 of a pixel. They are
                    // shifted into the shader's coordinates by subtracting origin.
                    const auto px = (float)x + (static_cast<float>(sx) + 0.5f) * step - origin.x;
                    const auto py = (float)y + (static_cast<float>(sy) + 0.5f) * step - origin.y;
                    const auto s = shader(px, py);
                    // Colours are summed premultiplied by alpha, so transparent samples add
                    // nothing to the colour.
                    red += s.red * s.alpha;
                    green += s.green * s.alpha;
                    blue += s.blue * s.alpha;
                    alpha += s.alpha;
                }
            }

            // This is the average coverage: a shader that is opaque over 8 of the 16 samples gives
            // alpha 0.5. A pixel with no coverage keeps its old value.
            alpha *= weight;
            if (alpha <= 0.0f)
                continue;

            const auto under = pixels.getPixelColour(x, y);
            const auto underAlpha = under.getFloatAlpha();
            // Over compositing: the pixel underneath keeps the share that the new coverage leaves.
            // Over an opaque pixel with alpha 0.5, keep is 0.5 and outAlpha is 1.
            const auto keep = underAlpha * (1.0f - alpha);
            const auto outAlpha = alpha + keep;

            auto mix = [&](float premultipliedTop, float underComponent)
            {
                // The colour sums still need the 1/16 weight. Dividing by outAlpha turns the
                // premultiplied result back into the straight components that Colour takes.
                const auto v = (premultipliedTop * weight + underComponent * keep) / outAlpha;
                return (juce::uint8)juce::jlimit(0, 255, (int)std::lround(v * 255.0f));
            };

            pixels.setPixelColour(
                x, y,
                juce::Colour(
                    mix(red, under.getFloatRed()), mix(green, under.getFloatGreen()),
                    mix(blue, under.getFloatBlue()),
                    (juce::uint8)juce::jlimit(0, 255, (int)std::lround(outAlpha * 255.0f))));
        }
    }
}

float noise(int x, int y, std::uint32_t seed) noexcept
{
    auto h = (std::uint32_t)x * 0x8da6b343u ^ (std::uint32_t)y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The low 24 bits divided by 2^24 give a value in [0, 1) that a float holds exactly.
    return (float)(h & 0xffffffu) / 16777216.0f;
}

juce::Point<float> polar(juce::Point<float> centre, float radius, float angle) noexcept
{
    // Angle 0 points up, because screen y grows downward, and pi/2 points right. Radius 10 at
    // angle 0 from (0, 0) gives (0, -10).
    return {centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle)};
}

juce::Path arc(juce::Point<float> centre, float radius, float fromAngle, float toAngle)
{
    juce::Path p;
    // JUCE's addCentredArc measures angles the same way as polar, so arcs and polar points line
    // up. It also starts the arc as a new subpath.
    p.addCentredArc(centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
    return p;
}

float smoothStep(float edge0, float edge1, float x) noexcept
{
    // t is clamped to [0, 1], so any x outside the edges gives 0 or 1. An x halfway between the
    // edges gives 0.5.
    const auto t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

void drawLegend(juce::Graphics& g, const juce::String& text, const juce::Font& font,
                juce::Rectangle<float> area, juce::Justification justification, juce::Colour colour,
                float shadowAlpha)
{
    g.setFont(font);

    if (shadowAlpha > 0.0f)
    {
        g.setColour(juce::Colours::black.withAlpha(shadowAlpha));
        // The shadow is drawn first, one pixel lower, so the text covers all of it except its
        // lower edge.
        g.drawText(text, area.translated(0.0f, 1.0f), justification, false);
    }

    g.setColour(colour);
    g.drawText(text, area, justification, false);
}

void drawLegendAt(juce::Graphics& g, const juce::String& text, const juce::Font& font,
                  juce::Point<float> centre, juce::Colour colour, float shadowAlpha)
{
    // Four pixels of slack over the measured string width keep the text inside its centred box.
    const auto width = font.getStringWidthFloat(text) + 4.0f;
    const auto height = font.getHeight();
    drawLegend(g, text, font, juce::Rectangle<float>(width, height).withCentre(centre),
               juce::Justification::centred, colour, shadowAlpha);
}

} // namespace PaintHelpers
