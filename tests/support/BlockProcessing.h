#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <functional>

namespace test
{
// Runs a signal through a processor (in-process or hosted) in blocks of the given
// size, in place, as a host's callback would, and calls `afterBlock` (if given)
// with the block's start after each block.
inline void processInBlocks(juce::AudioProcessor& processor, juce::AudioBuffer<float>& signal,
                            int blockSize, const std::function<void(int)>& afterBlock = nullptr)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const int n = std::min(blockSize, signal.getNumSamples() - start);
        juce::AudioBuffer<float> block(signal.getArrayOfWritePointers(), signal.getNumChannels(),
                                       start, n);
        processor.processBlock(block, midi);
        if (afterBlock)
            afterBlock(start);
    }
}
} // namespace test
