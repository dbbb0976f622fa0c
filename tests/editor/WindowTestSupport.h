#pragma once

#include "EditorFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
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

inline std::string commandOutput(const std::string& command)
{
    std::string output;
    if (auto* pipe = popen(command.c_str(), "r"))
    {
        char line[256];
        while (fgets(line, sizeof line, pipe) != nullptr)
            output += line;
        pclose(pipe);
    }
    return output;
}

inline std::string windowId(const juce::ComponentPeer& peer)
{
    return std::to_string(reinterpret_cast<juce::pointer_sized_uint>(peer.getNativeHandle()));
}

// Where the X server has a window, on the screen (empty when it cannot say).
inline juce::Rectangle<int> xWindowBounds(const juce::ComponentPeer& peer)
{
    juce::StringPairArray values;
    for (const auto& line : juce::StringArray::fromLines(juce::String(commandOutput(
             "xdotool getwindowgeometry --shell " + windowId(peer) + " 2>/dev/null"))))
        values.set(line.upToFirstOccurrenceOf("=", false, false),
                   line.fromFirstOccurrenceOf("=", false, false));
    return {values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(),
            values["HEIGHT"].getIntValue()};
}

// How long a window test waits for something the display and the framework must
// bring about. Generous, for a loaded machine: a wait ends as soon as its
// condition holds, so only a failing test waits this long.
constexpr int windowTimeoutMs = 10000;

inline bool waitFor(const std::function<bool()>& condition)
{
    return pumpUntil(condition, windowTimeoutMs);
}

// Notes where the framework last delivered the pointer's entry or move to a
// window, in screen coordinates.
class PointerEvents : public juce::MouseListener
{
public:
    explicit PointerEvents(juce::Component& window) : watched(&window)
    {
        window.addMouseListener(this, true);
    }

    ~PointerEvents() override
    {
        if (watched != nullptr)
            watched->removeMouseListener(this);
    }

    PointerEvents(const PointerEvents&) = delete;
    PointerEvents& operator=(const PointerEvents&) = delete;

    bool seenAt(juce::Point<int> p) const { return seen && last == p; }

    void mouseEnter(const juce::MouseEvent& e) override { note(e); }
    void mouseMove(const juce::MouseEvent& e) override { note(e); }

private:
    void note(const juce::MouseEvent& e)
    {
        last = e.eventComponent->localPointToGlobal(e.position).roundToInt();
        seen = true;
    }

