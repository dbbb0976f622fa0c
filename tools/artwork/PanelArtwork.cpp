/*
 * Paints the compressor's fixed panel background at base size. A brushed-metal surface is written
 * pixel by pixel, then a fixed sequence of sections is drawn through one Graphics context, each
 * section over the earlier ones. Every section places itself from BaseLayout rectangles and takes
 * its angles and radii from ArtworkGeometry. The VU and knob scales compute their marks with the
 * same angle mappings the needle and knob strips use, so the printed marks line up with the moving
 * frames. The lettered flag turns legends and numbers on or off but keeps ticks, dots and
 * recesses; the rounded variant copies the finished panel into an image with transparent corners.
 */
#include "PanelArtwork.h"

#include "ArtworkGeometry.h"
#include "BaseLayout.h"
#include "GainReductionMeterCurve.h"
#include "PaintHelpers.h"
#include "Palette.h"

#include <cmath>

namespace
{
using BaseLayout::BaseRect;
using PaintHelpers::drawLegend;
using PaintHelpers::drawLegendAt;
using PaintHelpers::polar;

juce::Rectangle<float> toFloat(const BaseRect& r)
{
    return {(float)r.x, (float)r.y, (float)r.width, (float)r.height};
}

juce::Point<float> knobCentre(const BaseRect& box, const ArtworkGeometry::KnobStripGeometry& k)
{
    return {(float)box.x + k.centreX, (float)box.y + k.centreY};
}

// Sizes are the fonts' full heights in base pixels; capitals and figures come out at
// about five eighths of that. At scale 1 even the smallest gives them close to six
// pixels, the least that reads on a normal screen.
struct Lettering
{
    // This is a reference, so the ArtworkFonts passed to makePanel must outlive the Lettering,
    // which lives only inside that call.
    const ArtworkFonts& fonts;

    juce::Font legend() const { return fonts.bold(10.0f).withExtraKerningFactor(0.1f); }
    juce::Font small() const { return fonts.bold(9.0f); }
    juce::Font scaleNumbers() const { return fonts.regular(9.5f); }
    juce::Font endValues() const { return fonts.bold(9.5f); }
    juce::Font subtitle() const { return fonts.regular(9.0f).withExtraKerningFactor(0.1f); }
};

// Brushed satin-black metal, lighter towards the top.
void paintPanelSurface(juce::Image& image)
{
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
    const auto height = image.getHeight();

    for (int y = 0; y < height; ++y)
    {
        // A vertical gradient from panelTop at row 0 to panelBottom at the last row.
        const auto base = Palette::panelTop.interpolatedWith(Palette::panelBottom,
                                                             (float)y / (float)(height - 1));

        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Long streaks along x: noise sampled coarsely along the row and blended,
            // plus a little grain.
            const auto cell = x / 23;
            const auto t = (float)(x % 23) / 23.0f;
            const auto streak = PaintHelpers::noise(cell, y, 7u) * (1.0f - t) +
                                PaintHelpers::noise(cell + 1, y, 7u) * t;
            const auto grain = PaintHelpers::noise(x, y, 11u);
            // Each noise term is centred on zero. The streak moves brightness by at most 0.0175
            // and the grain by at most 0.006, so after the 2.2 gain the factor stays within about
            // 1 ± 0.052.
            const auto delta = (streak - 0.5f) * 0.035f + (grain - 0.5f) * 0.012f;
            const auto c = base.withMultipliedBrightness(1.0f + delta * 2.2f);
            pixels.setPixelColour(x, y, c);
        }
    }
}

