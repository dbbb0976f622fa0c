#include "ProcessorTestSupport.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// A host's three threads at once, for a bounded time: its audio thread processing
// 256-sample blocks, an automation thread moving a parameter every 200 us, and a
// thread of its own restoring state about 800 times a second, while this thread
// runs the message loop that carries the parameter state's timer, and saves. The
// plug-in clients on Linux run their own message thread, so a host's ordinary
// restore arrives from "another thread" like this. Restoring by assigning the
// tree directly crashed here in most runs (scripts/tsan-state-restore runs this
// under ThreadSanitizer, which also sees the races that do not crash).
TEST(StateRestore, IsSafeFromAnotherThreadWhileAudioAndAutomationRun)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    GuipluginAudioProcessor p;
    test::prepare(p, rate, blockSize);

    auto blobWith = [](const test::Settings& settings)
    {
        GuipluginAudioProcessor source;
        test::apply(source, settings);
        return test::stateOf(source);
    };
    const juce::MemoryBlock blobs[] = {
        blobWith({{ParameterIds::threshold, 18.0f},
                  {ParameterIds::inputGain, 6.0f},
                  {ParameterIds::limit, 1.0f},
                  {ParameterIds::oversampling, 1.0f}}),
        blobWith({{ParameterIds::threshold, 3.0f},
                  {ParameterIds::inputGain, -6.0f},
                  {ParameterIds::dryShare, 40.0f},
                  {ParameterIds::oversampling, 0.0f}}),
    };

    std::atomic<bool> running{true};
    std::atomic<int> blocks{0}, moves{0}, restores{0};
    std::atomic<bool> outputFinite{true};

    std::thread audio(
        [&]
        {
            const auto signal = test::drumSignal(2, blockSize * 64, rate);
            juce::AudioBuffer<float> block(2, blockSize);
            juce::MidiBuffer midi;
            for (int n = 0; running; ++n)
            {
                for (int ch = 0; ch < 2; ++ch)
                    block.copyFrom(ch, 0, signal, ch, (n % 64) * blockSize, blockSize);
                p.processBlock(block, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        if (!std::isfinite(block.getSample(ch, i)))
                            outputFinite = false;
                ++blocks;
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
    std::thread automation(
        [&]
        {
            auto& threshold = test::parameter(p, ParameterIds::threshold);
            for (int n = 0; running; ++n)
            {
                threshold.beginChangeGesture();
                threshold.setValueNotifyingHost(static_cast<float>(n % 100) / 100.0f);
                threshold.endChangeGesture();
                ++moves;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    std::thread host(
        [&]
        {
            for (int n = 0; running; ++n)
            {
                const auto& blob = blobs[n % 2];
                p.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
                ++restores;
                std::this_thread::sleep_for(std::chrono::microseconds(1250));
            }
        });

    // The message thread meanwhile serves the parameter state's timer and saves
    // now and then, as a host's autosave would.
    const auto end = juce::Time::getMillisecondCounter() + 1500;
    int saves = 0;
    while (juce::Time::getMillisecondCounter() < end)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
        test::stateOf(p);
        ++saves;
    }
    running = false;
    audio.join();
    automation.join();
    host.join();

    EXPECT_TRUE(outputFinite);
    EXPECT_GT(blocks.load(), 100);
    EXPECT_GT(moves.load(), 100);
    EXPECT_GT(restores.load(), 100);
    EXPECT_GT(saves, 100);

    // Quiet again: a restore takes as always.
    p.setStateInformation(blobs[0].getData(), static_cast<int>(blobs[0].getSize()));
    EXPECT_NEAR(test::raw(p, ParameterIds::threshold), 18.0f, 1e-4f);
    EXPECT_NEAR(test::raw(p, ParameterIds::inputGain), 6.0f, 1e-4f);
    EXPECT_EQ(test::raw(p, ParameterIds::limit), 1.0f);
    EXPECT_EQ(test::raw(p, ParameterIds::oversampling), 1.0f);
    EXPECT_EQ(test::stateOf(p), blobs[0]);
}
