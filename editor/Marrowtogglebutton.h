#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorindale
{

// An on/off switch drawn from a two-half image: the left half while off, the right
// half while on, at the image's own size. Hover and press change nothing; only the
// toggle state does.
class Marrowtogglebutton : public juce::ToggleButton
{
public:
    explicit Marrowtogglebutton(const juce::String& name);
    ~Marrowtogglebutton() override;

    juce::Image buttonImage;

protected:
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Marrowtogglebutton)
};

} // namespace quorindale