// A shallow well cut into the panel: dark floor, shadow along its top edge and a
// highlight along its bottom edge.
void drawRecess(juce::Graphics& g, juce::Rectangle<float> r, float corner,
                juce::Colour floor = Palette::recess)
{
    g.setColour(Palette::bevelLight);
    // The highlight is drawn first, one pixel lower and half a pixel larger. The floor then covers
    // it everywhere except a sliver along the bottom edge.
    g.fillRoundedRectangle(r.translated(0.0f, 1.0f).expanded(0.5f), corner);
    g.setColour(floor);
    g.fillRoundedRectangle(r, corner);
    // The shadow fades out over 6 pixels below the top edge, or over the whole height of a
    // shallower recess.
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colours::black.withAlpha(0.55f),
                                                     r.getY(), juce::Colours::transparentBlack,
                                                     r.getY() + juce::jmin(6.0f, r.getHeight())));
    g.fillRoundedRectangle(r, corner);
    g.setColour(Palette::recessEdge);
    // Stroking half a pixel inside the rectangle keeps the 1-pixel edge within it.
    g.drawRoundedRectangle(r.reduced(0.5f), corner, 1.0f);
}

// An engraved line: a dark groove with a highlight under it.
void drawGroove(juce::Graphics& g, float x1, float x2, float y)
{
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.fillRect(x1, y, x2 - x1, 1.0f);
    g.setColour(juce::Colours::white.withAlpha(0.07f));
    g.fillRect(x1, y + 1.0f, x2 - x1, 1.0f);
}

void drawTopStrip(juce::Graphics& g)
{
    const juce::Rectangle<float> strip(0.0f, 0.0f, 300.0f, 32.0f);
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff1d1e22), 0.0f,
                                                     juce::Colour(0xff15161a), 32.0f));
    g.fillRect(strip);
    g.setColour(juce::Colours::black);
    // A black row on the strip's last line and a faint light row just beneath it separate the
    // strip from the panel.
    g.fillRect(0.0f, 31.0f, 300.0f, 1.0f);
    g.setColour(juce::Colours::white.withAlpha(0.08f));
    g.fillRect(0.0f, 32.0f, 300.0f, 1.0f);

    // The preset box's well, with a darker floor than the default recess.
    drawRecess(g, toFloat(BaseLayout::presetBox).reduced(0.5f, 0.5f), 3.0f,
               juce::Colour(0xff0d0e10));
}

void drawHeader(juce::Graphics& g, const Lettering& text, bool lettered)
{
    // This recess is drawn whether or not the panel is lettered, so the plain variant keeps the
    // box's shape.
    drawRecess(g, toFloat(BaseLayout::oversamplingBox).reduced(0.5f, 0.5f), 3.0f,
               juce::Colour(0xff0d0e10));

    if (!lettered)
        return;

    const auto box = toFloat(BaseLayout::oversamplingBox);
    // Right-aligned in an 80-pixel box that ends 4 pixels to the left of the oversampling box.
    drawLegend(g, "OVERSAMPLING", text.small(),
               {box.getX() - 84.0f, box.getY(), 80.0f, box.getHeight()},
               juce::Justification::centredRight, Palette::labelDim);

    // Sits in the same row as the oversampling label, left-aligned near the panel's left edge.
    drawLegend(g, "FENNIC VALE", text.small(), {11.0f, box.getY(), 80.0f, box.getHeight()},
               juce::Justification::centredLeft, Palette::labelDim);
}

