#pragma once

#include "EditorFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Tests that open the window on a real X display (with a window manager) and drive
// the pointer with xdotool. The test program runs them one at a time.
namespace editortest
{
inline bool haveDisplayAndPointer()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0' &&
           std::system("xdotool getmouselocation >/dev/null 2>&1") == 0;
}

inline bool xdotool(const juce::String& arguments)
{
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1").toRawUTF8()) == 0;
}

class WindowTest : public EditorTest
{
protected:
    void SetUp() override
    {
        if (!haveDisplayAndPointer())
            GTEST_SKIP() << "needs an X display with a window manager, and xdotool";
        // Start every test from a pointer far from where the window will be.
        xdotool("mousemove --sync 1200 1000");
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pump(50);
    }

    Editor& show(float scale)
    {
        auto& e = open();
        e.setSize(juce::roundToInt(300.0f * scale), juce::roundToInt(630.0f * scale));
        e.setOpaque(true);
        e.addToDesktop(0);
        e.setTopLeftPosition(60, 40);
        e.setVisible(true);
        e.toFront(true);
        EXPECT_TRUE(pumpUntil([&] { return e.isShowing() && e.getPeer() != nullptr; }));
        pump(300);
        return e;
    }

    // A point given in base pixels of the design, on the screen.
    juce::Point<int> onScreen(juce::Point<float> base) const
    {
        const float scale = static_cast<float>(editor->getWidth()) / 300.0f;
        return editor->localPointToGlobal(base * scale).roundToInt();
    }

    // Moves the pointer and, where one of the program's windows lies under it, waits
    // until the framework has seen it arrive there. The X server may map or place a
    // new window a moment late on a busy machine, and a click sent before the
    // framework knows the pointer is over its target would go astray. While a
    // button is held the component under the pointer stays the one pressed.
    bool moveTo(juce::Point<int> p)
    {
        if (!xdotool("mousemove --sync " + juce::String(p.x) + " " + juce::String(p.y)))
            return false;
        auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        bool arrived = true;
        if (!mouse.isDragging() && juce::Desktop::getInstance().findComponentAt(p) != nullptr)
            arrived = pumpUntil(
                [&]
                {
                    auto* target = juce::Desktop::getInstance().findComponentAt(p);
                    return target == nullptr || mouse.getComponentUnderMouse() == target;
                });
        pump(80);
        return arrived;
    }

    bool clickAt(juce::Point<int> p)
    {
        const bool ok = moveTo(p) && xdotool("click 1");
        pump(150);
        return ok;
    }

    static juce::Component* openMenu()
    {
        auto* modal = juce::ModalComponentManager::getInstance();
        return modal->getNumModalComponents() > 0 ? modal->getModalComponent(0) : nullptr;
    }
};
} // namespace editortest
