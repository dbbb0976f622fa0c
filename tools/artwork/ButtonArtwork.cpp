/*
 * Paints the push buttons and switches as two-state images: one half of the width holds the normal
 * picture and the other holds the pressed or on picture. makeTwoHalfImage gives each half its own
 * origin and clip, then calls a drawing lambda with the state. The lambdas combine the shared
 * pieces: drawKey for raised caps, drawLamp for indicator lights, iconFor for the button glyphs,
 * and PaintHelpers::drawLegend with the caller's fonts for lettering. Colours come from Palette,
 * apart from the literal greys of keys and metal parts.
 */
#include "ButtonArtwork.h"

#include "ArtworkGeometry.h"
#include "PaintHelpers.h"
#include "Palette.h"

namespace
{
// A raised key with rounded corners; pressed, it sits lower and darker.
void drawKey(juce::Graphics& g, juce::Rectangle<float> r, bool pressed, float corner)
{
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    // The drop shadow sits one pixel below the key, or half a pixel when pressed, so a pressed key
    // looks closer to the panel. It is expanded by half a pixel so it shows around the key's
    // edges.
    g.fillRoundedRectangle(r.translated(0.0f, pressed ? 0.5f : 1.0f).expanded(0.5f), corner + 0.5f);

    const auto top = pressed ? juce::Colour(0xff1c1d20) : juce::Colour(0xff45474d);
    const auto bottom = pressed ? juce::Colour(0xff2a2c30) : juce::Colour(0xff26282c);
    g.setGradientFill(juce::ColourGradient::vertical(top, r.getY(), bottom, r.getBottom()));
    g.fillRoundedRectangle(r, corner);

    // A pressed key gets a dark inner shadow that fades out over its top 4 pixels. A raised key
    // instead gets a one-pixel highlight along its top edge.
    if (pressed)
    {
        juce::ColourGradient inner =
            juce::ColourGradient::vertical(juce::Colours::black.withAlpha(0.5f), r.getY(),
                                           juce::Colours::transparentBlack, r.getY() + 4.0f);
        g.setGradientFill(inner);
        g.fillRoundedRectangle(r, corner);
    }
    else
    {
        g.setColour(juce::Colours::white.withAlpha(0.16f));
        // The highlight is trimmed by the corner radius on each side so it does not stick out past
        // the rounded corners.
        g.fillRect(r.withTrimmedLeft(corner).withTrimmedRight(corner).withHeight(1.0f));
    }

    g.setColour(Palette::recessEdge);
    // Reducing the rectangle by half a pixel centres the 1-pixel outline on the key's boundary
    // pixels instead of straddling them.
    g.drawRoundedRectangle(r.reduced(0.5f), corner, 1.0f);
}

juce::Path floppyIcon()
{
    // An 11 x 11 disk with a clipped corner, the metal shutter at the top (with its
    // slot) and the paper label below, framed by the disk on all four sides.
    juce::Path p;
    // The outline is the disk, with its top-right corner cut off between (9,0) and (11,2).
    p.startNewSubPath(0.0f, 0.0f);
    p.lineTo(9.0f, 0.0f);
    p.lineTo(11.0f, 2.0f);
    p.lineTo(11.0f, 11.0f);
    p.lineTo(0.0f, 11.0f);
    p.closeSubPath();
    // The label window spans x 2 to 9 and y 6 to 10. That leaves a 2-pixel frame on the left and
    // right and 1 pixel below.
    p.addRectangle(2.0f, 6.0f, 7.0f, 4.0f); // label window
    p.addRectangle(6.0f, 1.0f, 1.5f, 2.5f); // shutter slot
    // Even-odd filling turns the two inner rectangles into holes, because each of them lies inside
    // the disk outline.
    p.setUsingNonZeroWinding(false);
    return p;
}

juce::Path binIcon()
{
    juce::Path p;
    // The handle sits on top of the lid (y 0 to 1.2, then 1.2 to 2.8). The can starts at y 3.6,
    // which leaves a visible gap under the lid.
    p.addRectangle(3.5f, 0.0f, 3.0f, 1.2f); // handle
    p.addRectangle(0.5f, 1.2f, 9.0f, 1.6f); // lid
    juce::Path can;
    can.startNewSubPath(1.5f, 3.6f);
    can.lineTo(8.5f, 3.6f);
    can.lineTo(7.8f, 11.0f);
    can.lineTo(2.2f, 11.0f);
    can.closeSubPath();
    // These two 1-pixel-wide rectangles are the slots. Even-odd filling cuts them out of the
    // tapered can.
    can.addRectangle(3.0f, 5.0f, 1.0f, 5.0f);
    can.addRectangle(6.0f, 5.0f, 1.0f, 5.0f);
    p.addPath(can);
    p.setUsingNonZeroWinding(false); // the slots are holes through the can
    return p;
}

juce::Path arrowIcon(bool pointsRight)
{
    juce::Path p;
    // Both arrows fill a 6 x 9 box and point at its middle height, 4.5.
    if (pointsRight)
        p.addTriangle(0.0f, 0.0f, 6.0f, 4.5f, 0.0f, 9.0f);
    else
        p.addTriangle(6.0f, 0.0f, 0.0f, 4.5f, 6.0f, 9.0f);
    return p;
}

juce::Path iconFor(PushButtonIcon icon)
{
    switch (icon)
    {
    case PushButtonIcon::save:
        return floppyIcon();
    case PushButtonIcon::remove:
        return binIcon();
    case PushButtonIcon::previous:
        return arrowIcon(false);
    case PushButtonIcon::next:
        return arrowIcon(true);
    }
    // Only a value outside the enum reaches this line. The empty path then draws nothing.
    return {};
}

// A round indicator lamp; lit, it glows onto its surroundings.
void drawLamp(juce::Graphics& g, juce::Point<float> centre, float radius, bool lit)
{
    if (lit)
    {
        // The glow's gradient radius is 3.2 times the lamp radius, and the ellipse filled with it
        // is 6.4 radii wide. The glow therefore fades to nothing exactly at the ellipse's edge.
        juce::ColourGradient glow(Palette::accent.withAlpha(0.55f), centre,
                                  Palette::accent.withAlpha(0.0f),
                                  centre.translated(radius * 3.2f, 0.0f), true);
        g.setGradientFill(glow);
        g.fillEllipse(juce::Rectangle<float>(radius * 6.4f, radius * 6.4f).withCentre(centre));
    }

    g.setColour(Palette::recessEdge);
    // A dark disc one pixel larger than the lens on every side forms the lamp's bezel.
    g.fillEllipse(
        juce::Rectangle<float>(radius * 2.0f + 2.0f, radius * 2.0f + 2.0f).withCentre(centre));

    const auto inner = lit ? Palette::accentBright : juce::Colour(0xff5b3f22);
    const auto outer = lit ? Palette::accent : Palette::ledOff;
    // The lens is shaded from a bright point up and to the left of the centre towards the lower
    // right, which matches the light on the keys.
    juce::ColourGradient lens(inner, centre.translated(-radius * 0.3f, -radius * 0.35f), outer,
                              centre.translated(radius, radius), true);
    g.setGradientFill(lens);
    g.fillEllipse(juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre));

