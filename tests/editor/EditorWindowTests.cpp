/*
 * Drives the plug-in window with real pointer input on screen and checks what the processor, the
 * preset manager and the file system end up holding. The fixture here first runs the shared window
 * setup, then installs dialogs that answer every file question with nothing, so no test can block
 * on a real dialog. Each test shows the window at a scale, clicks or drags at base coordinates
 * mapped through onScreen, and waits for the message loop to carry the result into parameters,
 * boxes or files. Menus and alerts are looked up among the open components rather than held
 * directly.
 */
#include "ParameterIds.h"
#include "PresetFileDialogs.h"
#include "ProcessorPresetManager.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace editortest;

namespace
{
// Cancels every file question, so that no real dialog opens.
struct CancellingDialogs : PresetFileDialogs
{
    // An empty File is the cancelled answer, and refusing every overwrite means nothing already on
    // disk is replaced.
    juce::File chooseFileToSave(const juce::File&, const juce::String&) override { return {}; }
    juce::File chooseFileToOpen(const juce::File&, const juce::String&) override { return {}; }
    bool confirmOverwrite(const juce::File&) override { return false; }
};

// Keeps only children that are visible and taller than zero, so the selector test can expect
// exactly four entries.
std::vector<juce::Component*> menuItems(juce::Component& menu)
{
    std::vector<juce::Component*> items;
    for (auto* c : menu.getChildren())
        if (c->isVisible() && c->getHeight() > 0)
            items.push_back(c);
    return items;
}

class EditorWindow : public WindowTest
{
protected:
    // The base setup runs first, and the dialogs are swapped before any test body clicks Save or
    // Load.
    void SetUp() override
    {
        WindowTest::SetUp();
        processor.getPresetManager().setFileDialogs(std::make_unique<CancellingDialogs>());
    }
};
} // namespace

TEST_F(EditorWindow, ChoosingFourTimesInTheSelectorSetsTheOversamplingChoice)
{
    show(1.0f);
    // Base point 200, 45 lies on the oversampling selector; a click there should open its menu.
    ASSERT_TRUE(clickAt(onScreen({200.0f, 45.0f})));
    auto* menu = waitForMenu();
    ASSERT_NE(menu, nullptr) << pointerReport();

    // The menu sits on dark grey out to its square corners: the corners match the
    // middle of the menu's top edge, which lies between the border and the items.
    // (The framework's path filling leaves the last column a hair short of full
    // cover; a rounded corner would take far more.)
    const auto picture = render(*menu);
    // The middle of the top row stands for the menu's background, which the four corners are then
    // held to within 2 per channel.
    const auto edge = picture.getPixelAt(picture.getWidth() / 2, 0);
    const juce::Colour background(0xff3e4042);
    EXPECT_EQ(edge.getAlpha(), 255);
    EXPECT_NEAR(edge.getRed(), background.getRed(), 2);
    EXPECT_NEAR(edge.getGreen(), background.getGreen(), 2);
    EXPECT_NEAR(edge.getBlue(), background.getBlue(), 2);
    for (const auto& p : {juce::Point<int>{0, 0}, juce::Point<int>{picture.getWidth() - 1, 0},
                          juce::Point<int>{0, picture.getHeight() - 1},
                          juce::Point<int>{picture.getWidth() - 1, picture.getHeight() - 1}})
    {
        const auto corner = picture.getPixelAt(p.x, p.y);
        EXPECT_NEAR(corner.getRed(), edge.getRed(), 2) << p.toString();
        EXPECT_NEAR(corner.getGreen(), edge.getGreen(), 2) << p.toString();
        EXPECT_NEAR(corner.getBlue(), edge.getBlue(), 2) << p.toString();
    }

    const auto items = menuItems(*menu);
    ASSERT_EQ(items.size(), 4u);
    // The third of four entries; its plain value is its index, 2, which the box shows as 4x.
    ASSERT_TRUE(clickAt(items[2]->getScreenBounds().getCentre()));

    // The choice reaches the parameter through the message loop, so it is polled rather than read
    // at once.
    ASSERT_TRUE(waitFor([&] { return plainValue(processor, ParameterIds::os) == 2.0f; }));
    EXPECT_EQ(oversamplingBox(*editor).getText(), "4x");
}