// The gain-reduction meter: a bezel, a backlit cream face with the scale, and a hood
// that hides the needle's pivot.
void drawVuMeter(juce::Graphics& g, const Lettering& text, bool lettered)
{
    namespace vu = ArtworkGeometry::vu;

    const auto needleBox = toFloat(BaseLayout::gainReductionMeter);
    // The pivot in panel coordinates: the needle box's corner plus the same pivot offset the
    // needle strip draws around, so the scale and the needle share one centre.
    const juce::Point<float> pivot{needleBox.getX() + vu::pivotX, needleBox.getY() + vu::pivotY};

    const juce::Rectangle<float> housing(35.0f, 62.0f, 230.0f, 130.0f);
    // The face window sits 7 pixels inside the housing. The dark stroke just outside the window
    // frames the glass.
    const auto window = housing.reduced(7.0f, 7.0f);
    const auto hoodTop = needleBox.getBottom();

    g.setColour(juce::Colours::black.withAlpha(0.5f));
    // A drop shadow, 2 pixels lower and 1 pixel larger than the housing.
    g.fillRoundedRectangle(housing.translated(0.0f, 2.0f).expanded(1.0f), 8.0f);
    g.setGradientFill(juce::ColourGradient::vertical(
        juce::Colour(0xff3d3f44), housing.getY(), juce::Colour(0xff141517), housing.getBottom()));
    g.fillRoundedRectangle(housing, 7.0f);
    g.setColour(juce::Colours::white.withAlpha(0.12f));
    g.drawRoundedRectangle(housing.reduced(0.5f), 7.0f, 1.0f);
    g.setColour(Palette::recessEdge);
    g.drawRoundedRectangle(window.expanded(1.0f), 4.5f, 1.5f);

    // Face, lit from behind and a little above centre.
    {
        juce::Graphics::ScopedSaveState state(g);
        juce::Path clip;
        clip.addRoundedRectangle(window, 4.0f);
        // Everything on the face, the hood included, is clipped to the window's rounded shape. The
        // save state releases the clip at the end of this block.
        g.reduceClipRegion(clip);

        g.setGradientFill(juce::ColourGradient::vertical(Palette::vuFaceLight, window.getY(),
                                                         Palette::vuFaceDark, window.getBottom()));
        g.fillRect(window);

        // A radial gradient, since the last argument is true, centred 70 pixels above the pivot
        // and fading to clear at a radius of 110.
        juce::ColourGradient glow(juce::Colour(0x50fff4d8), pivot.translated(0.0f, -70.0f),
                                  juce::Colour(0x00fff4d8), pivot.translated(110.0f, -70.0f), true);
        g.setGradientFill(glow);
        g.fillRect(window);

        // Vignette towards the bezel.
        const auto edge = juce::Colours::black.withAlpha(0.28f);
        const auto clear = juce::Colours::transparentBlack;
        // Three fades darken the face 12 pixels down from its top and 14 pixels in from each side.
        g.setGradientFill(
            juce::ColourGradient::vertical(edge, window.getY(), clear, window.getY() + 12.0f));
        g.fillRect(window);
        g.setGradientFill(
            juce::ColourGradient::horizontal(edge, window.getX(), clear, window.getX() + 14.0f));
        g.fillRect(window);
        g.setGradientFill(juce::ColourGradient::horizontal(clear, window.getRight() - 14.0f, edge,
                                                           window.getRight()));
        g.fillRect(window);

        // Scale: an arc with a mark wherever the needle points at a round figure of
        // gain reduction, found through the same curve the processor uses.
        const auto angleForReduction = [](double decibels)
        {
            // Decibels become a linear gain, so -6 dB is about 0.50. The gain then goes through
            // the meter curve to a needle frame and that frame's angle, so each mark sits where
            // the needle for that reduction points.
            const auto level = gainReductionMeterCurve(std::pow(10.0, decibels / 20.0));
            return vu::angleForFrame(vu::frameForLevel(level));
        };

        // One line: ink up to -3 dB, from there a heavier red band that grows outwards
        // from the same inner edge, so the zone reads as part of the scale.
        const auto redZoneStart = angleForReduction(-3.0);
        g.setColour(Palette::vuInk);
        g.strokePath(PaintHelpers::arc(pivot, vu::arcRadius, vu::angleForFrame(0), redZoneStart),
                     juce::PathStrokeType(1.2f));
        g.setColour(Palette::vuInkRed);
        // The red band is 3 wide at radius + 0.9, so its inner edge sits at arcRadius - 0.6. That
        // is the same inner edge as the 1.2-wide ink line.
        g.strokePath(PaintHelpers::arc(pivot, vu::arcRadius + 0.9f, redZoneStart,
                                       vu::angleForFrame(vu::numFrames - 1)),
                     juce::PathStrokeType(3.0f));
        g.setColour(Palette::vuInk);

        // Each tick starts on the arc and runs outwards to the given radius.
        const auto tick = [&](double decibels, float outerRadius, float thickness)
        {
            const auto angle = angleForReduction(decibels);
            juce::Path p;
            p.startNewSubPath(polar(pivot, vu::arcRadius, angle));
            p.lineTo(polar(pivot, outerRadius, angle));
            g.strokePath(p, juce::PathStrokeType(thickness));
        };

        // Minor ticks go on the unnumbered round values. The labelled values below get longer,
        // heavier ticks.
        for (const auto db : {-0.5, -1.5, -2.0, -2.5, -4.0, -5.0, -7.0, -8.0, -9.0, -12.0, -15.0})
            tick(db, vu::minorTickOuterRadius, 1.0f);

        const double labelled[] = {0.0, -1.0, -3.0, -6.0, -10.0, -20.0};
        for (const auto db : labelled)
            tick(db, vu::majorTickOuterRadius, 1.5f);

        if (lettered)
        {
            const auto font = text.fonts.bold(10.5f);
            for (const auto db : labelled)
            {
                // The value is printed through its int, so -10.0 comes out as "-10".
                const auto label = db == 0.0 ? juce::String("0") : juce::String((int)db);
                // Shadow alpha is 0 here, so the dark ink on the light face gets no drop shadow.
                drawLegendAt(g, label, font, polar(pivot, vu::labelRadius, angleForReduction(db)),
                             Palette::vuInk, 0.0f);
            }

            drawLegendAt(g, "dB", text.fonts.bold(9.0f), pivot.translated(0.0f, -56.0f),
                         Palette::vuInk.withAlpha(0.8f), 0.0f);
        }

        // Glass: a faint sheen across the upper left.
        juce::ColourGradient sheen(juce::Colours::white.withAlpha(0.16f), window.getX(),
                                   window.getY(), juce::Colours::white.withAlpha(0.0f),
                                   window.getX() + 90.0f, window.getY() + 70.0f, false);
        g.setGradientFill(sheen);
        g.fillRect(window);

        // Hood over the pivot, from the bottom edge of the needle's box down.
        const juce::Rectangle<float> hood(window.getX(), hoodTop, window.getWidth(),
                                          window.getBottom() - hoodTop);
        g.setColour(juce::Colours::black.withAlpha(0.25f));
        // A dark band shifted 2 pixels up shows as a shadow just over the hood's top edge. The
        // hood's top row then gets a highlight.
        g.fillRect(hood.translated(0.0f, -2.0f));
        g.setGradientFill(juce::ColourGradient::vertical(
            juce::Colour(0xff2a2b2f), hood.getY(), juce::Colour(0xff101113), hood.getBottom()));
        g.fillRect(hood);
        g.setColour(juce::Colours::white.withAlpha(0.14f));
        g.fillRect(hood.withHeight(1.0f));

        if (lettered)
            drawLegend(g, "GAIN REDUCTION", text.small(), hood.translated(0.0f, 0.5f),
                       juce::Justification::centred, Palette::vuFaceDark.withAlpha(0.85f), 0.8f);
    }
}

