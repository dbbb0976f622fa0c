/*
 * Checks the editor's geometry and background painting at several window sizes. Every child keeps
 * the bounds of the 300 x 630 design and is scaled by one uniform transform, so the area it covers
 * is its base rectangle times the scale. The stacking table lists the expected children in z-order
 * with those rectangles, and describe names the children that carry no usable name. Other tests
 * check the resize limits and aspect ratio, and that the background shows wherever no child lies.
 * They also check that the editor's paint, over any backdrop and clipped to any part, matches a
 * whole-window background paint, with isOpaque agreeing with full coverage.
 */
#include "EditorFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace editortest;

namespace
{
// One expected child: the name describe gives it and its rectangle in design pixels.
struct Placement
{
    const char* what; // component name, or a type for the unnamed ones
    juce::Rectangle<int> base;
};

// From bottom to top, with the base rectangles of the 300 x 630 design.
const std::vector<Placement> stacking{
    {"Knob2", {91, 580, 21, 22}},
    {"Knob6", {70, 333, 110, 116}},
    {"Knob5", {199, 313, 52, 53}},
    {"Knob3", {186, 580, 21, 22}},
    {"Knob4", {250, 580, 21, 22}},
    {"Knob7", {213, 404, 21, 22}},
    {"Knob9", {45, 475, 21, 22}},
    {"Knob10", {213, 473, 21, 22}},
    {"needle", {50, 89, 201, 79}},
    {"input meter", {10, 294, 16, 147}},
    {"output meter", {278, 294, 16, 147}},
    {"preset box", {63, 4, 175, 25}},
    {"Save Button", {5, 7, 52, 21}},
    {"Delete Button", {33, 7, 52, 21}},
    {"Previous Preset Button", {242, 7, 52, 21}},
    {"Next Preset Button", {270, 7, 52, 21}},
    {"Moog Button", {23, 555, 41, 64}},
    {"Drive Button", {142, 502, 55, 31}},
    {"Comp Button", {98, 261, 108, 46}},
    {"oversampling box", {163, 35, 75, 21}},
};

// The preset box, meters, needle strip and oversampling box are named by their type. Because
// meters are visited bottom to top, the first meter found is called the input.
juce::String describe(juce::Component& c, int indexAmongMeters)
{
    if (dynamic_cast<PresetBox*>(&c) != nullptr)
        return "preset box";
    if (dynamic_cast<MeterComponent*>(&c) != nullptr)
        return indexAmongMeters == 0 ? "input meter" : "output meter";
    if (dynamic_cast<FilmStripComponent*>(&c) != nullptr)
        return "needle";
    // Reaching here means the preset box was already ruled out, so an unnamed combo box is the
    // oversampling box.
    if (dynamic_cast<juce::ComboBox*>(&c) != nullptr && c.getName().isEmpty())
        return "oversampling box";
    return c.getName();
}

// Runs the layout test once for each window scale.
class EditorLayout : public EditorTest, public testing::WithParamInterface<float>
{
};
} // namespace

