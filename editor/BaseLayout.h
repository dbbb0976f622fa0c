#pragma once

// The window is one fixed design of 300 x 630 base pixels; every child is placed at
// these base rectangles and the whole design is scaled with the window. The editor,
// the artwork that is painted under the controls and the panel preview all read the
// rectangles from here, so the background's labels and scales stay aligned with the
// controls.
namespace BaseLayout
{

struct BaseRect
{
    int x, y, width, height;

    constexpr int getRight() const noexcept { return x + width; }
    constexpr int getBottom() const noexcept { return y + height; }
};

constexpr int designWidth = 300;
constexpr int designHeight = 630;

// The window shows the design between half and one and a half times its size.
constexpr double minimumScale = 0.5;
constexpr double maximumScale = 1.5;
constexpr int minimumWidth = designWidth / 2;
constexpr int minimumHeight = designHeight / 2;
constexpr int maximumWidth = designWidth * 3 / 2;
constexpr int maximumHeight = designHeight * 3 / 2;

static_assert(minimumWidth == designWidth * minimumScale &&
                  minimumHeight == designHeight * minimumScale,
              "the smallest window is exactly half the design");
static_assert(maximumWidth == designWidth * maximumScale &&
                  maximumHeight == designHeight * maximumScale,
              "the largest window is exactly one and a half times the design");

// Children of the editor, in editor coordinates.
constexpr BaseRect presetBox{63, 4, 175, 25};
constexpr BaseRect saveButton{5, 7, 52, 21};
constexpr BaseRect deleteButton{33, 7, 52, 21};
constexpr BaseRect previousPresetButton{242, 7, 52, 21};
constexpr BaseRect nextPresetButton{270, 7, 52, 21};
constexpr BaseRect moogButton{23, 555, 41, 64};
constexpr BaseRect driveButton{142, 502, 55, 31};
constexpr BaseRect compButton{98, 261, 108, 46};
constexpr BaseRect gainReductionMeter{50, 89, 201, 79};
constexpr BaseRect inputMeter{10, 294, 16, 147};
constexpr BaseRect outputMeter{278, 294, 16, 147};
constexpr BaseRect oversamplingBox{163, 35, 75, 21};
constexpr BaseRect knob2Slider{91, 580, 21, 22};
constexpr BaseRect knob6Slider{70, 333, 110, 116};
constexpr BaseRect knob5Slider{199, 313, 52, 53};
constexpr BaseRect knob3Slider{186, 580, 21, 22};
constexpr BaseRect knob4Slider{250, 580, 21, 22};
constexpr BaseRect knob7Slider{213, 404, 21, 22};
constexpr BaseRect knob9Slider{45, 475, 21, 22};
constexpr BaseRect knob10Slider{213, 473, 21, 22};

// Children of each level meter, in the meter's own coordinates.
constexpr BaseRect meterLeftClipLed{0, 0, 4, 2};
constexpr BaseRect meterRightClipLed{8, 0, 4, 2};
constexpr BaseRect meterLeftBar{0, 7, 4, 140};
constexpr BaseRect meterRightBar{8, 7, 4, 140};

} // namespace BaseLayout
