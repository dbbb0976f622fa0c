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

// The framework resamples a scaled image from the 2 x 2 source pixels around each
// point, so a fully transparent pixel more than one pixel away from every visible
// one still draws as nothing.
constexpr int resamplingReach = 2;

bool isTransparent(const juce::Image::BitmapData& pixels, int x, int y) noexcept
{
    switch (pixels.pixelFormat)
    {
    case juce::Image::ARGB:
        return pixels.getPixelPointer(x, y)[juce::PixelARGB::indexA] == 0;
    case juce::Image::SingleChannel:
        return *pixels.getPixelPointer(x, y) == 0;
    case juce::Image::RGB:
    case juce::Image::UnknownFormat:
        break;
    }
    return false;
}

// Per frame, the bounds of its pixels that are not fully transparent, in frame
// coordinates, widened by the resampling reach.
std::vector<juce::Rectangle<int>> drawnAreasOf(const juce::Image& strip, int frames,
                                               int frameHeight)
{
    std::vector<juce::Rectangle<int>> areas;
    areas.reserve(static_cast<size_t>(frames));
    const juce::Image::BitmapData pixels(strip, juce::Image::BitmapData::readOnly);
    for (int frame = 0; frame < frames; ++frame)
    {
        juce::Rectangle<int> area;
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < strip.getWidth(); ++x)
                if (!isTransparent(pixels, x, frame * frameHeight + y))
                    area = area.getUnion({x, y, 1, 1});
        areas.push_back(area.isEmpty() ? area : area.expanded(resamplingReach));
    }
    return areas;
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

    drawnAreas.clear();
    if (filmStrip.isValid() && numFrames > 0 &&
        numFrames <= static_cast<std::uint64_t>(filmStrip.getHeight()))
        drawnAreas = drawnAreasOf(filmStrip, static_cast<int>(numFrames), frameHeight());

    // Whatever the old image showed goes with the next tick's repaint.
    paintedFrame = noFrame;
    framesShown = getLocalBounds();
    startTimerHz(30);
}

std::uint64_t FilmStripComponent::frameForCurrentLevel() const noexcept
{
    // One plain load: the value may be a moment old, never torn.
    const float level =
        levelSource != nullptr ? levelSource->load(std::memory_order_relaxed) : 0.0f;
    return frameForLevel(level, numFrames);
}

int FilmStripComponent::frameHeight() const noexcept
{
    return static_cast<int>(static_cast<std::uint64_t>(filmStrip.getHeight()) / numFrames);
}

juce::Rectangle<int> FilmStripComponent::drawnArea(std::uint64_t frame) const noexcept
{
    // A component of another size than its frames stretches them; its drawing is
    // taken to reach everywhere.
    if (frame >= drawnAreas.size() || getWidth() != filmStrip.getWidth() ||
        getHeight() != frameHeight())
        return getLocalBounds();
    return drawnAreas[frame];
}

void FilmStripComponent::paint(juce::Graphics& g)
{
    if (!filmStrip.isValid() || numFrames == 0)
        return;

    const auto frame = frameForCurrentLevel();
    const int height = frameHeight();
    const auto drawn = drawnArea(frame);
    paintedFrame = frame;
    framesShown = framesShown.getUnion(drawn);

    // Where the frame is transparent, drawing it changes nothing.
    const auto clip = g.getClipBounds();
    if (!clip.intersects(drawn))
        return;

    g.setOpacity(opacity);
    const int frameTop = static_cast<int>(frame) * height;
    if (g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f &&
        getWidth() == filmStrip.getWidth() && getHeight() == height)
    {
        // Pixels are copied 1:1, so the part that can show is drawn alone.
        const auto part = clip.getIntersection(drawn).getIntersection(getLocalBounds());
        g.drawImage(filmStrip, part.getX(), part.getY(), part.getWidth(), part.getHeight(),
                    part.getX(), frameTop + part.getY(), part.getWidth(), part.getHeight(), false);
        return;
    }

    // Scaled, the whole frame is drawn, so that every pixel is resampled the same
    // way whichever part of the component is being repainted.
    g.drawImage(filmStrip, 0, 0, getWidth(), getHeight(), 0, frameTop, filmStrip.getWidth(), height,
                false);
}

void FilmStripComponent::timerCallback()
{
    // A still level costs nothing. The paint reads the level again, so it may draw
    // a later frame than this tick saw; the next tick then compares with what was
    // drawn. A picture taken of the component paints it without reaching the
    // screen, so a frame that differs from the previous tick's repaints as well.
    const auto frame = frameForCurrentLevel();
    const bool changed = frame != paintedFrame || frame != tickFrame;
    tickFrame = frame;
    if (!changed)
        return;

    // Scaled, the framework resamples the frame along each repainted span, and a
    // part repainted alone could differ from the whole by one in a channel.
    if (!isShownOneToOne())
    {
        framesShown = drawnArea(frame);
        repaint();
        return;
    }

    // Pixels can change only where the new frame draws and where frames drawn
    // since the last repaint may still show; once this is repainted, only the new
    // frame (or a later one, which its paint adds) shows there.
    const auto area = framesShown.getUnion(drawnArea(frame)).getIntersection(getLocalBounds());
    framesShown = drawnArea(frame);
    if (!area.isEmpty())
        repaint(area);
}

bool FilmStripComponent::isShownOneToOne() const
{
    const auto* peer = getPeer();
    if (peer == nullptr || peer->getPlatformScaleFactor() != 1.0)
        return false;

    juce::AffineTransform transform;
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
    {
        transform = transform.followedBy(c->getTransform());
        if (c->isOnDesktop())
            transform = transform.scaled(c->getDesktopScaleFactor());
    }
    return transform.isOnlyTranslation();
}
