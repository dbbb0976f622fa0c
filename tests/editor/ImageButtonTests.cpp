/*
 * Tests two image buttons that each draw one half of a picture made of two halves side by side.
 * The push button picks its half from its button state, the right half only while it is held down.
 * The switch picks its half from its toggle state alone. Both draw nothing without a picture, and
 * the push button takes clicks only on the half it draws.
 */
#include "EditorTestSupport.h"
#include "Marrowtogglebutton.h"
#include "MarrowvaneSimpleButton.h"

#include <gtest/gtest.h>

namespace
{
juce::Image saveImage()
{
    return editortest::resource(BinaryData::btn_save_png, BinaryData::btn_save_pngSize);
}

juce::Image compSwitchImage()
{
    return editortest::resource(BinaryData::switch_CL_png, BinaryData::switch_CL_pngSize);
}

// True when the region shows the given half of a two-half image, pixel for pixel.
bool showsHalf(const juce::Image& rendered, const juce::Image& picture, int half)
{
    // Half the picture's width, for example 52 / 2 = 26 for the save picture, so half 1 is read
    // from x 26 onward and compared with the rendered image's top-left corner.
    const int w = picture.getWidth() / 2;
    return editortest::maxChannelDifference(rendered, 0, 0, picture, half * w, 0, w,
                                            picture.getHeight()) <= 1;
}
} // namespace

TEST(PushButton, ShowsThePressedHalfOnlyWhileHeldAndLeavesItsRightHalfEmpty)
{
    quorindale::MarrowvaneSimpleButton button("Save Button");
    button.buttonImage = saveImage();
    // Twice the width of one 26-pixel half, so the right half of the component must stay empty.
    button.setSize(52, 21);

    // The two halves of the artwork differ, so the comparison can tell them apart.
    ASSERT_GT(editortest::difference(saveImage(), 0, 0, saveImage(), 26, 0, 26, 21), 0.0);

    struct Step
    {
        juce::Button::ButtonState state;
        int half;
    };
    // The closing buttonNormal checks that the button returns to the unpressed half once it is
    // released; buttonOver must not change the half.
    for (const auto& step :
         {Step{juce::Button::buttonNormal, 0}, Step{juce::Button::buttonOver, 0},
          Step{juce::Button::buttonDown, 1}, Step{juce::Button::buttonNormal, 0}})
    {
        button.setState(step.state);
        const auto image = editortest::render(button);
        EXPECT_TRUE(showsHalf(image, saveImage(), step.half)) << "state " << step.state;
        EXPECT_TRUE(editortest::isTransparent(image, {26, 0, 26, 21})) << "state " << step.state;
    }
}

TEST(PushButton, OnlyTheDrawnHalfTakesClicks)
{
    // No picture is set, so the results can depend only on the 52-pixel width: x 0 to 25 take
    // clicks, x 26 onward do not.
    quorindale::MarrowvaneSimpleButton button("Delete Button");
    button.setSize(52, 21);

    EXPECT_TRUE(button.hitTest(0, 0));
    EXPECT_TRUE(button.hitTest(25, 20));
    EXPECT_FALSE(button.hitTest(26, 10));
    EXPECT_FALSE(button.hitTest(51, 10));
}

TEST(ImageButtons, DrawNothingWithoutAnImage)
{
    quorindale::MarrowvaneSimpleButton push("Save Button");
    push.setSize(52, 21);
    quorindale::Marrowtogglebutton toggle("Comp Button");
    toggle.setSize(108, 46);
    toggle.setToggleState(true, juce::dontSendNotification);

    EXPECT_TRUE(editortest::isTransparent(editortest::render(push), {0, 0, 52, 21}));
    EXPECT_TRUE(editortest::isTransparent(editortest::render(toggle), {0, 0, 108, 46}));
}

TEST(Switch, ShowsTheHalfOfItsStateWhateverTheMouseDoes)
{
    quorindale::Marrowtogglebutton button("Comp Button");
    button.buttonImage = compSwitchImage();
    button.setSize(108, 46);

    // The switch picture is 216 pixels wide, made of two 108-pixel halves.
    ASSERT_GT(editortest::difference(compSwitchImage(), 0, 0, compSwitchImage(), 108, 0, 108, 46),
              0.0);

    struct Step
    {
        bool on;
        juce::Button::ButtonState state;
        int half;
    };
    // A press while off and a hover while on must leave the half chosen by the toggle state.
    for (const auto& step :
         {Step{false, juce::Button::buttonNormal, 0}, Step{false, juce::Button::buttonDown, 0},
          Step{true, juce::Button::buttonNormal, 1}, Step{true, juce::Button::buttonOver, 1}})
    {
        button.setToggleState(step.on, juce::dontSendNotification);
        button.setState(step.state);
        EXPECT_TRUE(showsHalf(editortest::render(button), compSwitchImage(), step.half))
            << "on " << step.on << ", state " << step.state;
    }
}

TEST(Switch, DrawsItsHalfUnscaledInALargerBox)
{
    quorindale::Marrowtogglebutton button("Comp Button");
    button.buttonImage = compSwitchImage();
    // Larger than the 108 × 46 half, so the half must sit unscaled at the top left, leaving x 108
    // to 149 and y 46 to 59 empty.
    button.setSize(150, 60);
    button.setToggleState(true, juce::dontSendNotification);

    const auto image = editortest::render(button);
    EXPECT_TRUE(showsHalf(image, compSwitchImage(), 1));
    EXPECT_TRUE(editortest::isTransparent(image, {108, 0, 42, 60}));
    EXPECT_TRUE(editortest::isTransparent(image, {0, 46, 150, 14}));
}