void drawBrand(juce::Graphics& g, const Lettering& text)
{
    // Both lines are centred across the full 300-pixel panel width.
    drawLegend(g, "VELMORA", text.fonts.bold(19.0f).withExtraKerningFactor(0.32f),
               {0.0f, 198.0f, 300.0f, 22.0f}, juce::Justification::centred, Palette::label, 0.8f);
    drawLegend(g, "STEREO COMPRESSOR  /  LIMITER", text.subtitle(), {0.0f, 220.0f, 300.0f, 10.0f},
               juce::Justification::centred, Palette::labelDim, 0.7f);
}

// The switch itself names both modes; the panel names what it chooses.
void drawModeLegend(juce::Graphics& g, const Lettering& text)
{
    const auto box = toFloat(BaseLayout::compButton);
    // Centred over the switch, in a 10-pixel row that ends 2 pixels above it.
    drawLegend(g, "MODE", text.legend(), {box.getX(), box.getY() - 12.0f, box.getWidth(), 10.0f},
               juce::Justification::centred, Palette::label);
}

// A level meter's housing: two bar wells with unlit segments, the clip-light sockets
// and a dB scale on the outer side, placed where the bars' frames reach.
void drawLevelMeter(juce::Graphics& g, const Lettering& text, const BaseRect& meter,
                    const juce::String& name, bool scaleOnRight, bool lettered)
{
    const auto origin = juce::Point<float>((float)meter.x, (float)meter.y);
    // BaseLayout gives the bar rectangles relative to the meter, so the meter's corner is added to
    // each.
    const auto leftBar = toFloat(BaseLayout::meterLeftBar) + origin;
    const auto rightBar = toFloat(BaseLayout::meterRightBar) + origin;

    // The housing well reaches 3 pixels past the meter on every side.
    drawRecess(g, toFloat(meter).expanded(3.0f, 3.0f), 2.5f, juce::Colour(0xff0e0f11));

    for (const auto& bar : {leftBar, rightBar})
    {
        g.setColour(juce::Colour(0xff060607));
        g.fillRect(bar);
        // Unlit segments are counted from the bottom and skip every third row (2, 5, 8 and so on).
        // These are the same rows that barColour darkens in the lit strip.
        for (int row = 0; row < (int)bar.getHeight(); ++row)
        {
            if (row % 3 == 2)
                continue;
            g.setColour(juce::Colour(0xff1b1717));
            g.fillRect(bar.getX(), bar.getBottom() - 1.0f - (float)row, bar.getWidth(), 1.0f);
        }
    }

    for (const auto& led : {BaseLayout::meterLeftClipLed, BaseLayout::meterRightClipLed})
    {
        g.setColour(Palette::clipOff);
        // Unlit clip-light sockets, offset into the meter the same way as the bars.
        g.fillRect(toFloat(led) + origin);
    }

    // A level L lights the bottom floor(L * 141) rows of a bar.
    const auto barBottom = leftBar.getBottom();
    // A mark sits gain * 141 pixels above the bar bottom. -6 dB gives about 0.501 * 141 = 70.7,
    // and -20 dB gives 14.1.
    const auto markY = [&](double decibels)
    { return barBottom - (float)(std::pow(10.0, decibels / 20.0) * 141.0); };

    // On the right, a tick starts 3 pixels past the meter. On the left it starts 6 pixels before
    // it, so the 3-pixel tick ends 3 pixels short of the meter.
    const auto tickX = scaleOnRight ? (float)meter.getRight() + 3.0f : (float)meter.x - 6.0f;
    for (const auto db : {0.0, -3.0, -6.0, -12.0, -20.0})
    {
        const auto y = markY(db);
        g.setColour(Palette::scale);
        g.fillRect(tickX, y - 0.5f, 3.0f, 1.0f);

        if (lettered)
        {
            const auto label = db == 0.0 ? juce::String("0") : juce::String((int)db);
            // Numbers start 1 pixel after a right-side tick, or end 4 pixels before a left-side
            // one. Either way they are vertically centred on the mark.
            const juce::Rectangle<float> area(scaleOnRight ? tickX + 4.0f : tickX - 24.0f, y - 5.0f,
                                              20.0f, 10.0f);
            drawLegend(g, label, text.scaleNumbers(), area,
                       scaleOnRight ? juce::Justification::centredLeft
                                    : juce::Justification::centredRight,
                       Palette::scale, 0.6f);
        }
    }

    if (lettered)
        drawLegend(
            g, name, text.legend(),
            {(float)meter.x - 10.0f, (float)meter.y - 17.0f, (float)meter.width + 20.0f, 10.0f},
            juce::Justification::centred, Palette::label);
}