TEST_P(EditorLayout, EveryChildKeepsItsBaseBoundsUnderAUniformScale)
{
    const float scale = GetParam();
    auto& e = open();
    // Width and height are rounded separately: 0.5 gives 150 x 315 and 1.5 gives 450 x 945.
    e.setSize(juce::roundToInt(300.0f * scale), juce::roundToInt(630.0f * scale));

    const auto children = controls(e);
    // controls leaves out the resize corner and bubbles, so the counts must match exactly, and
    // z-order is checked position by position.
    ASSERT_EQ(children.size(), stacking.size());

    // Meters seen so far, so the first one is named the input meter.
    int meters = 0;
    for (size_t i = 0; i < children.size(); ++i)
    {
        auto& c = *children[i];
        const auto name = describe(c, meters);
        if (dynamic_cast<MeterComponent*>(&c) != nullptr)
            ++meters;

        SCOPED_TRACE(name);
        EXPECT_EQ(name, juce::String(stacking[i].what));
        // Bounds stay at the design rectangle at every scale; only the transform changes.
        EXPECT_EQ(c.getBounds(), stacking[i].base);
        EXPECT_TRUE(c.getTransform() == juce::AffineTransform::scale(scale));
        EXPECT_TRUE(c.isVisible());

        // Applying the transform gives the area on screen, which must equal the base rectangle
        // times the scale to within float rounding.
        const auto covered = c.getBounds().toFloat().transformedBy(c.getTransform());
        const auto expected = stacking[i].base.toFloat() * scale;
        EXPECT_NEAR(covered.getX(), expected.getX(), 1e-3);
        EXPECT_NEAR(covered.getY(), expected.getY(), 1e-3);
        EXPECT_NEAR(covered.getRight(), expected.getRight(), 1e-3);
        EXPECT_NEAR(covered.getBottom(), expected.getBottom(), 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, EditorLayout, testing::Values(0.5f, 1.0f, 1.5f),
                         [](const testing::TestParamInfo<float>& p) {
                             // Names each case by its scale in percent, for example percent150.
                             return "percent" + std::to_string(juce::roundToInt(p.param * 100.0f));
                         });

TEST_F(EditorTest, OutputMeterCoversItsPlaceAtOneAndAHalf)
{
    auto& e = open();
    e.setSize(450, 945);

    // Index 10 in the stacking order is the output meter. Its base {278, 294, 16, 147} at 1.5
    // covers x 417 to 441 and y 441 to 661.5.
    auto& meter = *controls(e)[10];
    ASSERT_NE(dynamic_cast<MeterComponent*>(&meter), nullptr);
    const auto covered = meter.getBounds().toFloat().transformedBy(meter.getTransform());
    EXPECT_FLOAT_EQ(covered.getX(), 417.0f);
    EXPECT_FLOAT_EQ(covered.getRight(), 441.0f);
    EXPECT_FLOAT_EQ(covered.getY(), 441.0f);
    EXPECT_FLOAT_EQ(covered.getBottom(), 661.5f);
}

TEST_F(EditorTest, ResizingKeepsTheAspectRatioWithinTheLimits)
{
    auto& e = open();
    ASSERT_NE(e.getConstrainer(), nullptr);
    // 630 / 300 is 2.1, the factor the height checks below use.
    EXPECT_DOUBLE_EQ(e.getConstrainer()->getFixedAspectRatio(), 300.0 / 630.0);

    struct Request
    {
        juce::Rectangle<int> asked;
        int width, height; // 0: only the ratio and limits are checked
    };
    // 2000 x 3000 and 450 x 5000 are held to the largest size, 450 x 945, and 20 x 30 is raised to
    // the smallest, 150 x 315. 200 x 420 already has the ratio and is kept, while 360 x 700 is
    // only checked against the ratio and limits.
    for (const auto& r : {Request{{0, 0, 2000, 3000}, 450, 945}, Request{{0, 0, 20, 30}, 150, 315},
                          Request{{0, 0, 450, 5000}, 450, 945}, Request{{0, 0, 360, 700}, 0, 0},
                          Request{{0, 0, 200, 420}, 200, 420}})
    {
        e.setBoundsConstrained(r.asked);
        SCOPED_TRACE(r.asked.toString());
        EXPECT_GE(e.getWidth(), 150);
        EXPECT_LE(e.getWidth(), 450);
        EXPECT_GE(e.getHeight(), 315);
        EXPECT_LE(e.getHeight(), 945);
        // One pixel of slack allows for rounding the height to a whole pixel.
        EXPECT_NEAR(e.getHeight(), e.getWidth() * 2.1, 1.0);
        if (r.width != 0)
        {
            EXPECT_EQ(e.getBounds().getWidth(), r.width);
        }
        if (r.height != 0)
        {
            EXPECT_EQ(e.getBounds().getHeight(), r.height);
        }
    }
}

TEST_F(EditorTest, BackgroundIsDrawnWholeAndOpaqueAtBaseSize)
{
    const auto background =
        resource(BinaryData::BG3_png, BinaryData::BG3_pngSize).convertedToFormat(juce::Image::ARGB);
    auto& e = open();
    const auto image = render(e);

    // Every pixel that no child covers is the background's own.
    juce::RectangleList<int> covered;
    // Every child's bounds are excluded, including areas it leaves unpainted, so only bare
    // background is compared.
    for (auto* c : e.getChildren())
        covered.add(c->getBoundsInParent());

    int checked = 0, wrong = 0;
    for (int y = 0; y < 630; ++y)
        for (int x = 0; x < 300; ++x)
            if (!covered.containsPoint({x, y}))
            {
                ++checked;
                wrong += image.getPixelAt(x, y) == background.getPixelAt(x, y) ? 0 : 1;
            }
    // The window has 189000 pixels, so more than 100000 checked means the comparison spans most of
    // the panel.
    EXPECT_GT(checked, 100000);
    EXPECT_EQ(wrong, 0);
}

TEST_F(EditorTest, BackgroundIsStretchedOverTheWholeWindow)
{
    const auto background =
        resource(BinaryData::BG3_png, BinaryData::BG3_pngSize).convertedToFormat(juce::Image::ARGB);

    // Each scale reopens the window, and close drops it at the end of each pass.
    for (const float scale : {0.5f, 1.5f})
    {
        SCOPED_TRACE(scale);
        auto& e = open();
        e.setSize(juce::roundToInt(300.0f * scale), juce::roundToInt(630.0f * scale));
        const auto image = render(e);

        // Places in flat parts of the panel with no control over them, out to
        // the window's edges, in base pixels.
        for (const auto& p :
             {juce::Point<int>{0, 0}, juce::Point<int>{299, 100}, juce::Point<int>{0, 629},
              juce::Point<int>{150, 600}, juce::Point<int>{150, 200}, juce::Point<int>{40, 250},
              juce::Point<int>{260, 540}})
        {
            const auto expected = background.getPixelAt(p.x, p.y);
            // The centre of base pixel p falls at (p + 0.5) * scale - 0.5 in the window, clamped
            // to the last pixel. For x 299 that is 448.75 at 1.5, pixel 449 of 450, and 149.25 at
            // 0.5, pixel 149 of 150.
            const auto shown =
                image.getPixelAt(juce::jmin(image.getWidth() - 1,
                                            juce::roundToInt((float(p.x) + 0.5f) * scale - 0.5f)),
                                 juce::jmin(image.getHeight() - 1,
                                            juce::roundToInt((float(p.y) + 0.5f) * scale - 0.5f)));
            EXPECT_GE(shown.getAlpha(), 250); // the outermost pixels are resampled
            // 24 per channel allows for the colour change that stretching brings.
            EXPECT_NEAR(shown.getRed(), expected.getRed(), 24) << p.x << ", " << p.y;
            EXPECT_NEAR(shown.getGreen(), expected.getGreen(), 24) << p.x << ", " << p.y;
            EXPECT_NEAR(shown.getBlue(), expected.getBlue(), 24) << p.x << ", " << p.y;
        }
        close();
    }
}

namespace
{
// The window's background as a paint of the whole window used to draw it: the
// design image stretched over the window, straight onto what lies below.
void drawBackgroundDirectly(juce::Graphics& g, int width, int height)
{
    // An opaque black colour makes drawImage paint the image at full opacity.
    g.setColour(juce::Colours::black);
    // The whole 300 x 630 design image is stretched over width by height.
    g.drawImage(resource(BinaryData::BG3_png, BinaryData::BG3_pngSize), 0, 0, width, height, 0, 0,
                300, 630, false);
}

// A plain image filled with the backdrop colour alone.
juce::Image backdrop(int width, int height, juce::Colour colour)
{
    return paintInto(width, height, [&](juce::Graphics& g) { g.fillAll(colour); });
}

class WindowBackground : public EditorTest, public testing::WithParamInterface<juce::Point<int>>
{
};
} // namespace

TEST_P(WindowBackground, IsThePictureOfAWholeWindowPaintWhicheverPartIsRepainted)
{
    const int width = GetParam().x;
    const int height = GetParam().y;
    auto& e = open();
    e.setSize(width, height);

    // Laid over nothing, over black as a host's frame paints, over a translucent
    // colour; repainted whole, in a band across the middle, in a corner.
    for (const auto colour :
         {juce::Colours::transparentBlack, juce::Colours::black, juce::Colour(0x80336699)})
    {
        // The reference: the backdrop, then the whole-window background paint over it.
        const auto whole = paintInto(width, height,
                                     [&](juce::Graphics& g)
                                     {
                                         g.fillAll(colour);
                                         drawBackgroundDirectly(g, width, height);
                                     });
        for (const auto part : {juce::Rectangle<int>(0, 0, width, height),
                                juce::Rectangle<int>(width / 4, height / 3, width / 3, height / 5),
                                juce::Rectangle<int>(width - 37, height - 23, 37, 23)})
        {
            SCOPED_TRACE(colour.toDisplayString(true) + " " + part.toString());
            // The whole paint's pixels inside the part, the backdrop outside.
            auto expected = whole.createCopy();
            juce::RectangleList<int> outside(expected.getBounds());
            outside.subtract(part);
            for (const auto& r : outside)
                expected.clear(r, colour);
            // The editor paints over the same backdrop with its clip reduced to the part, as in a
            // partial repaint.
            auto shown = backdrop(width, height, colour);
            {
                juce::Graphics g(shown);
                g.reduceClipRegion(part);
                e.paint(g);
            }
            // firstDifference gives an empty string when the images match.
            EXPECT_EQ(firstDifference(shown, expected), juce::String());
        }
    }

    // It says it is opaque exactly when it covers every pixel fully, so a host
    // need not paint behind it.
    const auto alone = paintInto(width, height, [&](juce::Graphics& g) { e.paint(g); });
    // Any pixel below alpha 255 means the paint does not cover the window, and isOpaque must then
    // be false.
    bool coversEveryPixel = true;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            coversEveryPixel = coversEveryPixel && alone.getPixelAt(x, y).getAlpha() == 255;
    EXPECT_EQ(e.isOpaque(), coversEveryPixel);
}

// Sizes range from the smallest, 150 x 315, to the largest, 450 x 945, with uneven ones between;
// each case is named by its width.
INSTANTIATE_TEST_SUITE_P(Sizes, WindowBackground,
                         testing::Values(juce::Point<int>{300, 630}, juce::Point<int>{150, 315},
                                         juce::Point<int>{151, 317}, juce::Point<int>{225, 472},
                                         juce::Point<int>{301, 632}, juce::Point<int>{333, 699},
                                         juce::Point<int>{377, 791}, juce::Point<int>{449, 942},
                                         juce::Point<int>{450, 945}),
                         [](const testing::TestParamInfo<juce::Point<int>>& p)
                         { return "width" + std::to_string(p.param.x); });

// At 300 x 630 the design image maps one pixel to one window pixel, and the editor must report
// itself opaque.
TEST_F(EditorTest, WindowAtBaseSizeIsOpaque)
{
    EXPECT_TRUE(open().isOpaque());
}