TEST_F(EditorWindow, EmptyHalfOfDeleteLeavesTheClickToThePresetBox)
{
    auto& manager = processor.getPresetManager();
    const auto preset = manager.presetDirectory.getChildFile("Alpha.zvp");
    manager.savePresetToFile(preset);

    show(1.0f);
    auto& box = presetBox(*editor);
    // Finds the saved preset by its text; -1 means it is missing, which the next assertion
    // rejects.
    const int alpha = [&]
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText(i) == "Alpha")
                return i;
        return -1;
    }();
    ASSERT_GE(alpha, 0);
    // Selected without notifying listeners, so only the later clicks act on the selection.
    box.setSelectedItemIndex(alpha, juce::dontSendNotification);

    // Base x 63 to 85 lies under the empty half of Delete and over the box.
    ASSERT_TRUE(clickAt(onScreen({72.0f, 16.0f})));
    EXPECT_TRUE(waitFor([] { return openMenu() != nullptr; })) << pointerReport();
    EXPECT_TRUE(preset.existsAsFile());
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE(waitFor([] { return openMenu() == nullptr; }));

    // Selected again before the real Delete click at base x 46, which should remove the file.
    box.setSelectedItemIndex(alpha, juce::dontSendNotification);
    ASSERT_TRUE(clickAt(onScreen({46.0f, 16.0f})));
    EXPECT_TRUE(waitFor([&] { return !preset.exists(); }));
}

// A save that fails brings up the framework's alert, which names the file and the
// system's reason; its button closes it.
TEST_F(EditorWindow, AFailedSaveShowsAnAlertWithTheFileAndTheReason)
{
    auto& manager = processor.getPresetManager();
    const auto taken = manager.presetDirectory.getChildFile("Taken.zvp");
    // A folder standing at the chosen name makes the save fail, and the expected reason is that of
    // EISDIR.
    ASSERT_TRUE(taken.createDirectory());
    struct Answering : CancellingDialogs
    {
        juce::File chooseFileToSave(const juce::File&, const juce::String&) override
        {
            return answer;
        }
        juce::File answer;
    };
    auto dialogs = std::make_unique<Answering>();
    dialogs->answer = taken;
    manager.setFileDialogs(std::move(dialogs));

    const auto alertShown = []() -> juce::AlertWindow*
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*>(desktop.getComponent(i)))
                if (alert->isShowing())
                    return alert;
        return nullptr;
    };
    // Run by the guard even when an assertion returns early, so no alert stays open and the folder
    // is always removed.
    const auto cleanUp = [&]
    {
        if (auto* alert = alertShown())
            alert->exitModalState(0);
        waitFor([&] { return alertShown() == nullptr; });
        taken.deleteRecursively();
    };
    const juce::ScopeGuard<decltype(cleanUp)> cleaningUp{cleanUp};

    show(1.0f);
    ASSERT_TRUE(clickAt(onScreen({18.0f, 17.0f}))); // Save
    ASSERT_TRUE(waitFor([&] { return alertShown() != nullptr; }));
    auto* alert = alertShown();
    ASSERT_TRUE(waitUntilPlaced(*alert));

    EXPECT_EQ(alert->getName(), "The preset could not be saved");
    EXPECT_EQ(alert->getDescription(), "The preset could not be saved. " + taken.getFullPathName() +
                                           "\n\n" + juce::String(std::strerror(EISDIR)));

    // It is drawn: the text stands out from the alert's background.
    const auto picture = render(*alert);
    const auto background = alert->findColour(juce::AlertWindow::backgroundColourId);
    // Counts pixels whose brightness differs from the background by more than 0.4; over 200 of
    // them shows text was drawn.
    int inked = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto pixel = picture.getPixelAt(x, y);
            inked += std::abs(pixel.getBrightness() - background.getBrightness()) > 0.4f ? 1 : 0;
        }
    EXPECT_GT(inked, 200);

    // The OK button is found by its text among the alert's children, not by position.
    juce::Button* ok = nullptr;
    for (auto* c : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(c);
            button && button->getButtonText() == "OK")
            ok = button;
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(clickAt(ok->getScreenBounds().getCentre()));
    EXPECT_TRUE(waitFor([&] { return alertShown() == nullptr; }));
}

