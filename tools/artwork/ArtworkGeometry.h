#pragma once

#include <algorithm>
#include <cmath>

// Geometry that the film strips and the background must agree on: where each knob
// turns and where the VU needle pivots. The generator draws both sides from these
// numbers, and the resource tests read them to find the marks again.
namespace ArtworkGeometry
{

constexpr float pi = 3.14159265358979323846f;

constexpr float degrees(float d) noexcept
{
    return d * pi / 180.0f;
}

// Angles are measured clockwise from twelve o'clock, as the framework's rotary
// sliders measure them.
constexpr float knobStartAngle = degrees(-135.0f);
constexpr float knobEndAngle = degrees(135.0f);

struct KnobStripGeometry
{
    int frameWidth, frameHeight, numFrames;
    float centreX, centreY; // the turning centre inside a frame
    float bodyRadius;       // outer edge of the knob's body
    float ringRadius;       // centre line of the value ring, 0 when the knob has none
    float ringThickness;
};

constexpr KnobStripGeometry smallKnob{21, 22, 127, 10.5f, 10.5f, 8.5f, 0.0f, 0.0f};
constexpr KnobStripGeometry driveKnob{52, 53, 127, 26.0f, 26.0f, 17.5f, 22.0f, 2.5f};
constexpr KnobStripGeometry compressKnob{110, 116, 127, 55.0f, 56.0f, 33.0f, 40.0f, 3.0f};
constexpr KnobStripGeometry spareKnob{68, 68, 128, 34.0f, 34.0f, 22.0f, 28.0f, 2.5f};

// Frame 0 shows the minimum and the last frame the maximum, evenly in between.
inline float knobAngleForFrame(const KnobStripGeometry& knob, int frame) noexcept
{
    const auto t = static_cast<float>(frame) / static_cast<float>(knob.numFrames - 1);
    return knobStartAngle + (knobEndAngle - knobStartAngle) * t;
}

// The frame that a knob shows for a value: the proportion of the range, times the
// last frame index, rounded up.
inline int knobFrameForValue(const KnobStripGeometry& knob, double value, double minimum,
                             double maximum) noexcept
{
    const auto proportion = (value - minimum) / (maximum - minimum);
    return static_cast<int>(std::ceil(proportion * static_cast<double>(knob.numFrames - 1)));
}

// The VU needle strip: 96 frames of 201 x 79. The pivot lies below the frame, hidden
// by the meter's hood on the background, so only the needle's upper part is drawn.
namespace vu
{
constexpr int frameWidth = 201;
constexpr int frameHeight = 79;
constexpr int numFrames = 96;

constexpr float pivotX = 100.5f; // in frame coordinates
constexpr float pivotY = 100.0f;
constexpr float needleLength = 88.0f;
constexpr float startAngle = degrees(-52.0f); // frame 0, far left
constexpr float endAngle = degrees(52.0f);    // last frame, far right

// The scale printed on the background, as radii from the pivot.
constexpr float arcRadius = 79.0f;
constexpr float majorTickOuterRadius = 90.0f;
constexpr float minorTickOuterRadius = 85.0f;
constexpr float labelRadius = 99.0f;

inline float angleForFrame(int frame) noexcept
{
    const auto t = static_cast<float>(frame) / static_cast<float>(numFrames - 1);
    return startAngle + (endAngle - startAngle) * t;
}

// The frame a level in [0, 1] selects: the level times the frame count, truncated,
// and never past the last frame.
inline int frameForLevel(float level) noexcept
{
    const auto frame = static_cast<int>(std::max(level, 0.0f) * static_cast<float>(numFrames));
    return std::min(frame, numFrames - 1);
}
} // namespace vu

} // namespace ArtworkGeometry