    // A small specular spot in the upper left, much brighter when lit.
    g.setColour(juce::Colours::white.withAlpha(lit ? 0.75f : 0.22f));
    g.fillEllipse(juce::Rectangle<float>(radius * 0.7f, radius * 0.55f)
                      .withCentre(centre.translated(-radius * 0.3f, -radius * 0.4f)));
}
// A two-state image: the normal (up, off) picture in the left half and the
// pressed (on) picture in the right, each drawn in its own half's coordinates.
template <typename DrawHalf>
juce::Image makeTwoHalfImage(int halfWidth, int height, DrawHalf&& drawHalf)
{
    // The image starts cleared to transparent, so anything a half does not paint stays
    // see-through.
    juce::Image image(juce::Image::ARGB, halfWidth * 2, height, true, juce::SoftwareImageType());
    juce::Graphics g(image);

    for (int half = 0; half < 2; ++half)
    {
        // Restoring the state after each half matters: otherwise the first half's clip would still
        // be in force and would hide everything drawn for the second half.
        juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(half * halfWidth, 0);
        g.reduceClipRegion(0, 0, halfWidth, height);
        // The drawing lambda receives true only for the second half, which is the pressed or on
        // state.
        drawHalf(g, half == 1);
    }

    return image;
}
} // namespace

