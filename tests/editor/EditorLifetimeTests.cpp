#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace editortest;

namespace
{
// Plays a loud, clipping signal through the processor on a thread of its own
// until stopped, as a host's audio thread would.
class AudioThread
{
public:
    explicit AudioThread(GuipluginAudioProcessor& p) : processor(p)
    {
        processor.setPlayConfigDetails(2, 2, 48000.0, 256);
        processor.prepareToPlay(48000.0, 256);
        thread = std::thread([this] { run(); });
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
        processor.releaseResources();
    }

    int blocks() const { return processed.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        juce::Random random(7);
        while (running)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample(ch, i, 1.4f * (random.nextFloat() * 2.0f - 1.0f));
            {
                const juce::ScopedLock lock(processor.getCallbackLock());
                processor.processBlock(buffer, midi);
            }
            ++processed;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    GuipluginAudioProcessor& processor;
    std::atomic<bool> running{true};
    std::atomic<int> processed{0};
    std::thread thread;
};
} // namespace

TEST_F(EditorTest, CreateEditorReturnsTheWindow)
{
    EXPECT_TRUE(processor.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> created(processor.createEditor());
    EXPECT_NE(dynamic_cast<Editor*>(created.get()), nullptr);
}

TEST_F(WindowTest, OpeningAndClosingWhileAudioRunsLeavesNothingBehind)
{
    const int desktopWindows = juce::Desktop::getInstance().getNumComponents();
    AudioThread audio(processor);

    for (int opening = 0; opening < 40; ++opening)
    {
        // As the plug-in layers do it: the processor makes the window, and is
        // told before the window goes.
        std::unique_ptr<juce::AudioProcessorEditor> window(processor.createEditorIfNeeded());
        ASSERT_NE(dynamic_cast<Editor*>(window.get()), nullptr);
        window->addToDesktop(0);
        window->setTopLeftPosition(60, 40);
        window->setVisible(true);

        // Long enough for the meters' timers to read and repaint several times.
        pump(opening % 4 == 0 ? 150 : 40);

        processor.editorBeingDeleted(window.get());
        window.reset();
        EXPECT_EQ(processor.getActiveEditor(), nullptr);
    }

    EXPECT_TRUE(
        waitFor([&] { return juce::Desktop::getInstance().getNumComponents() == desktopWindows; }));
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), desktopWindows);
    EXPECT_GT(audio.blocks(), 0);

    // The state tree no longer calls into a destroyed preset box: the value
    // reaches the tree, whose listeners hear of it, with no window left to hear.
    setPlainValue(processor, "knob2", 2.5f);
    EXPECT_TRUE(waitFor(
        [&]
        {
            const auto entry =
                processor.getValueTreeState().state.getChildWithProperty("id", "knob2");
            return static_cast<float>(entry.getProperty("value")) == 2.5f;
        }));
}
