/*
 * Drives the editor's knobs, switches, oversampling selector and preset buttons the way a user or
 * host would, and checks each against the processor's parameters and the pixels it draws. Each
 * test builds the window through the fixture's open(), changes a value on one side and reads it
 * back on the other. Changes that cross threads or are posted as messages are waited for with
 * pumpUntil or runPostedMessages before anything is checked. The knob table pairs each slider name
 * with its parameter, the size of its film-strip frame, its text suffix and whether pressing it
 * shows a value bubble.
 */
#include "EditorFixture.h"
#include "ParameterIds.h"
#include "PresetFileDialogs.h"
#include "ProcessorPresetManager.h"

#include <gtest/gtest.h>

#include <thread>

using namespace editortest;

namespace
{
// One row of the knob table. frameWidth picks the strip in stripOfSize, and frameHeight is the
// step by which frames are stacked down that strip.
struct KnobBinding
{
    const char* name;
    const char* parameterId;
    float quarter; // a quarter of the way along the range: frame 31.5, shown as 32
    int frameWidth, frameHeight;
    const char* suffix;
    bool showsPopup;
};

// Which strip each knob draws tells which look it has.
const std::vector<KnobBinding> knobs{
    {"Knob2", ParameterIds::knob2, 1.0f, 21, 22, "", true},
    {"Knob3", ParameterIds::knob3, 65.0f, 21, 22, " Hz", true},
    {"Knob4", ParameterIds::knob4, 0.25f, 21, 22, "", true},
    {"Knob5", ParameterIds::knob5, 40.0f, 52, 53, " Hz", true},
    {"Knob6", ParameterIds::knob6, 7.5f, 110, 116, "", false},
    {"Knob7", ParameterIds::knob7, 25.0f, 21, 22, " %", true},
    {"Knob9", ParameterIds::knob9, -30.0f, 21, 22, " dB", true},
    {"Knob10", ParameterIds::knob10, -30.0f, 21, 22, " dB", true},
};

// Chooses the film strip by frame width: 21 gives the small strip, 52 the drive strip, and any
// other width, as Knob6's 110, the compressor strip.
juce::Image stripOfSize(int width)
{
    return width == 21 ? knobSmallStrip() : width == 52 ? knobDriveStrip() : knobCompressStrip();
}

// Counts visible value bubbles among the editor's direct children, so a drag's popup is only
// counted when it is added to the editor itself.
int countBubbles(juce::Component& editor)
{
    int n = 0;
    for (auto* c : editor.getChildren())
        if (dynamic_cast<juce::BubbleComponent*>(c) != nullptr && c->isVisible())
            ++n;
    return n;
}

// Answers the preset manager's file questions instead of a person.
struct ScriptedDialogs : PresetFileDialogs
{
    // Records each save question and answers with saveAs, so the test chooses where the new preset
    // is written.
    juce::File chooseFileToSave(const juce::File&, const juce::String&) override
    {
        ++saves;
        return saveAs;
    }
    // Answers an open question with an empty file; the preset test expects this never to be asked.
    juce::File chooseFileToOpen(const juce::File&, const juce::String&) override
    {
        ++opens;
        return {};
    }
    // Refuses any overwrite, so a save can only create a file that does not exist yet.
    bool confirmOverwrite(const juce::File&) override { return false; }
    juce::File saveAs;
    int saves = 0, opens = 0;
};
} // namespace

