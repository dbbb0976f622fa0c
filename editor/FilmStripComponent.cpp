#include "FilmStripComponent.h"

namespace
{
// Levels at or below 0, and levels that are not a number, show the first frame;
// 1.0 and above, however large, the last.
std::uint64_t frameForLevel(float level, std::uint64_t frames) noexcept
{
    if (frames == 0 || !(level > 0.0f))
        return 0;

    // Compared before converting: a huge or infinite level has no integer value.
    const float scaled = level * static_cast<float>(frames);
    if (scaled >= static_cast<float>(frames))
        return frames - 1;

    return static_cast<std::uint64_t>(scaled);
}
} // namespace

FilmStripComponent::FilmStripComponent(const std::atomic<float>* source, float drawOpacity)
    : levelSource(source), opacity(drawOpacity)
{
}

FilmStripComponent::~FilmStripComponent() = default;

void FilmStripComponent::setImage(juce::Image image, std::uint64_t frames)
{
    jassert(frames >= 1);
    filmStrip = std::move(image);
    numFrames = frames;
    startTimerHz(30);
}

void FilmStripComponent::paint(juce::Graphics& g)
{
    if (!filmStrip.isValid() || numFrames == 0)
        return;

    // One plain load: the value may be a moment old, never torn.
    const float level =
        levelSource != nullptr ? levelSource->load(std::memory_order_relaxed) : 0.0f;
    const auto frame = static_cast<int>(frameForLevel(level, numFrames));
    const int frameHeight =
        static_cast<int>(static_cast<std::uint64_t>(filmStrip.getHeight()) / numFrames);

    g.setOpacity(opacity);
    g.drawImage(filmStrip, 0, 0, getWidth(), getHeight(), 0, frame * frameHeight,
                filmStrip.getWidth(), frameHeight, false);
}

void FilmStripComponent::timerCallback()
{
    repaint();
}
