#pragma once

#include "EditorFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

    // Where X and the framework each think the pointer is, for a failure's message.
    static std::string pointerReport()
    {
        std::string report;
        if (auto* pipe = popen("xdotool getmouselocation --shell 2>&1", "r"))
        {
            char line[256];
            while (fgets(line, sizeof line, pipe) != nullptr)
                report += line;
            pclose(pipe);
        }
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent(i); c != nullptr && c->getPeer() != nullptr)
                report += "ours: " +
                          std::to_string(reinterpret_cast<juce::pointer_sized_uint>(
                              c->getPeer()->getNativeHandle())) +
                          " " + c->getScreenBounds().toString().toStdString() + "\n";
        if (auto* under = desktop.getMainMouseSource().getComponentUnderMouse())
            report += "under the pointer: " + under->getName().toStdString() + " " +
                      under->getScreenBounds().toString().toStdString() + "\n";
        return report;
    }

    static juce::Component* openMenu()
    {
        auto* modal = juce::ModalComponentManager::getInstance();
        return modal->getNumModalComponents() > 0 ? modal->getModalComponent(0) : nullptr;
    }
};
} // namespace editortest
