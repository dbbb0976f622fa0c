// The window's wiring: each child reads the processor value it is meant to show,
// draws the picture it is meant to draw and is given the look, timing and storage
// the window is meant to give it. One test per connection; those that need the
// pointer (WindowPointerWiring) run only with a display.

#include "BaseLayout.h"
#include "CustomLookAndFeelTT.h"
#include "PresetLookAndFeel.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace editortest;

namespace
{
class WindowWiring : public EditorTest
{
};

class WindowPointerWiring : public WindowTest
{
};

template <typename Type> Type& childAt(juce::Component& editor, const BaseLayout::BaseRect& place)
{
    for (auto* c : controls(editor))
        if (auto* typed = dynamic_cast<Type*>(c);
            typed != nullptr &&
            c->getBounds() == juce::Rectangle<int>(place.x, place.y, place.width, place.height))
            return *typed;
    throw std::runtime_error("no child at that place");
}

// The rows a level meter lights in one of its columns (x 1 is the left bar, x 9 the
// right one): a bar's frame k lights its bottom k rows.
int litRows(const juce::Image& meter, int x)
{
    const auto bar = BaseLayout::meterLeftBar;
    int lit = 0;
    for (int y = bar.y; y < bar.getBottom(); ++y)
        lit += meter.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    return lit;
}

void setLevels(MeterLevels& levels, float value)
{
    levels.peak = value;
    levels.rms = value;
}

juce::TooltipWindow* visibleTip()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* tip = dynamic_cast<juce::TooltipWindow*>(desktop.getComponent(i));
            tip != nullptr && tip->isVisible())
            return tip;
    return nullptr;
}

// Whether the tooltip window shows a new tip at its first look more than 100 ms
// after the look that found it, against the framework's own clock, which the
// window reads too. A window that waits the framework's default of 700 ms cannot
// show it at a look that comes less than 700 ms after the finding one; where the
// machine stretched the two looks further apart than that, the answer proves
// nothing and is empty.
std::optional<bool> showsNewTipSoon(juce::TooltipWindow& tip, juce::Timer& looks,
                                    juce::SettableTooltipClient& owner, const juce::String& text)
{
    const auto waitPast = [](juce::uint32 time)
    {
        while (juce::Time::getMillisecondCounter() <= time)
            juce::Thread::sleep(1);
    };

    // A tip that has just gone comes back at once, without the delay, for 500 ms.
    tip.hideTip();
    waitPast(juce::Time::getMillisecondCounter() + 500);

    owner.setTooltip(text);
    const auto before = juce::Time::getMillisecondCounter();
    looks.timerCallback();
    const auto found = juce::Time::getMillisecondCounter();

    waitPast(found + 100);
    looks.timerCallback();
    const auto after = juce::Time::getMillisecondCounter();
    if (after > before + 700)
        return std::nullopt;
    return tip.isVisible();
}

int visibleBubbles(juce::Component& editor)
{
    int n = 0;
    for (auto* c : editor.getChildren())
        n += dynamic_cast<juce::BubbleComponent*>(c) != nullptr && c->isVisible() ? 1 : 0;
    return n;
}
} // namespace

TEST_F(WindowWiring, MetersShowTheirOwnLevels)
{
    // Four levels that light four different heights of the 141-frame bar.
    setLevels(processor.inputLevelsLeft, 0.2f);   // 28 rows
    setLevels(processor.inputLevelsRight, 0.4f);  // 56
    setLevels(processor.outputLevelsLeft, 0.6f);  // 84
    setLevels(processor.outputLevelsRight, 0.8f); // 112
    auto& e = open();

    const auto input = render(childAt<MeterComponent>(e, BaseLayout::inputMeter));
    EXPECT_EQ(litRows(input, 1), 28);
    EXPECT_EQ(litRows(input, 9), 56);

    const auto output = render(childAt<MeterComponent>(e, BaseLayout::outputMeter));
    EXPECT_EQ(litRows(output, 1), 84);
    EXPECT_EQ(litRows(output, 9), 112);
}

TEST_F(WindowWiring, NeedleUsesAllNinetySixFrames)
{
    auto& e = open();
    auto& needle = childAt<FilmStripComponent>(e, BaseLayout::gainReductionMeter);

    // Half scale is frame 48 of 96; a strip cut into any other count shows another.
    for (const auto& [level, frame] : {std::pair{0.5f, 48}, std::pair{0.99f, 95}})
    {
        SCOPED_TRACE(level);
        processor.gainReductionLevel = level;
        const auto image = render(needle);
        EXPECT_EQ(bestFrame(image, 0, 0, needleStrip(), 96, 201, 79), frame);
        EXPECT_LE(maxChannelDifference(image, 0, 0, needleStrip(), 0, frame * 79, 201, 79), 1);
    }
}

