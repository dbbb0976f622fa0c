#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorindale
{

// A push button drawn from a two-half image: the left half while up, the right
// half while held down. The half is drawn into the left half of the button, and
// only that drawn half takes clicks, so the empty right half never steals a click
// from whatever lies beneath it.
class MarrowvaneSimpleButton : public juce::Button
{
public:
    explicit MarrowvaneSimpleButton(const juce::String& name);
    ~MarrowvaneSimpleButton() override;

    bool hitTest(int x, int y) override;

    juce::Image buttonImage;

protected:
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MarrowvaneSimpleButton)
};

} // namespace quorindale
