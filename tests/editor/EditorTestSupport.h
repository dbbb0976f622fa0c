#pragma once

#include <BinaryData.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

// Pixel helpers: components are rendered to images and compared with the frames
// of the embedded pictures they are meant to show.
namespace editortest
{
inline juce::Image resource(const char* data, int size)
{
    return juce::ImageCache::getFromMemory(data, size);
}

inline juce::Image knobSmallStrip()
{
    return resource(BinaryData::knob_small_png, BinaryData::knob_small_pngSize);
}
inline juce::Image knobDriveStrip()
{
    return resource(BinaryData::knob_drive_png, BinaryData::knob_drive_pngSize);
}
inline juce::Image knobCompressStrip()
{
    return resource(BinaryData::knob_compress_png, BinaryData::knob_compress_pngSize);
}
inline juce::Image needleStrip()
{
    return resource(BinaryData::vu_needle_png, BinaryData::vu_needle_pngSize);
}
inline juce::Image meterStrip()
{
    return resource(BinaryData::meter_led_png, BinaryData::meter_led_pngSize);
}

// A transparent ARGB image of the component at its own size, children included.
inline juce::Image render(juce::Component& c, float scale = 1.0f)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, scale)
        .convertedToFormat(juce::Image::ARGB);
}

// Paints with a callback into a transparent image of the given size.
inline juce::Image paintInto(int width, int height, const std::function<void(juce::Graphics&)>& fn)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g(image);
        fn(g);
    }
    return image;
}

// Sum of absolute channel differences over the common area, premultiplied.
inline double difference(const juce::Image& a, int ax, int ay, const juce::Image& b, int bx, int by,
                         int width, int height)
{
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto pa = da.getPixelColour(ax + x, ay + y).getPixelARGB();
            const auto pb = db.getPixelColour(bx + x, by + y).getPixelARGB();
            sum += std::abs(int(pa.getAlpha()) - int(pb.getAlpha())) +
                   std::abs(int(pa.getRed()) - int(pb.getRed())) +
                   std::abs(int(pa.getGreen()) - int(pb.getGreen())) +
                   std::abs(int(pa.getBlue()) - int(pb.getBlue()));
        }
    return sum;
}

// Largest channel difference between a region of `a` and a region of `b`.
inline int maxChannelDifference(const juce::Image& a, int ax, int ay, const juce::Image& b, int bx,
                                int by, int width, int height)
{
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto pa = da.getPixelColour(ax + x, ay + y).getPixelARGB();
            const auto pb = db.getPixelColour(bx + x, by + y).getPixelARGB();
            worst = std::max({worst, std::abs(int(pa.getAlpha()) - int(pb.getAlpha())),
                              std::abs(int(pa.getRed()) - int(pb.getRed())),
                              std::abs(int(pa.getGreen()) - int(pb.getGreen())),
                              std::abs(int(pa.getBlue()) - int(pb.getBlue()))});
        }
    return worst;
}

// The frame of a vertical strip that a rendered region matches best.
inline int bestFrame(const juce::Image& rendered, int rx, int ry, const juce::Image& strip,
                     int numFrames, int frameWidth, int frameHeight)
{
    int best = -1;
    double bestDifference = std::numeric_limits<double>::max();
    for (int k = 0; k < numFrames; ++k)
    {
        const double d =
            difference(rendered, rx, ry, strip, 0, k * frameHeight, frameWidth, frameHeight);
        if (d < bestDifference)
        {
            bestDifference = d;
            best = k;
        }
    }
    return best;
}

// The first pixel at which two images of one size differ, or none.
inline juce::String firstDifference(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return "sizes differ";
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp(da.getLinePointer(y), db.getLinePointer(y),
                        static_cast<size_t>(a.getWidth()) * static_cast<size_t>(da.pixelStride)) !=
            0)
            for (int x = 0; x < a.getWidth(); ++x)
                if (da.getPixelColour(x, y) != db.getPixelColour(x, y))
                    return juce::String(x) + ", " + juce::String(y) + ": " +
                           da.getPixelColour(x, y).toDisplayString(true) + " instead of " +
                           db.getPixelColour(x, y).toDisplayString(true);
    return {};
}

inline bool isTransparent(const juce::Image& image, const juce::Rectangle<int>& area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
                return false;
    return true;
}

inline void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Pumps the message loop until the condition holds or the time is up.
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pump(10);
    }
    return true;
}

// Runs the messages posted so far (a button's click, for one). Messages run in the
// order they were posted, so once one posted now has run, so have they.
inline bool runPostedMessages()
{
    auto done = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([done] { *done = true; });
    return pumpUntil([done] { return *done; });
}
} // namespace editortest
