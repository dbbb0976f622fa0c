#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorindale
{

// The look of the window's two combo boxes and of the menus they open: the box
// shows only its text and arrow over the background, and the menus sit on dark
// grey with square-cornered highlights.
class PresetLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PresetLookAndFeel();
    ~PresetLookAndFeel() override;

    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;

    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                           const juce::String& text, const juce::String& shortcutKeyText,
                           const juce::Drawable* icon, const juce::Colour* textColour) override;

private:
    float cornerSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetLookAndFeel)
};

} // namespace quorindale
