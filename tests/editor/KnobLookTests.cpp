/*
 * Checks that three slider looks each draw one frame of a 127-frame knob strip, taken unscaled
 * from the strip at the slider's top left. The parameterised cases set a range, interval, skew and
 * value and expect a frame. The expected frames agree with the value's linear share of the range
 * times 126, rounded up. For example, 1.5 in 0 to 4 gives 0.375 × 126 = 47.25, hence 48, and 0 in
 * −48 to 24 gives 84 despite a skew of 1.8. Knob sets a slider up as a rotary drag control with no
 * text box and detaches its look before destruction.
 */
#include "CustomLookAndFeel.h"
#include "CustomLookAndFeel2.h"
#include "CustomLookAndFeel3.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
enum class Look
{
    small,
    drive,
    compress
};

struct KnobCase
{
    const char* name;
    Look look;
    double minimum, maximum, interval, skew;
    double value;
    int expectedFrame;
};

// Falls through to an empty pointer only for a value outside the three enumerators.
std::unique_ptr<juce::LookAndFeel> makeLook(Look look)
{
    switch (look)
    {
    case Look::small:
        return std::make_unique<quorindale::CustomLookAndFeel>();
    case Look::drive:
        return std::make_unique<quorindale::CustomLookAndFeel2>();
    case Look::compress:
        return std::make_unique<quorindale::CustomLookAndFeel3>();
    }
    return {};
}

// width and height are those of one frame; frames are stacked downward, so frame k starts at row k
// × height.
struct StripInfo
{
    juce::Image strip;
    int width, height;
};

StripInfo stripFor(Look look)
{
    switch (look)
    {
    case Look::small:
        return {editortest::knobSmallStrip(), 21, 22};
    case Look::drive:
        return {editortest::knobDriveStrip(), 52, 53};
    case Look::compress:
        return {editortest::knobCompressStrip(), 110, 116};
    }
    return {};
}

// A knob as the window configures it, without a parameter behind it.
struct Knob
{
    // look is declared before slider, so the slider is destroyed first and never outlives the look
    // it points to.
    explicit Knob(Look l, int width, int height) : look(makeLook(l))
    {
        slider.setSliderStyle(juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        slider.setLookAndFeel(look.get());
        slider.setSize(width, height);
    }
    // Clears the slider's pointer to the look before either member is destroyed.
    ~Knob() { slider.setLookAndFeel(nullptr); }

    std::unique_ptr<juce::LookAndFeel> look;
    juce::Slider slider;
};

class KnobFrameChoice : public testing::TestWithParam<KnobCase>
{
};
} // namespace

TEST_P(KnobFrameChoice, ShowsTheFrameOfTheValueAtItsOwnSize)
{
    const auto& c = GetParam();
    const auto info = stripFor(c.look);

    // The slider is exactly one frame in size, so the look has no room to scale the frame.
    Knob knob(c.look, info.width, info.height);
    knob.slider.setRange(c.minimum, c.maximum, c.interval);
    knob.slider.setSkewFactor(c.skew);
    knob.slider.setValue(c.value, juce::dontSendNotification);

    const auto image = editortest::render(knob.slider);

    // bestFrame picks the closest of the 127 frames; the following check then demands that frame
    // match within 1 per channel.
    EXPECT_EQ(editortest::bestFrame(image, 0, 0, info.strip, 127, info.width, info.height),
              c.expectedFrame);
    EXPECT_LE(editortest::maxChannelDifference(image, 0, 0, info.strip, 0,
                                               c.expectedFrame * info.height, info.width,
                                               info.height),
              1);
}

INSTANTIATE_TEST_SUITE_P(
    Knobs, KnobFrameChoice,
    testing::Values(
        // The minimum is the top frame; anything above it shows at least frame 1.
        KnobCase{"smallMinimum", Look::small, 0.0, 4.0, 0.01, 1.0, 0.0, 0},
        KnobCase{"smallOneStepAboveMinimum", Look::small, 0.0, 4.0, 0.01, 1.0, 0.01, 1},
        KnobCase{"smallAtOneAndAHalf", Look::small, 0.0, 4.0, 0.01, 1.0, 1.5, 48},
        KnobCase{"smallCentre", Look::small, 0.0, 4.0, 0.01, 1.0, 2.0, 63},
        KnobCase{"smallMaximum", Look::small, 0.0, 4.0, 0.01, 1.0, 4.0, 126},
        // The frame follows the value, not the skewed drag position.
        KnobCase{"smallSkewedAtZeroDecibels", Look::small, -48.0, 24.0, 0.1, 1.8, 0.0, 84},
        KnobCase{"driveCentre", Look::drive, 20.0, 100.0, 0.1, 0.3, 60.0, 63},
        KnobCase{"driveMinimum", Look::drive, 20.0, 100.0, 0.1, 0.3, 20.0, 0},
        KnobCase{"driveMaximum", Look::drive, 20.0, 100.0, 0.1, 0.3, 100.0, 126},
        KnobCase{"compressCentre", Look::compress, 0.0, 30.0, 0.001, 1.0, 15.0, 63},
        KnobCase{"compressOneStepAboveMinimum", Look::compress, 0.0, 30.0, 0.001, 1.0, 0.001, 1},
        KnobCase{"compressMaximum", Look::compress, 0.0, 30.0, 0.001, 1.0, 30.0, 126}),
    [](const testing::TestParamInfo<KnobCase>& p) { return std::string(p.param.name); });

TEST(KnobLook, LargerKnobShowsItsFrameUnscaledAtTheTopLeft)
{
    Knob knob(Look::drive, 80, 70);
    // An interval of 0 leaves the value continuous, so 0.5 is not snapped and shows frame 63 (0.5
    // × 126).
    knob.slider.setRange(0.0, 1.0, 0.0);
    knob.slider.setValue(0.5, juce::dontSendNotification);

    const auto image = editortest::render(knob.slider);
    const auto strip = editortest::knobDriveStrip();

    EXPECT_LE(editortest::maxChannelDifference(image, 0, 0, strip, 0, 63 * 53, 52, 53), 1);
    EXPECT_TRUE(editortest::isTransparent(image, {52, 0, 28, 70}));
    // The 52 × 53 frame stays at the top left; the strip to its right (x 52 to 79) and the band
    // below it (y 53 to 69) stay empty.
    EXPECT_TRUE(editortest::isTransparent(image, {0, 53, 80, 17}));
}
