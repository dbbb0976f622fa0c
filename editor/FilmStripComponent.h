#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

// Shows one frame of a vertical film strip, chosen by a level that the audio
// thread publishes. Once it has an image it looks at the level 30 times a second,
// and repaints only when the level calls for another frame than the one drawn, and
// only where the two frames can differ.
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
    static constexpr std::uint64_t noFrame = ~std::uint64_t{0};

    std::uint64_t frameForCurrentLevel() const noexcept;
    int frameHeight() const noexcept;
    juce::Rectangle<int> drawnArea(std::uint64_t frame) const noexcept;
    bool isShownOneToOne() const;

    const std::atomic<float>* levelSource;
    juce::Image filmStrip;
    std::uint64_t numFrames = 1;
    float opacity;

    // For each frame, the part of it that is not fully transparent, widened by
    // the reach of the framework's resampling: outside it, drawing the frame leaves
    // every pixel as it was, at any scale.
    std::vector<juce::Rectangle<int>> drawnAreas;

    // The frame the last paint drew, and the one the last tick asked for.
    std::uint64_t paintedFrame = noFrame;
    std::uint64_t tickFrame = noFrame;

    // Where frames drawn since the last repaint may still show on screen.
    juce::Rectangle<int> framesShown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilmStripComponent)
};
