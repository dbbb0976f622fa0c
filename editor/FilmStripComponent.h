#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>

// Shows one frame of a vertical film strip, chosen by a level that the audio
// thread publishes, and repaints itself 30 times a second once it has an image.
class FilmStripComponent : public juce::Component, public juce::Timer
{
public:
    // The level is read, never written, and must outlive the component.
    FilmStripComponent(const std::atomic<float>* levelSource, float opacity);
    ~FilmStripComponent() override;

    void setImage(juce::Image image, std::uint64_t numFrames);

    void paint(juce::Graphics& g) override;

    void timerCallback() override;

private:
    const std::atomic<float>* levelSource;
    juce::Image filmStrip;
    std::uint64_t numFrames = 1;
    float opacity;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilmStripComponent)
};