TEST_F(EditorTest, KnobsAreBoundToTheirParametersAndDrawnByTheirLook)
{
    auto& e = open();
    for (const auto& k : knobs)
    {
        SCOPED_TRACE(k.name);
        auto& slider = knob(e, k.name);
        EXPECT_EQ(slider.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ(slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ(slider.getTextValueSuffix(), juce::String(k.suffix));

        auto& param = parameter(processor, k.parameterId);
        EXPECT_DOUBLE_EQ(slider.getMinimum(), param.getNormalisableRange().start);
        EXPECT_DOUBLE_EQ(slider.getMaximum(), param.getNormalisableRange().end);

        // The slider must follow the parameter through its attachment before its value is read
        // back.
        setPlainValue(processor, k.parameterId, k.quarter);
        EXPECT_NEAR(slider.getValue(), k.quarter, 1e-4);

        // A quarter value on a 127-frame strip sits at frame 31.5 of 0..126, which the knob shows
        // as 32. Frames are stacked vertically, so frame 32 starts 32 * frameHeight down, and a
        // difference of 1 per channel allows for rounding.
        const auto image = render(slider);
        const auto strip = stripOfSize(k.frameWidth);
        EXPECT_EQ(bestFrame(image, 0, 0, strip, 127, k.frameWidth, k.frameHeight), 32);
        EXPECT_LE(maxChannelDifference(image, 0, 0, strip, 0, 32 * k.frameHeight, k.frameWidth,
                                       k.frameHeight),
                  1);
    }
}

TEST_F(EditorTest, KnobsOpenAtTheParametersCurrentValues)
{
    // Set before the window exists, so the knob must take the value when it is built rather than
    // from a later change.
    setPlainValue(processor, ParameterIds::knob10, 12.0f);
    auto& e = open();

    // Input gain at its default 0 dB on -48..24 shows frame 84.
    auto& input = knob(e, "Knob9");
    EXPECT_EQ(bestFrame(render(input), 0, 0, knobSmallStrip(), 127, 21, 22), 84);
    EXPECT_DOUBLE_EQ(knob(e, "Knob10").getValue(), 12.0);
    EXPECT_FALSE(child<juce::ToggleButton>(e, "Comp Button").getToggleState());
    EXPECT_EQ(oversamplingBox(e).getText(), "1x");
}

TEST_F(EditorTest, DraggingShowsTheValueWithItsSuffixExceptOnTheThreshold)
{
    auto& e = open();
    for (const auto& k : knobs)
    {
        SCOPED_TRACE(k.name);
        auto& slider = knob(e, k.name);
        const juce::Point<float> centre{10.0f, 10.0f};

        // A single-click press at (10, 10) starts a drag; Knob6 is the only row that expects no
        // bubble.
        slider.mouseDown(mouseEvent(slider, centre, juce::ModifierKeys::leftButtonModifier, 1));
        EXPECT_EQ(countBubbles(e), k.showsPopup ? 1 : 0);
        // Releasing ends each drag, so every knob is pressed on its own.
        slider.mouseUp(mouseEvent(slider, centre, {}, 1));
    }

    auto& sidechainFrequency = knob(e, "Knob3");
    // The suffix is appended to the plain value: 60 becomes "60 Hz".
    EXPECT_EQ(sidechainFrequency.getTextFromValue(60.0), "60 Hz");
}

TEST_F(EditorTest, DoubleClickOrAltClickReturnsAKnobToItsDefault)
{
    auto& e = open();
    setPlainValue(processor, ParameterIds::knob2, 3.25f);
    setPlainValue(processor, ParameterIds::knob9, -20.0f);

    auto& sidechainGain = knob(e, "Knob2");
    // A double click must bring Knob2 from 3.25 back to its default 1.5, and an Alt-click must
    // bring Knob9 from -20 dB back to 0 dB.
    sidechainGain.mouseDoubleClick(
        mouseEvent(sidechainGain, {5.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FLOAT_EQ(plainValue(processor, ParameterIds::knob2), 1.5f);

    auto& inputGain = knob(e, "Knob9");
    const juce::ModifierKeys altClick(juce::ModifierKeys::leftButtonModifier |
                                      juce::ModifierKeys::altModifier);
    inputGain.mouseDown(mouseEvent(inputGain, {5.0f, 5.0f}, altClick, 1));
    inputGain.mouseUp(mouseEvent(inputGain, {5.0f, 5.0f}, {}, 1));
    EXPECT_FLOAT_EQ(plainValue(processor, ParameterIds::knob9), 0.0f);
}

TEST_F(EditorTest, HostAutomationMovesSwitchesAndKnobs)
{
    auto& e = open();
    auto& comp = child<quorindale::Marrowtogglebutton>(e, "Comp Button");
    const auto compImage = resource(BinaryData::switch_CL_png, BinaryData::switch_CL_pngSize);

    // The Comp switch image holds two 108-pixel-wide states side by side: off at x 0, which must
    // show first, and on at x 108.
    ASSERT_LE(maxChannelDifference(render(comp), 0, 0, compImage, 0, 0, 108, 46), 1);

    // From a thread of the host's: the attachments bring it to the message thread.
    std::thread host(
        [this]
        {
            setPlainValue(processor, ParameterIds::compPower, 1.0f);
            setPlainValue(processor, ParameterIds::knob10, -12.0f);
        });
    // Joining only ends the host's writes. The controls change later on the message thread, so the
    // checks below pump messages until both changes have arrived.
    host.join();

    auto& output = knob(e, "Knob10");
    ASSERT_TRUE(pumpUntil([&] { return comp.getToggleState() && output.getValue() == -12.0; }));
    EXPECT_LE(maxChannelDifference(render(comp), 0, 0, compImage, 108, 0, 108, 46), 1);
    // With a -48..24 range, as the quarter value of -30 implies, -12 dB is half way (36 of 72),
    // which is frame 63 of 0..126.
    EXPECT_EQ(bestFrame(render(output), 0, 0, knobSmallStrip(), 127, 21, 22), 63);
}

TEST_F(EditorTest, SwitchClicksSetTheirParameters)
{
    auto& e = open();
    for (const auto& [name, parameterId] : {std::pair{"Moog Button", ParameterIds::filterPower},
                                            std::pair{"Drive Button", ParameterIds::drivePower},
                                            std::pair{"Comp Button", ParameterIds::compPower}})
    {
        const char* const id = parameterId; // C++17 lambdas cannot capture a structured binding
        SCOPED_TRACE(name);
        auto& button = child<quorindale::Marrowtogglebutton>(e, name);
        // triggerClick posts the click to the message loop, so each toggle is waited for rather
        // than read at once.
        button.triggerClick();
        ASSERT_TRUE(pumpUntil([&] { return plainValue(processor, id) == 1.0f; }));
        button.triggerClick();
        ASSERT_TRUE(pumpUntil([&] { return plainValue(processor, id) == 0.0f; }));
    }
}

TEST_F(EditorTest, OversamplingSelectorFollowsTheChoiceParameter)
{
    auto& e = open();
    auto& box = oversamplingBox(e);
    ASSERT_EQ(box.getNumItems(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(box.getItemText(i), processor.oversamplingChoices[i]);
        // Item ids run one above the index, since a combo box id of 0 means nothing is selected.
        EXPECT_EQ(box.getItemId(i), i + 1);
    }

    // Choosing the third item synchronously sets the choice parameter to its index, 2.
    box.setSelectedItemIndex(2, juce::sendNotificationSync);
    EXPECT_EQ(plainValue(processor, ParameterIds::os), 2.0f);

    // Setting index 3 from the processor side must make the box show the fourth choice, 8x.
    setPlainValue(processor, ParameterIds::os, 3.0f);
    EXPECT_EQ(box.getText(), "8x");
}

TEST_F(EditorTest, PresetButtonsDriveThePresetBox)
{
    auto& manager = processor.getPresetManager();
    // Two presets are saved before the window opens, so the box lists them alongside the default.
    const auto folder = manager.presetDirectory;
    for (const auto* name : {"Alpha", "Beta"})
        manager.savePresetToFile(folder.getChildFile(juce::String(name) + ".zvp"));

    auto dialogs = std::make_unique<ScriptedDialogs>();
    auto* script = dialogs.get();
    script->saveAs = folder.getChildFile("Gamma.zvp");
    // The manager takes ownership of the dialogs; script keeps a raw pointer so the counters can
    // still be read.
    manager.setFileDialogs(std::move(dialogs));

    auto& e = open();
    auto& box = presetBox(e);
    const int items = box.getNumItems();
    ASSERT_GE(items, 3); // Alpha, Beta and the default preset

    // Each button's click is posted as a message, and runPostedMessages must succeed before the
    // next check.
    auto click = [&](const char* name)
    {
        child<quorindale::MarrowvaneSimpleButton>(e, name).triggerClick();
        ASSERT_TRUE(runPostedMessages());
    };

    box.setSelectedItemIndex(0, juce::dontSendNotification);
    click("Next Preset Button");
    EXPECT_EQ(box.getSelectedItemIndex(), 1);
    click("Previous Preset Button");
    EXPECT_EQ(box.getSelectedItemIndex(), 0);
    // Previous from the first item wraps around to the last one.
    click("Previous Preset Button");
    EXPECT_EQ(box.getSelectedItemIndex(), items - 1);

    // Save must ask the scripted dialog exactly once and write Gamma.zvp. The box then takes up
    // the new name, which is waited for.
    click("Save Button");
    EXPECT_EQ(script->saves, 1);
    EXPECT_TRUE(folder.getChildFile("Gamma.zvp").existsAsFile());

    ASSERT_TRUE(pumpUntil([&] { return box.getText() == "Gamma"; }));
    // Delete removes the file and leaves nothing selected, with no open question asked along the
    // way.
    click("Delete Button");
    EXPECT_FALSE(folder.getChildFile("Gamma.zvp").exists());
    EXPECT_EQ(box.getSelectedItemIndex(), -1);
    EXPECT_EQ(script->opens, 0);
}
