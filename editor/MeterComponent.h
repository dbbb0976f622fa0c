#pragma once

#include "FilmStripComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// A two-column level meter. Each column has a clip light on top and two bars in
// the same place: the peak at half opacity behind, the RMS in front.
class MeterComponent : public juce::Component, public juce::Timer
{
public:
    // Each source is the first of two adjacent level values of one channel: the
    // peak, then the RMS. They must outlive the meter.
    MeterComponent(const std::atomic<float>* leftLevels, const std::atomic<float>* rightLevels);
    ~MeterComponent() override;

    void resized() override;

    void timerCallback() override;

private:
    const std::atomic<float>* leftLevels;
    const std::atomic<float>* rightLevels;

    juce::ImageComponent leftClipLed;
    juce::ImageComponent rightClipLed;
    FilmStripComponent leftBackBar;
    FilmStripComponent rightBackBar;
    FilmStripComponent leftFrontBar;
    FilmStripComponent rightFrontBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MeterComponent)
};