TEST_F(EditorWindow, PushButtonShowsItsPressedHalfWhileHeld)
{
    show(1.0f);
    auto& save = child<quorindale::MarrowvaneSimpleButton>(*editor, "Save Button");
    const auto picture = resource(BinaryData::btn_save_png, BinaryData::btn_save_pngSize);

    ASSERT_TRUE(moveTo(onScreen({18.0f, 17.0f})));
    ASSERT_TRUE(press());
    EXPECT_TRUE(save.isDown());
    // The button picture holds two 26 by 21 halves side by side: the pressed one at x 26 while
    // held, the normal one at x 0 after release, each matched within 1 per channel.
    EXPECT_LE(maxChannelDifference(render(save), 0, 0, picture, 26, 0, 26, 21), 1);

    ASSERT_TRUE(release());
    EXPECT_FALSE(save.isDown());
    EXPECT_LE(maxChannelDifference(render(save), 0, 0, picture, 0, 0, 26, 21), 1);
}

TEST_F(EditorWindow, DoubleClickReturnsAKnobToItsDefaultAtAnyScale)
{
    setPlainValue(processor, ParameterIds::knob2, 3.0f);
    show(1.5f);

    // At scale 1.5 the point is still given in base units; a double click should bring the knob
    // from 3.0 back to its default 1.5.
    ASSERT_TRUE(moveTo(onScreen({101.5f, 591.0f})));
    ASSERT_TRUE(xdotool("click --repeat 2 --delay 60 1"));
    EXPECT_TRUE(waitFor([&] { return plainValue(processor, ParameterIds::knob2) == 1.5f; }));
}

TEST_F(EditorWindow, ResizeCornerStopsAtTheLimitsAndKeepsTheRatio)
{
    show(1.0f);

    // Moves in ten integer steps, dx times step over 10, so 300 goes 30, 60 and on to 300, giving
    // the drag a path instead of a jump.
    auto dragCornerBy = [&](int dx, int dy)
    {
        const auto corner = editor->localPointToGlobal(
            juce::Point<int>(editor->getWidth() - 4, editor->getHeight() - 4));
        ASSERT_TRUE(moveTo(corner));
        ASSERT_TRUE(press());
        for (int step = 1; step <= 10; ++step)
            ASSERT_TRUE(moveTo(corner + juce::Point<int>(dx * step / 10, dy * step / 10)));
        ASSERT_TRUE(release());
    };
    // The window manager applies each size the drag asks for a moment later, and
    // the framework follows what the display reports, so the last size may take a
    // moment to settle after the release.
    const auto sizeBecomes = [&](int width, int height) {
        return waitFor([&]
                       { return editor->getWidth() == width && editor->getHeight() == height; });
    };

    // From 300 by 630 this asks for more than the limit, so the size stops at 450 by 945, still
    // 2.1 times as tall as wide.
    dragCornerBy(300, 400);
    EXPECT_TRUE(sizeBecomes(450, 945));
    EXPECT_EQ(editor->getWidth(), 450);
    EXPECT_EQ(editor->getHeight(), 945);

    // Shrinking past the lower limit stops at 150 by 315.
    dragCornerBy(-400, -800);
    EXPECT_TRUE(sizeBecomes(150, 315));
    EXPECT_EQ(editor->getWidth(), 150);
    EXPECT_EQ(editor->getHeight(), 315);

    // Reopening at 150 by 315 shows that the size left by the drag was stored.
    close();
    open();
    EXPECT_EQ(editor->getWidth(), 150);
    EXPECT_EQ(editor->getHeight(), 315);
}
