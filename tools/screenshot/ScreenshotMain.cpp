// Draws the window as it looks while the demo drum loop plays through the
// processor, for the README:
//     velmora_screenshot <output.png> [scale]
// The loop runs through the processor in host-sized blocks (faster than real
// time; the meters follow samples, not the clock) until the needle shows a
// moderate reduction on a lit meter, then the window is drawn at the given scale
// (default 1). The same build always draws the same picture.

#include "BaseLayout.h"
#include "DemoDrumLoopBuffer.h"
#include "GainReductionMeterCurve.h"
#include "GuipluginAudioProcessor.h"
#include "GuipluginAudioProcessorEditor.h"
#include "ParameterIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Settings that make the loop work the compressor visibly.
void setUpForTheDemo(GuipluginAudioProcessor& processor)
{
    auto set = [&](const char* id, float value)
    {
        auto* parameter = processor.getValueTreeState().getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    };
    set(ParameterIds::knob6, 14.0f); // threshold, dB below full scale
    set(ParameterIds::drivePower, 1.0f);
}

bool showsModerateReduction(const GuipluginAudioProcessor& processor)
{
    // Between about 2 and 6 dB of reduction on the needle's scale, while the input
    // meter's RMS bar stands well up.
    const float needle = processor.gainReductionLevel.load();
    return needle > gainReductionMeterCurve(0.5) && needle < gainReductionMeterCurve(0.8) &&
           processor.inputLevelsLeft.rms.load() > 0.25f;
}

// Plays the loop until a block leaves the meters showing moderate reduction, after
// at least two bars so that every follower has settled.
void playTheLoop(GuipluginAudioProcessor& processor)
{
    const auto loop = DemoDrumLoop::renderBuffer(sampleRate, 12.0);
    processor.setPlayConfigDetails(2, 2, sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);

    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    const int settle = static_cast<int>(sampleRate * 4.4);

    for (int start = 0; start + blockSize <= loop.getNumSamples(); start += blockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom(ch, 0, loop, ch, start, blockSize);
        processor.processBlock(block, midi);

        if (start >= settle && showsModerateReduction(processor))
            return;
    }
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: velmora_screenshot <output.png> [scale]\n";
        return 2;
    }

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    const double scale = argc == 3 ? juce::String(argv[2]).getDoubleValue() : 1.0;
    if (scale < 0.5 || scale > 1.5)
    {
        std::cerr << "the scale lies between 0.5 and 1.5\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;

    // The window keeps its scale in a settings file; this one lives and dies with
    // the run, so no real settings are read or written.
    const juce::TemporaryFile settingsFolder;
    quorindale::GuipluginAudioProcessorEditor::setSettingsFolder(settingsFolder.getFile());

    GuipluginAudioProcessor processor;
    setUpForTheDemo(processor);

    // The parameter state writes the new values into its tree from a timer; let it,
    // before the window opens, so the preset box shows the preset unmarked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);

    auto editor = std::make_unique<quorindale::GuipluginAudioProcessorEditor>(processor);
    editor->setSize(static_cast<int>(scale * BaseLayout::designWidth),
                    static_cast<int>(BaseLayout::designHeight * scale));

    playTheLoop(processor);

    // The meters' timers show or hide the clip lights from the last values.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);

    // A window that covers every pixel gives a picture without an alpha channel;
    // the file keeps one, as it always has.
    const auto picture = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f)
                             .convertedToFormat(juce::Image::ARGB);
    editor.reset();
    processor.releaseResources();
    settingsFolder.getFile().deleteRecursively();

    if (!writePng(picture, output))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "saved " << output.getFullPathName() << " (" << picture.getWidth() << " x "
              << picture.getHeight() << ")\n";
    return 0;
}
