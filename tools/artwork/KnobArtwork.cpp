/*
 * Renders knob film strips: makeKnobStrip stacks one frame per position, and makeKnobFrame paints
 * each frame at the angle ArtworkGeometry gives for it. A frame is built in three passes in a
 * fixed order. First come the shadow and, when the knob has one, the value ring. Next,
 * PaintHelpers::paintShaded colours the body and cap pixel by pixel through shadeKnob. Last comes
 * the pointer, drawn over the shaded body.
 */
#include "KnobArtwork.h"

#include "PaintHelpers.h"
#include "Palette.h"

#include <cmath>

namespace
{
using ArtworkGeometry::KnobStripGeometry;
using PaintHelpers::Shade;

constexpr float twoPi = 2.0f * ArtworkGeometry::pi;

// The light comes from above and a little to the left; the body and the cap shade
// from it, and only the grip, the pointer and the ring turn with the knob.
Shade shadeKnob(float dx, float dy, float bodyRadius, float capRadius, float angle)
{
    // Points outside the body radius return a default Shade; everything inside is shaded as the
    // body or, within capRadius, as the cap.
    const auto r = std::sqrt(dx * dx + dy * dy);
    if (r > bodyRadius)
        return {};

    const auto ny = dy / bodyRadius;
    // This gives 0 straight above the centre and pi/2 straight to the right. Because screen y
    // grows downwards, the angle increases clockwise, as the knob angles do.
    const auto theta = std::atan2(dx, -dy); // clockwise from twelve o'clock
    float lum;

    if (r > capRadius)
    {
        // Black anodised body with a knurled grip.
        lum = 0.115f - 0.045f * ny;
        // The ridge count is rounded to a whole number so the cosine closes seamlessly all the way
        // round. For the drive knob, 2 pi times 17.5 divided by 2.6 is about 42.3, so it gets 42
        // ridges about 2.6 pixels apart.
        const auto ridges = std::round(twoPi * bodyRadius / 2.6f);
        // Subtracting the knob angle makes the ridges turn with the knob, while ny keeps the
        // lighting fixed.
        const auto ridge = 0.5f + 0.5f * std::cos((theta - angle) * ridges);
        // The grip fades in between 0.6 and 2.2 pixels outside the cap, so the knurling does not
        // touch the groove.
        const auto grip = PaintHelpers::smoothStep(capRadius + 0.6f, capRadius + 2.2f, r);
        lum += grip * ridge * (0.035f + 0.03f * std::max(0.0f, -ny));
        lum -= grip * (1.0f - ridge) * 0.02f;

        // Bright rim along the top edge, dark groove where the cap sits.
        const auto rim = PaintHelpers::smoothStep(bodyRadius - 1.6f, bodyRadius - 0.3f, r);
        // The rim brightens only where -ny + 0.15 is positive: the upper half of the edge plus a
        // little below the centre line.
        lum += rim * 0.16f * std::max(0.0f, -ny + 0.15f);
        const auto groove = 1.0f - PaintHelpers::smoothStep(capRadius, capRadius + 1.2f, r);
        lum -= groove * 0.07f;
    }
    else
    {
        // Satin metal cap, turned on a lathe: a conic sheen that stays put under the
        // light, a slope towards the light and fine rings.
        const auto cy = dy / capRadius;
        // No term here depends on the knob angle, so the cap's sheen and slope stay fixed under
        // the light while the knob turns.
        lum = 0.25f + 0.085f * std::cos(2.0f * (theta + 0.55f)) +
              0.025f * std::cos(6.0f * theta + 1.3f) - 0.06f * cy;
        lum += 0.012f * std::sin(r * 3.1f);
        const auto edge = PaintHelpers::smoothStep(capRadius - 1.4f, capRadius - 0.2f, r);
        lum += edge * 0.14f * (-cy);
    }

    lum = juce::jlimit(0.0f, 1.0f, lum);
    // Red is lowered and blue raised slightly from the same luminance, which gives the metal a
    // cool tint.
    return {lum * 0.985f, lum, lum * 1.04f, 1.0f};
}

float pointerWidth(const KnobStripGeometry& knob)
{
    // Small knobs get at least 1.6 pixels. For example, the small knob's 8.5 times 0.085 is only
    // about 0.72, so it uses 1.6, while the compress knob gets about 2.8.
    return std::max(1.6f, knob.bodyRadius * 0.085f);
}
} // namespace

