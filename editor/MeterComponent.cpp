#include "MeterComponent.h"

#include "BaseLayout.h"

#include <BinaryData.h>

namespace
{
constexpr std::uint64_t barFrames = 141;

void place(juce::Component& child, const BaseLayout::BaseRect& r)
{
    child.setBounds(r.x, r.y, r.width, r.height);
}

// A light shows while either value of its pair is above full scale; a value that
// is not a number compares false and leaves it dark.
bool isClipping(const std::atomic<float>* levels) noexcept
{
    return levels[0].load(std::memory_order_relaxed) > 1.0f ||
           levels[1].load(std::memory_order_relaxed) > 1.0f;
}
} // namespace

MeterComponent::MeterComponent(const std::atomic<float>* left, const std::atomic<float>* right)
    : leftLevels(left), rightLevels(right), leftClipLed(juce::String()),
      rightClipLed(juce::String()), leftBackBar(left, 0.5f), rightBackBar(right, 0.5f),
      leftFrontBar(left + 1, 1.0f), rightFrontBar(right + 1, 1.0f)
{
    const auto clipLight =
        juce::ImageCache::getFromMemory(BinaryData::clip_led_png, BinaryData::clip_led_pngSize);
    leftClipLed.setImage(clipLight);
    rightClipLed.setImage(clipLight);
    addAndMakeVisible(leftClipLed);
    addAndMakeVisible(rightClipLed);

    const auto bar =
        juce::ImageCache::getFromMemory(BinaryData::meter_led_png, BinaryData::meter_led_pngSize);
    for (auto* b : {&leftBackBar, &rightBackBar, &leftFrontBar, &rightFrontBar})
        b->setImage(bar, barFrames);

    // Added in this order so that the RMS bars lie over the peak bars.
    for (auto* b : {&leftBackBar, &rightBackBar, &leftFrontBar, &rightFrontBar})
        addAndMakeVisible(*b);

    startTimerHz(30);
}

MeterComponent::~MeterComponent() = default;

void MeterComponent::resized()
{
    place(leftClipLed, BaseLayout::meterLeftClipLed);
    place(rightClipLed, BaseLayout::meterRightClipLed);
    place(leftBackBar, BaseLayout::meterLeftBar);
    place(rightBackBar, BaseLayout::meterRightBar);
    place(leftFrontBar, BaseLayout::meterLeftBar);
    place(rightFrontBar, BaseLayout::meterRightBar);
}

void MeterComponent::timerCallback()
{
    leftClipLed.setVisible(isClipping(leftLevels));
    rightClipLed.setVisible(isClipping(rightLevels));
}