juce::Image makePushButton(PushButtonIcon icon)
{
    constexpr int halfWidth = 26, height = 21;
    return makeTwoHalfImage(
        halfWidth, height,
        [&](juce::Graphics& g, bool pressed)
        {
            // The key fills 24 x 18 of the 26 x 21 half, leaving one pixel on top and room below
            // for the shadow.
            const juce::Rectangle<float> key(1.0f, 1.0f, 24.0f, 18.0f);
            drawKey(g, key.translated(0.0f, pressed ? 0.5f : 0.0f), pressed, 3.0f);

            // Whole-pixel positions keep the icons' one-pixel details (the disk's label
            // window, the bin's slots) sharp in both states; pressed, the icon sinks
            // by a whole pixel.
            auto path = iconFor(icon);
            // For example, the floppy's bounds centre is (5.5, 5.5) and the key's centre is (13,
            // 10). The offset (7.5, 4.5) rounds to (8, 5), so the disk covers x 8 to 19 and y 5 to
            // 16.
            const auto offset = key.getCentre() - path.getBounds().getCentre();
            path.applyTransform(juce::AffineTransform::translation(
                std::round(offset.x), std::round(offset.y) + (pressed ? 1.0f : 0.0f)));

            g.setColour(juce::Colours::black.withAlpha(0.6f));
            // The icon's shadow is the same path filled one pixel lower, before the icon itself is
            // filled.
            g.fillPath(path, juce::AffineTransform::translation(0.0f, 1.0f));
            g.setColour(pressed ? Palette::accent : Palette::label);
            g.fillPath(path);
        });
}

juce::Image makeSidechainSwitch(const ArtworkFonts& fonts)
{
    constexpr int halfWidth = 41, height = 64;
    return makeTwoHalfImage(
        halfWidth, height,
        [&](juce::Graphics& g, bool on)
        {
            // The lamp sits centred at the top of the 41-pixel half, above the ON legend.
            drawLamp(g, {20.5f, 6.0f}, 3.0f, on);

            // Legends above and below the lever; the lit one names the position.
            PaintHelpers::drawLegend(
                g, "ON", fonts.bold(8.5f), {0.0f, 11.0f, (float)halfWidth, 9.0f},
                juce::Justification::centred,
                on ? Palette::accent : Palette::labelDim.withAlpha(0.8f), 0.6f);
            PaintHelpers::drawLegend(g, "OFF", fonts.bold(8.5f),
                                     {0.0f, 55.0f, (float)halfWidth, 9.0f},
                                     juce::Justification::centred,
                                     on ? Palette::labelDim.withAlpha(0.8f) : Palette::label, 0.6f);

            // Hex nut of the bushing.
            const juce::Point<float> bushing{20.5f, 37.0f};
            juce::Path nut;
            // The hexagon has a radius of 9 and starts at 30 degrees. A first shadow copy 1.5
            // pixels lower, then the gradient fill and the outline, build the nut.
            nut.addPolygon(bushing, 6, 9.0f, ArtworkGeometry::pi / 6.0f);
            g.setColour(juce::Colours::black.withAlpha(0.6f));
            g.fillPath(nut, juce::AffineTransform::translation(0.0f, 1.5f));
            g.setGradientFill(
                juce::ColourGradient::vertical(juce::Colour(0xff8c9097), bushing.y - 9.0f,
                                               juce::Colour(0xff3b3d42), bushing.y + 9.0f));
            g.fillPath(nut);
            g.setColour(Palette::recessEdge);
            g.strokePath(nut, juce::PathStrokeType(0.8f));

            g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2c2e32), bushing.x - 3.0f,
                                                   bushing.y - 4.0f, juce::Colour(0xff0c0c0e),
                                                   bushing.x + 5.0f, bushing.y + 6.0f, true));
            // The dark round bushing face, 10 pixels across, is drawn over the nut's centre. The
            // lever then grows out of it.
            g.fillEllipse(juce::Rectangle<float>(10.0f, 10.0f).withCentre(bushing));

            // The bat lever, pointing up when on and down when off; seen from the front
            // it shortens in perspective.
            const auto direction = on ? -1.0f : 1.0f;
            // The tip lies 13 pixels above the bushing when on and 13 below when off. The lever
            // tapers from 6 pixels wide at the bushing to 4 at the tip.
            const auto tipCentre = bushing.translated(0.0f, direction * 13.0f);
            juce::Path lever;
            lever.startNewSubPath(bushing.x - 3.0f, bushing.y);
            lever.lineTo(tipCentre.x - 2.0f, tipCentre.y);
            lever.lineTo(tipCentre.x + 2.0f, tipCentre.y);
            lever.lineTo(bushing.x + 3.0f, bushing.y);
            lever.closeSubPath();

            g.setColour(juce::Colours::black.withAlpha(0.45f));
            g.fillPath(lever, juce::AffineTransform::translation(1.5f, 2.5f));
            g.setGradientFill(
                juce::ColourGradient::horizontal(juce::Colour(0xff6f737a), bushing.x - 3.0f,
                                                 juce::Colour(0xff2a2c30), bushing.x + 3.0f));
            g.fillPath(lever);
            g.setGradientFill(
                juce::ColourGradient::horizontal(juce::Colour(0xffe9ecef), bushing.x - 3.0f,
                                                 juce::Colour(0xff6d7178), bushing.x + 2.0f));
            // A copy of the lever narrowed to 45 percent about a line just left of centre lays a
            // bright stripe over the left side of the darker fill.
            g.fillPath(lever,
                       juce::AffineTransform::scale(0.45f, 1.0f, bushing.x - 1.0f, bushing.y));

            // The ball is drawn last so it covers the lever's tip. Its shadow uses the same (1.5,
            // 2.5) offset as the lever's.
            const auto ball = juce::Rectangle<float>(6.5f, 6.5f).withCentre(tipCentre);
            g.setColour(juce::Colours::black.withAlpha(0.45f));
            g.fillEllipse(ball.translated(1.5f, 2.5f));
            g.setGradientFill(juce::ColourGradient(juce::Colour(0xfff4f6f8), ball.getX() + 1.5f,
                                                   ball.getY() + 1.5f, juce::Colour(0xff55585e),
                                                   ball.getRight(), ball.getBottom(), true));
            g.fillEllipse(ball);
        });
}