    juce::Component::SafePointer<juce::Component> watched;
    juce::Point<int> last;
    bool seen = false;
};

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
        pumpUntil([] { return openMenu() == nullptr; }, 1000);
        // A test that stopped with the button held would spoil the next one's clicks.
        if (juce::ComponentPeer::getCurrentModifiersRealtime().isAnyMouseButtonDown())
            xdotool("mouseup 1");
    }

    // Shows the window and waits until it has the focus and the framework knows
    // where the X server put it: the framework shows tooltips only while the
    // program has the focus, and its menus close when the program loses it.
    Editor& show(float scale)
    {
        auto& e = open();
        // These tests hold the display to themselves: a failure shows its alert.
        presetBox(e).setFailureReporter(PresetBox::showFailureAlert);
        e.setSize(juce::roundToInt(300.0f * scale), juce::roundToInt(630.0f * scale));
        e.setOpaque(true);
        e.addToDesktop(0);
        e.setTopLeftPosition(60, 40);
        e.setVisible(true);
        e.toFront(true);
        EXPECT_TRUE(waitUntilPlaced(e));
        return e;
    }

    // Waits until a window of the program has the focus and the framework has it
    // where the X server does. The window manager places a new window, an alert
    // among them, once it maps it, and need not hand the focus to a new window of
    // a program the user has not touched (its guard against windows that take the
    // focus from the user, which a busy machine trips); asked as a task bar asks,
    // on the user's behalf, it does.
    static bool waitUntilPlaced(juce::Component& window)
    {
        auto asked = juce::Time::getMillisecondCounter();
        const auto placed = [&]
        {
            auto* peer = window.getPeer();
            if (!window.isShowing() || peer == nullptr)
                return false;
            if (!peer->isFocused() || !juce::Process::isForegroundProcess())
            {
                if (juce::Time::getMillisecondCounter() > asked + 500)
                {
                    xdotool("windowactivate " + juce::String(windowId(*peer)));
                    asked = juce::Time::getMillisecondCounter();
                }
                return false;
            }
            return xWindowBounds(*peer) == window.getScreenBounds();
        };
        return seen(waitFor(placed), "the window placed with the focus");
    }

    // A point given in base pixels of the design, on the screen.
    juce::Point<int> onScreen(juce::Point<float> base) const
    {
        const float scale = static_cast<float>(editor->getWidth()) / 300.0f;
        return editor->localPointToGlobal(base * scale).roundToInt();
    }

    // Moves the pointer and, where one of the program's windows lies under it,
    // waits until the framework has delivered the move there and sees the pointer
    // over the component at that point. The X server may map or place a new window
    // a moment late on a busy machine, and a click sent before the framework knows
    // the pointer is over its target would go astray. While a button is held the
    // component under the pointer stays the one pressed, and the moves reach it
    // in order before the release that release() waits for.
    bool moveTo(juce::Point<int> p)
    {
        const auto command = "mousemove --sync " + juce::String(p.x) + " " + juce::String(p.y);
        auto& desktop = juce::Desktop::getInstance();
        auto mouse = desktop.getMainMouseSource();
        if (mouse.isDragging())
            return xdotool(command);

        auto* target = desktop.findComponentAt(p);
        // X reports no motion to a pointer that is already there.
        std::optional<PointerEvents> events;
        if (target != nullptr && juce::Desktop::getMousePosition() != p)
            events.emplace(*target->getTopLevelComponent());

        if (!xdotool(command))
            return false;
        if (target == nullptr)
            return true;
        const auto arrived = [&]
        {
            if (events && !events->seenAt(p))
                return false;
            auto* under = desktop.findComponentAt(p);
            return under == nullptr || mouse.getComponentUnderMouse() == under;
        };
        return seen(waitFor(arrived), "the move to " + p.toString());
    }

    // Clicks at a point and waits until the framework has seen the button go down
    // and up again.
    bool clickAt(juce::Point<int> p)
    {
        auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        const auto pressedBefore = mouse.getLastMouseDownTime();
        const auto clicked = [&]
        { return mouse.getLastMouseDownTime() != pressedBefore && !mouse.isDragging(); };
        return moveTo(p) && xdotool("click 1") &&
               seen(waitFor(clicked), "the click at " + p.toString());
    }

    // Presses or releases the button where the pointer is, and waits until the
    // framework has seen it.
    static bool press()
    {
        auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        return xdotool("mousedown 1") &&
               seen(waitFor([&] { return mouse.isDragging(); }), "the press");
    }

    static bool release()
    {
        auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        return xdotool("mouseup 1") &&
               seen(waitFor([&] { return !mouse.isDragging(); }), "the release");
    }

    // Passes a wait's outcome on; when the framework never saw what the pointer
    // did, says where each side has the pointer.
    static bool seen(bool happened, const juce::String& what)
    {
        if (!happened)
            ADD_FAILURE() << "the framework did not see " << what << "\n" << pointerReport();
        return happened;
    }

    // Where X and the framework each think the pointer is, for a failure's message.
    static std::string pointerReport()
    {
        std::string report = commandOutput("xdotool getmouselocation --shell 2>&1");
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent(i); c != nullptr && c->getPeer() != nullptr)
                report += "ours: " + windowId(*c->getPeer()) + " " +
                          c->getScreenBounds().toString().toStdString() + ", on X " +
                          xWindowBounds(*c->getPeer()).toString().toStdString() +
                          (c->getPeer()->isFocused() ? ", focused" : "") + "\n";
        report +=
            juce::Process::isForegroundProcess() ? "in the foreground\n" : "in the background\n";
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

    // Waits until a menu is open and old enough to take a click on one of its
    // items: the framework's menus ignore a release in their first 250 ms, so that
    // the release of the click that opened one chooses nothing.
    static juce::Component* waitForMenu()
    {
        if (!waitFor([] { return openMenu() != nullptr; }))
            return nullptr;
        const auto opened = juce::Time::getMillisecondCounter();
        while (juce::Time::getMillisecondCounter() <= opened + 250)
            pump(10);
        return openMenu();
    }
};
} // namespace editortest
