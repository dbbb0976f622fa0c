#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A window peer that opens no window: it keeps the areas its component asks to
// have repainted, and paints them into an image of its own the way the Linux peer
// paints into its window's image (cleared to transparent, then painted with the
// repaint areas as the clip). Tests see which repaints a component asks for and
// what the window shows after them, without a display or a clock.
class RecordingPeer : public juce::ComponentPeer
{
public:
    RecordingPeer(juce::Component& c, int flags) : juce::ComponentPeer(c, flags) {}

    // The areas asked for since the last paint, in the component's coordinates.
    const juce::RectangleList<int>& pendingRepaints() const noexcept { return pending; }

    // What the window shows.
    const juce::Image& screen() const noexcept { return shown; }

    // Paints the areas asked for into the window's image, as a display refresh would.
    void paintPending()
    {
        if (shown.getWidth() != component.getWidth() || shown.getHeight() != component.getHeight())
        {
            shown =
                juce::Image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
            pending = juce::RectangleList<int>(component.getLocalBounds());
        }

        const auto region = pending;
        pending.clear();
        if (region.isEmpty())
            return;

        for (const auto& r : region)
            shown.clear(r);
        const auto context = component.getLookAndFeel().createGraphicsContext(shown, {}, region);
        handlePaint(*context);
    }

    // The whole window painted at once into a new image, for comparison.
    juce::Image paintWhole()
    {
        juce::Image whole(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
        const auto context = component.getLookAndFeel().createGraphicsContext(
            whole, {}, juce::RectangleList<int>(component.getLocalBounds()));
        handlePaint(*context);
        return whole;
    }

    void repaint(const juce::Rectangle<int>& area) override
    {
        pending.add(area.getIntersection(component.getLocalBounds()));
    }

    void performAnyPendingRepaintsNow() override { paintPending(); }

    void* getNativeHandle() const override { return nullptr; }
    void setVisible(bool) override {}
    void setTitle(const juce::String&) override {}
    void setBounds(const juce::Rectangle<int>&, bool) override {}
    juce::Rectangle<int> getBounds() const override { return component.getLocalBounds(); }
    juce::Point<float> localToGlobal(juce::Point<float> p) override { return p; }
    juce::Point<float> globalToLocal(juce::Point<float> p) override { return p; }
    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;
    void setMinimised(bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon(const juce::Image&) override {}
    bool contains(juce::Point<int> p, bool) const override
    {
        return component.getLocalBounds().contains(p);
    }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop(bool) override { return false; }
    void toFront(bool) override {}
    void toBehind(juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void textInputRequired(juce::Point<int>, juce::TextInputTarget&) override {}
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {"Software Renderer"}; }

private:
    juce::RectangleList<int> pending;
    juce::Image shown;
};

// A component of type Base that puts itself on a RecordingPeer when it is added to
// the desktop.
template <typename Base> class OnRecordingPeer : public Base
{
public:
    using Base::Base;

    juce::ComponentPeer* createNewPeer(int peerStyle, void*) override
    {
        return new RecordingPeer(*this, peerStyle);
    }

    RecordingPeer& peer() { return *dynamic_cast<RecordingPeer*>(this->getPeer()); }
};