juce::Image makeAutoGainSwitch(const ArtworkFonts& fonts)
{
    constexpr int halfWidth = 55, height = 31;
    return makeTwoHalfImage(
        halfWidth, height,
        [&](juce::Graphics& g, bool on)
        {
            // The 51 x 24 key leaves 2 pixels at each side of the 55-pixel half and room below for
            // the shadow.
            const juce::Rectangle<float> key(2.0f, 3.0f, 51.0f, 24.0f);
            drawKey(g, key.translated(0.0f, on ? 0.5f : 0.0f), on, 3.5f);
            // The key names the whole function on two lines beside its lamp.
            const auto sink = on ? 0.5f : 0.0f;
            // The lamp and both legends move down by the same half pixel as a pressed key, so they
            // stay in place on its face.
            drawLamp(g, {10.5f, key.getCentreY() + sink}, 2.8f, on);
            const auto colour = on ? Palette::accentBright : Palette::label;
            const auto font = fonts.bold(9.0f).withExtraKerningFactor(0.04f);
            PaintHelpers::drawLegend(g, "AUTO", font,
                                     {17.0f, key.getY() + 2.0f + sink, 33.0f, 10.0f},
                                     juce::Justification::centred, colour, 0.6f);
            PaintHelpers::drawLegend(g, "GAIN", font,
                                     {17.0f, key.getY() + 12.0f + sink, 33.0f, 10.0f},
                                     juce::Justification::centred, colour, 0.6f);
        });
}

juce::Image makeModeSwitch(const ArtworkFonts& fonts)
{
    constexpr int halfWidth = 108, height = 46;
    return makeTwoHalfImage(
        halfWidth, height,
        [&](juce::Graphics& g, bool limit)
        {
            // Recessed track.
            const juce::Rectangle<float> track(3.0f, 7.0f, 102.0f, 32.0f);
            g.setColour(juce::Colours::white.withAlpha(0.07f));
            g.fillRoundedRectangle(track.translated(0.0f, 1.0f), 5.0f);
            g.setColour(Palette::recess);
            g.fillRoundedRectangle(track, 5.0f);
            g.setGradientFill(juce::ColourGradient::vertical(
                juce::Colours::black.withAlpha(0.6f), track.getY(), juce::Colours::transparentBlack,
                track.getY() + 6.0f));
            g.fillRoundedRectangle(track, 5.0f);
            g.setColour(Palette::recessEdge);
            g.drawRoundedRectangle(track.reduced(0.5f), 5.0f, 1.0f);

            // Both modes are named: the thumb covers the active one and lights its
            // name; the other is printed dimly in the bare half of the track.
            const auto font = fonts.bold(11.0f).withExtraKerningFactor(0.06f);
            const auto compSide = juce::Rectangle<float>(5.0f, 9.0f, 48.0f, 28.0f);
            // Each mode's side is 48 pixels wide. The limit side starts 50 pixels to the right, at
            // x 55, so the two sides do not overlap within the 102-pixel track.
            const auto limitSide = compSide.translated(50.0f, 0.0f);
            const auto thumb = limit ? limitSide : compSide;

            // The inactive name is printed first, dimly, on the bare side of the track. The thumb
            // is then drawn over the active side with its name lit.
            PaintHelpers::drawLegend(g, limit ? "COMP" : "LIMIT", font,
                                     (limit ? compSide : limitSide).withTrimmedTop(1.0f),
                                     juce::Justification::centred, Palette::labelDim, 0.8f);

            drawKey(g, thumb, false, 4.0f);
            PaintHelpers::drawLegend(g, limit ? "LIMIT" : "COMP", font, thumb.withTrimmedTop(1.0f),
                                     juce::Justification::centred, Palette::accent, 0.7f);
        });
}