TEST_F(WindowWiring, PushButtonsShowTheirOwnPictures)
{
    auto& e = open();
    const std::pair<const char*, juce::Image> buttons[] = {
        {"Save Button", resource(BinaryData::btn_save_png, BinaryData::btn_save_pngSize)},
        {"Delete Button", resource(BinaryData::btn_delete_png, BinaryData::btn_delete_pngSize)},
        {"Previous Preset Button",
         resource(BinaryData::btn_left_png, BinaryData::btn_left_pngSize)},
        {"Next Preset Button", resource(BinaryData::btn_right_png, BinaryData::btn_right_pngSize)},
    };

    for (const auto& [name, picture] : buttons)
    {
        SCOPED_TRACE(name);
        auto& button = child<quorindale::MarrowvaneSimpleButton>(e, name);
        EXPECT_LE(maxChannelDifference(render(button), 0, 0, picture, 0, 0, 26, 21), 1);
    }
}

TEST_F(WindowWiring, ComboBoxesUseTheMenuLook)
{
    auto& e = open();
    for (auto* box : {static_cast<juce::ComboBox*>(&presetBox(e)), &oversamplingBox(e)})
    {
        SCOPED_TRACE(box == &presetBox(e) ? "preset box" : "oversampling box");
        EXPECT_NE(dynamic_cast<quorindale::PresetLookAndFeel*>(&box->getLookAndFeel()), nullptr);

        // Left of the text the box lets the panel show through: no fill, no outline.
        const auto image = render(*box);
        EXPECT_TRUE(isTransparent(image, {2, image.getHeight() / 2 - 2, 3, 4}));
    }
}

TEST_F(WindowPointerWiring, TooltipUsesItsLookAndAppearsQuickly)
{
    auto& e = show(1.0f);
    auto& threshold = knob(e, "Knob6");
    threshold.setTooltip("Threshold");

    // Once the pointer rests on the knob a tip appears.
    const auto target = onScreen({125.0f, 391.0f});
    ASSERT_TRUE(moveTo(target));
    ASSERT_TRUE(threshold.isMouseOver());
    ASSERT_TRUE(waitFor([] { return visibleTip() != nullptr; })) << pointerReport();
    auto* tip = visibleTip();
    EXPECT_NE(dynamic_cast<quorindale::CustomLookAndFeelTT*>(&tip->getLookAndFeel()), nullptr);

    // Its own look places it 50 pixels left of and below the pointer and fills it
    // with translucent black.
    EXPECT_EQ(tip->getScreenPosition(), target + juce::Point<int>(-50, 50));
    const auto image = render(*tip);
    const auto fill = image.getPixelAt(image.getWidth() - 3, image.getHeight() / 2);
    EXPECT_LE(std::max({fill.getRed(), fill.getGreen(), fill.getBlue()}), 4);

    // It follows after the window's short delay, not the framework's default of
    // 700 ms. The tooltip window looks for a tip on a timer of its own; here its
    // timer is stopped and its looks are made by hand, so that how late a busy
    // machine runs a timer does not count.
    auto& looks = (juce::Timer&)*tip; // a private base: only a C-style cast reaches it
    looks.stopTimer();
    std::optional<bool> shown;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt)
        shown = showsNewTipSoon(*tip, looks, threshold, "Threshold " + juce::String(attempt));
    ASSERT_TRUE(shown.has_value()) << "the machine never let two looks come within 700 ms";
    EXPECT_TRUE(*shown) << "a new tip did not follow 100 ms after the tooltip window found it";
    tip->hideTip();
}

TEST_F(WindowPointerWiring, ValueBubbleShowsOnDragNotOnHover)
{
    auto& e = show(1.0f);
    auto& frequency = knob(e, "Knob3");

    const auto centre = onScreen({196.5f, 591.0f});
    // A slider that shows its value on hover does so as it handles a move over
    // it, and moveTo returns once the framework has handled the move.
    ASSERT_TRUE(moveTo(centre));
    ASSERT_TRUE(moveTo(centre + juce::Point<int>(1, 0)));
    ASSERT_TRUE(frequency.isMouseOver());
    EXPECT_EQ(visibleBubbles(e), 0);

    ASSERT_TRUE(press());
    EXPECT_EQ(visibleBubbles(e), 1);
    ASSERT_TRUE(release());
}

TEST_F(WindowWiring, SettingsAreCommonToAllUsers)
{
    const auto options = Editor::settingsOptions();
    EXPECT_EQ(options.applicationName, "Velmora");
    EXPECT_EQ(options.filenameSuffix, "settings");
    EXPECT_EQ(options.osxLibrarySubFolder, "Application Support");
    EXPECT_TRUE(options.commonToAllUsers);
    EXPECT_FALSE(options.ignoreCaseOfKeyNames);
    EXPECT_FALSE(options.doNotSave);
    EXPECT_EQ(options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ(options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ(options.getDefaultFile(), settingsFile());

    // The window goes through the machine-wide file, which the framework writes at
    // once to learn whether it may; the user's own file would wait to be written.
    ASSERT_FALSE(settingsFile().exists());
    open();
    EXPECT_TRUE(settingsFile().existsAsFile());
}