struct KnobScale
{
    const BaseRect& box;
    const ArtworkGeometry::KnobStripGeometry& knob;
    double minimum, maximum;
    double majorStep, minorStep; // 0: no ticks of that kind
    float tickInner, tickOuter, numberRadius;
};

// The scale printed around a knob: ticks at every value step on the angle the knob's
// frame shows for that value, and numbers at the major steps.
void drawKnobScale(juce::Graphics& g, const Lettering& text, const KnobScale& s, bool lettered)
{
    const auto centre = knobCentre(s.box, s.knob);
    const auto angleFor = [&](double value)
    {
        // The mapping is linear in value: minimum goes to knobStartAngle and maximum to
        // knobEndAngle. On the threshold scale, 15 out of 0 to 30 lands halfway.
        const auto t = (float)((value - s.minimum) / (s.maximum - s.minimum));
        return ArtworkGeometry::knobStartAngle +
               (ArtworkGeometry::knobEndAngle - ArtworkGeometry::knobStartAngle) * t;
    };

    const auto tick = [&](double value, float outer, float thickness, juce::Colour colour)
    {
        juce::Path p;
        p.startNewSubPath(polar(centre, s.tickInner, angleFor(value)));
        p.lineTo(polar(centre, outer, angleFor(value)));
        g.setColour(juce::Colours::black.withAlpha(0.5f));
        // Each tick is stroked once in translucent black one pixel lower, then again in its own
        // colour on top.
        g.strokePath(p, juce::PathStrokeType(thickness), juce::AffineTransform::translation(0, 1));
        g.setColour(colour);
        g.strokePath(p, juce::PathStrokeType(thickness));
    };

    if (s.minorStep > 0.0)
        for (auto v = s.minimum; v <= s.maximum + 1e-9; v += s.minorStep)
            tick(v, s.tickInner + (s.tickOuter - s.tickInner) * 0.55f, 1.0f,
                 Palette::scale.withAlpha(0.7f));

    for (auto v = s.minimum; v <= s.maximum + 1e-9; v += s.majorStep)
    {
        tick(v, s.tickOuter, 1.3f, Palette::scale);
        if (lettered)
            drawLegendAt(g, juce::String((int)std::lround(v)), text.scaleNumbers(),
                         polar(centre, s.numberRadius, angleFor(v)), Palette::labelDim, 0.6f);
    }
}

