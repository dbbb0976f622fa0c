#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

// Moving RMS over a fixed number of blocks, fed with one level per block. The
// length is counted in blocks of the prepared maximum size, so shorter host
// blocks make the window cover proportionally less time.
//
// The level is the float sum of the window, slot 0 first, as long as that costs
// at most a few additions per sample of the prepared block. The window keeps that
// sum's partial sums: a push changes one slot, and with it only the partial sums
// from that slot on, so a push adds half the window on average and reading the
// level adds nothing. A host that prepares tiny blocks makes the window thousands
// of blocks long (14,400 at 48 kHz and a block of 1); there a running sum in
// double takes over, added to and taken from at every push and summed afresh once
// per lap so that no rounding builds up. It shows the same level to within the
// float's rounding.
class RmsWindow
{
public:
    // A window's length in blocks, and whether its level is the sum of the
    // whole window (else a running sum).
    struct Shape
    {
        std::size_t length = 0;
        bool summedInFull = true;
    };

    static Shape shapeFor(float sampleRate, float blockSize, int windowMs) noexcept
    {
        const float blocks = (static_cast<float>(windowMs) * sampleRate) / (blockSize * 1000.0f);
        // A zero or nonsensical block size gives no window rather than an
        // undefined conversion.
        const bool usable = std::isfinite(blocks) && blocks >= 0.0f;
        Shape shape;
        shape.length = usable ? static_cast<std::size_t>(static_cast<std::uint64_t>(blocks)) : 0u;
        shape.summedInFull = static_cast<double>(shape.length) <=
                             maxAdditionsPerSample * static_cast<double>(blockSize);
        return shape;
    }

    // The only call that allocates, and only when the window grows.
    void prepare(float sampleRate, float blockSize, int windowMs)
    {
        const Shape shape = shapeFor(sampleRate, blockSize, windowMs);
        squares.assign(shape.length, 0.0f);
        writeIndex = 0;
        runningSum = 0.0;
        summedInFull = shape.summedInFull;
        // Zeros summed from 0.0f are zeros.
        partialSums.assign(summedInFull ? squares.size() : 0u, 0.0f);
        length = static_cast<float>(squares.size());
    }

    void push(float value) noexcept
    {
        if (squares.empty())
            return;
        const float square = value * value;
        if (!summedInFull)
            runningSum += static_cast<double>(square) - static_cast<double>(squares[writeIndex]);
        squares[writeIndex] = square;
        if (summedInFull)
            sumFrom(writeIndex);
        advance();
        // A lap ends, or a value that was not finite leaves the sum: start again.
        if (!summedInFull && (writeIndex == 0 || !std::isfinite(runningSum)))
            runningSum = sumInDouble();
    }

    // Unwritten slots count as silence: the divisor is always the window length.
    float getRmsLevel() const noexcept
    {
        if (squares.empty())
            return 0.0f;
        const float sum = summedInFull ? partialSums.back()
                                       : static_cast<float>(runningSum < 0.0 ? 0.0 : runningSum);
        return std::sqrt(sum / length);
    }

    std::size_t getWindowLength() const noexcept { return squares.size(); }

    // True when the level comes from the running sum rather than a sum of the
    // whole window.
    bool usesRunningSum() const noexcept { return !summedInFull; }

private:
    // Up to 96 kHz, blocks of 64 samples and more keep the sum of the whole window.
    static constexpr double maxAdditionsPerSample = 8.0;

    // partialSums[k] is the float sum of slots 0 to k, added from 0.0f slot 0
    // first as std::accumulate adds them; the last is the window's sum. Slot
    // `changed` took a new value: the sums before it stand.
    void sumFrom(std::size_t changed) noexcept
    {
        float sum = changed == 0 ? 0.0f : partialSums[changed - 1];
        for (std::size_t k = changed; k < squares.size(); ++k)
        {
            sum = sum + squares[k];
            partialSums[k] = sum;
        }
    }

    void advance() noexcept
    {
        if (++writeIndex == squares.size())
            writeIndex = 0;
    }

    double sumInDouble() const noexcept
    {
        return std::accumulate(squares.begin(), squares.end(), 0.0,
                               [](double sum, float square)
                               { return sum + static_cast<double>(square); });
    }

    std::size_t writeIndex = 0;
    std::vector<float> squares;
    std::vector<float> partialSums;
    // The window's length as the divisor of the mean.
    float length = 0.0f;
    double runningSum = 0.0;
    bool summedInFull = true;
};