juce::Image makeKnobFrame(const KnobStripGeometry& knob, float angle)
{
    juce::Image frame(juce::Image::ARGB, knob.frameWidth, knob.frameHeight, true,
                      juce::SoftwareImageType());
    const juce::Point<float> centre{knob.centreX, knob.centreY};
    const auto bodyRadius = knob.bodyRadius;
    // The cap takes the inner 74 percent of the body radius; shadeKnob knurls the ring between the
    // cap and the body edge.
    const auto capRadius = bodyRadius * 0.74f;

    {
        juce::Graphics g(frame);

        // Soft shadow on the panel, cast downwards.
        const auto shadowCentre = centre.translated(0.0f, bodyRadius * 0.1f);
        juce::ColourGradient shadow(juce::Colours::black.withAlpha(0.65f), shadowCentre,
                                    juce::Colours::transparentBlack,
                                    shadowCentre.translated(bodyRadius * 1.22f, 0.0f), true);
        shadow.addColour(0.78, juce::Colours::black.withAlpha(0.45f));
        g.setGradientFill(shadow);
        g.fillEllipse(juce::Rectangle<float>(bodyRadius * 2.44f, bodyRadius * 2.44f)
                          .withCentre(shadowCentre));

        // Knobs whose ringRadius is 0, like the small knob, draw no ring at all.
        if (knob.ringRadius > 0.0f)
        {
            const juce::PathStrokeType stroke(knob.ringThickness, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded);
            const auto start = ArtworkGeometry::knobStartAngle;
            const auto end = ArtworkGeometry::knobEndAngle;

            g.setColour(Palette::recessEdge);
            g.strokePath(PaintHelpers::arc(centre, knob.ringRadius, start, end),
                         juce::PathStrokeType(knob.ringThickness + 1.2f,
                                              juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
            g.setColour(juce::Colour(0xff24262a));
            g.strokePath(PaintHelpers::arc(centre, knob.ringRadius, start, end), stroke);

            // At frame 0 the angle equals the start angle and the lit arc would be empty, so the
            // lit arc and its glow are skipped there.
            if (angle > start + 0.001f)
            {
                const auto lit = PaintHelpers::arc(centre, knob.ringRadius, start, angle);
                g.setColour(Palette::accent.withAlpha(0.22f));
                // A wider, faint stroke under the lit arc gives it a glow 1.25 pixels beyond the
                // ring on each side.
                g.strokePath(lit, juce::PathStrokeType(knob.ringThickness + 2.5f,
                                                       juce::PathStrokeType::curved,
                                                       juce::PathStrokeType::rounded));
                g.setColour(Palette::accent);
                g.strokePath(lit, stroke);
            }
        }
    }

    PaintHelpers::paintShaded(frame, frame.getBounds(), centre,
                              [&](float dx, float dy)
                              { return shadeKnob(dx, dy, bodyRadius, capRadius, angle); });

    {
        juce::Graphics g(frame);
        const auto width = pointerWidth(knob);
        const auto inner = PaintHelpers::polar(centre, capRadius * 0.3f, angle);
        // The pointer runs from 30 percent of the cap radius to 0.9 widths inside the body edge.
        // Its rounded end therefore stays on the knob.
        const auto outer = PaintHelpers::polar(centre, bodyRadius - width * 0.9f, angle);
        juce::Path pointer;
        pointer.startNewSubPath(inner);
        pointer.lineTo(outer);

        g.setColour(juce::Colours::black.withAlpha(0.55f));
        g.strokePath(pointer, juce::PathStrokeType(width + 1.3f, juce::PathStrokeType::curved,
                                                   juce::PathStrokeType::rounded));
        g.setColour(Palette::accent);
        g.strokePath(pointer, juce::PathStrokeType(width, juce::PathStrokeType::curved,
                                                   juce::PathStrokeType::rounded));
    }

    return frame;
}

juce::Image makeKnobStrip(const KnobStripGeometry& knob)
{
    // Frame k lies at y = k times the frame height. For example, the drive knob's 127 frames of 53
    // pixels make a strip 6731 pixels tall.
    juce::Image strip(juce::Image::ARGB, knob.frameWidth, knob.frameHeight * knob.numFrames, true,
                      juce::SoftwareImageType());
    juce::Graphics g(strip);

    for (int k = 0; k < knob.numFrames; ++k)
    {
        // For example, with 127 frames, frame 63 gives t = 63 / 126 = 0.5, which is angle 0, the
        // twelve o'clock position.
        const auto frame = makeKnobFrame(knob, ArtworkGeometry::knobAngleForFrame(knob, k));
        g.drawImageAt(frame, 0, k * knob.frameHeight);
    }

    return strip;
}