// Call sites fill this by aggregate initialisation, so the field order is part of every call.
// Trailing fields can be left at their defaults.
struct SmallKnobScale
{
    const BaseRect& box;
    const char* minimumText;
    const char* maximumText;
    const char* name;
    float markProportion = -1.0f; // a marked value inside the travel; negative for none
    const char* markText = "";
    bool endValuesBelow = false; // words too wide to stand beside the knob
};

// Small knobs get a dot at each end of their travel with the end value beside it,
// outside the knob, and the name below.
void drawSmallKnobScale(juce::Graphics& g, const Lettering& text, const SmallKnobScale& s,
                        bool lettered)
{
    const auto& knob = ArtworkGeometry::smallKnob;
    const auto centre = knobCentre(s.box, knob);
    // The travel dots sit 3 pixels outside the knob body.
    const auto dotRadius = knob.bodyRadius + 3.0f;
    const auto dot = [&](float angle, float size)
    {
        const auto p = polar(centre, dotRadius, angle);
        g.setColour(juce::Colours::black.withAlpha(0.5f));
        g.fillEllipse(juce::Rectangle<float>(size, size).withCentre(p.translated(0.0f, 0.7f)));
        g.setColour(Palette::scale);
        g.fillEllipse(juce::Rectangle<float>(size, size).withCentre(p));
    };

    // The proportion maps linearly between the two end angles. It is computed for every knob but
    // used only when markProportion is not negative.
    const auto markAngle =
        ArtworkGeometry::knobStartAngle +
        (ArtworkGeometry::knobEndAngle - ArtworkGeometry::knobStartAngle) * s.markProportion;
    dot(ArtworkGeometry::knobStartAngle, 2.0f);
    dot(ArtworkGeometry::knobEndAngle, 2.0f);
    if (s.markProportion >= 0.0f)
        dot(markAngle, 2.0f);

    if (!lettered)
        return;

    // The end values sit level with their dots, left of the first and right of the
    // last, a clear gap away so that a sign never merges with the dot.
    const auto font = text.endValues();
    const auto height = font.getHeight();
    const auto width = [&](const juce::String& t) { return font.getStringWidthFloat(t) + 2.0f; };
    const auto first = polar(centre, dotRadius, ArtworkGeometry::knobStartAngle);
    const auto last = polar(centre, dotRadius, ArtworkGeometry::knobEndAngle);
    const juce::String minimumText(s.minimumText), maximumText(s.maximumText);

    if (s.endValuesBelow)
    {
        // Each end value is centred below its dot, half the text height plus 2 pixels down, and
        // nudged outwards.
        drawLegendAt(g, minimumText, font, first.translated(-5.0f, height / 2.0f + 2.0f),
                     Palette::labelDim, 0.6f);
        drawLegendAt(g, maximumText, font, last.translated(4.0f, height / 2.0f + 2.0f),
                     Palette::labelDim, 0.6f);
    }
    else
    {
        // Right-aligned so that it ends 4 pixels left of the first dot, vertically centred on that
        // dot. The maximum mirrors this, starting 4 pixels right of the last dot.
        drawLegend(g, minimumText, font,
                   {first.x - 4.0f - width(minimumText), first.y - height / 2.0f,
                    width(minimumText), height},
                   juce::Justification::centredRight, Palette::labelDim, 0.6f);
        drawLegend(g, maximumText, font,
                   {last.x + 4.0f, last.y - height / 2.0f, width(maximumText), height},
                   juce::Justification::centredLeft, Palette::labelDim, 0.6f);
    }

    if (s.markProportion >= 0.0f)
    {
        const auto mark = polar(centre, dotRadius, markAngle);
        const juce::String markText(s.markText);
        // The mark's label sits just right of its dot, raised almost a full text height above it.
        drawLegend(g, markText, font,
                   {mark.x + 2.5f, mark.y - height + 1.0f, width(markText), height},
                   juce::Justification::centredLeft, Palette::labelDim, 0.6f);
    }

    // The name drops lower when the end values are already printed under the knob.
    const auto nameGap = s.endValuesBelow ? 13.0f : 9.0f;
    drawLegend(g, s.name, text.legend(),
               {centre.x - 40.0f, (float)s.box.getBottom() + nameGap, 80.0f, 10.0f},
               juce::Justification::centred, Palette::label);
}

void drawDynamicsSection(juce::Graphics& g, const Lettering& text, bool lettered)
{
    // Threshold runs from 0 to 30, with numbers every 5 and minor ticks every 1. Low cut runs from
    // 20 to 100, with numbers every 20 and minor ticks every 10.
    drawKnobScale(g, text,
                  {BaseLayout::knob6Slider, ArtworkGeometry::compressKnob, 0.0, 30.0, 5.0, 1.0,
                   44.5f, 49.5f, 57.0f},
                  lettered);
    drawKnobScale(g, text,
                  {BaseLayout::knob5Slider, ArtworkGeometry::driveKnob, 20.0, 100.0, 20.0, 10.0,
                   25.0f, 28.5f, 35.0f},
                  lettered);

    if (lettered)
    {
        const auto threshold = knobCentre(BaseLayout::knob6Slider, ArtworkGeometry::compressKnob);
        // Unit labels sit straight below each knob's centre, 47 pixels down for threshold and 30
        // for low cut.
        drawLegendAt(g, "dB", text.small(), threshold.translated(0.0f, 47.0f), Palette::labelDim,
                     0.6f);
        drawLegend(
            g, "THRESHOLD", text.legend(),
            {threshold.x - 50.0f, (float)BaseLayout::knob6Slider.getBottom() + 3.0f, 100.0f, 10.0f},
            juce::Justification::centred, Palette::label);

        const auto lowCut = knobCentre(BaseLayout::knob5Slider, ArtworkGeometry::driveKnob);
        drawLegendAt(g, "Hz", text.small(), lowCut.translated(0.0f, 30.0f), Palette::labelDim,
                     0.6f);
        drawLegend(
            g, "LOW CUT", text.legend(),
            {lowCut.x - 40.0f, (float)BaseLayout::knob5Slider.getBottom() + 10.0f, 80.0f, 10.0f},
            juce::Justification::centred, Palette::label);
    }

    // Input and output gain mark 0 dB, two thirds of the way from -48 to +24. The
    // auto gain switch names itself, so no legend crowds the output knob's scale.
    constexpr float zeroDecibels = 48.0f / 72.0f;
    // Beside the knob, "DRY" would run into the output meter's scale.
    drawSmallKnobScale(g, text, {BaseLayout::knob7Slider, "WET", "DRY", "MIX", -1.0f, "", true},
                       lettered);
    // zeroDecibels is 48/72, about 0.667, because 0 dB lies 48 dB above the -48 end of a 72 dB
    // travel.
    drawSmallKnobScale(g, text, {BaseLayout::knob9Slider, "-48", "+24", "INPUT", zeroDecibels, "0"},
                       lettered);
    drawSmallKnobScale(
        g, text, {BaseLayout::knob10Slider, "-48", "+24", "OUTPUT", zeroDecibels, "0"}, lettered);
}

void drawSidechainSection(juce::Graphics& g, const Lettering& text, bool lettered)
{
    const juce::Rectangle<float> plate(5.0f, 540.0f, 290.0f, 87.0f);
    // A recessed plate groups the sidechain switch and its three knobs.
    drawRecess(g, plate, 5.0f, juce::Colour(0xff1b1c20));

    if (lettered)
    {
        const auto sw = toFloat(BaseLayout::moogButton);
        drawLegend(g, "SC", text.legend(), {sw.getX(), plate.getY() + 2.0f, sw.getWidth(), 10.0f},
                   juce::Justification::centred, Palette::label);
        drawLegend(g, "SIDECHAIN", text.small(), {80.0f, plate.getY() + 4.0f, 200.0f, 10.0f},
                   juce::Justification::centred, Palette::labelDim);
    }

    // These knobs get no middle mark, because they leave markProportion at its negative default.
    drawSmallKnobScale(g, text, {BaseLayout::knob2Slider, "0", "4", "SC GAIN"}, lettered);
    drawSmallKnobScale(g, text, {BaseLayout::knob3Slider, "20", "200", "SC FREQ"}, lettered);
    drawSmallKnobScale(g, text, {BaseLayout::knob4Slider, "0", "1", "SC Q"}, lettered);
}
} // namespace

juce::Image makePanel(PanelVariant variant, const ArtworkFonts& fonts)
{
    // letteredRounded turns on both flags and plain turns on neither; any other variant is
    // lettered with square corners.
    const auto rounded = variant == PanelVariant::letteredRounded;
    const auto lettered = variant != PanelVariant::plain;
    const Lettering text{fonts};

    // The square panel is RGB, so it is fully opaque.
    juce::Image panel(juce::Image::RGB, BaseLayout::designWidth, BaseLayout::designHeight, false,
                      juce::SoftwareImageType());
    // The surface is written pixel by pixel before any Graphics context is opened on the image.
    paintPanelSurface(panel);

    {
        // This context lives only inside the block, so its drawing is finished before the panel is
        // returned or copied.
        juce::Graphics g(panel);
        // The sections paint in this order, each one over those before it.
        drawTopStrip(g);
        drawHeader(g, text, lettered);
        drawVuMeter(g, text, lettered);
        if (lettered)
        {
            drawBrand(g, text);
            drawModeLegend(g, text);
        }

        drawGroove(g, 10.0f, 290.0f, 236.0f);
        drawLevelMeter(g, text, BaseLayout::inputMeter, "IN", true, lettered);
        drawLevelMeter(g, text, BaseLayout::outputMeter, "OUT", false, lettered);
        drawDynamicsSection(g, text, lettered);
        drawSidechainSection(g, text, lettered);

        // Edge bevel of the whole panel.
        g.setColour(juce::Colours::white.withAlpha(0.06f));
        // A faint light column runs down the left edge below the top strip, rows 33 to 629. Dark
        // lines fill the right column and the bottom row.
        g.fillRect(0, 33, 1, 597);
        g.setColour(juce::Colours::black.withAlpha(0.6f));
        g.fillRect(299, 0, 1, 630);
        g.fillRect(0, 629, 300, 1);
    }

    if (!rounded)
        return panel;

    // Cleared to transparent, so the 8-pixel corners that the rounded clip leaves out stay
    // see-through.
    juce::Image withCorners(juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true,
                            juce::SoftwareImageType());
    juce::Graphics g(withCorners);
    juce::Path outline;
    outline.addRoundedRectangle(panel.getBounds().toFloat(), 8.0f);
    g.reduceClipRegion(outline);
    // The opaque panel is copied in only inside the rounded outline.
    g.drawImageAt(panel, 0, 0);
    return withCorners;
}
