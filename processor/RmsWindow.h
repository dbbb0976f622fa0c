#pragma once

#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

// Moving RMS over a fixed number of blocks, fed with one level per block. The
// length is counted in blocks of the prepared maximum size, so shorter host
// blocks make the window cover proportionally less time.
class RmsWindow
{
public:
    // The only call that allocates, and only when the window grows.
    void prepare(float sampleRate, float blockSize, int windowMs)
    {
        const float blocks = (static_cast<float>(windowMs) * sampleRate) / (blockSize * 1000.0f);
        // A zero or nonsensical block size gives no window rather than an
        // undefined conversion.
        const bool usable = std::isfinite(blocks) && blocks >= 0.0f;
        squares.assign(usable ? static_cast<std::size_t>(static_cast<std::uint64_t>(blocks)) : 0u,
                       0.0f);
        writeIndex = 0;
    }

    void push(float value) noexcept
    {
        if (squares.empty())
            return;
        squares[writeIndex] = value * value;
        writeIndex = (writeIndex + 1) % squares.size();
    }

    // Unwritten slots count as silence: the divisor is always the window length.
    float getRmsLevel() const noexcept
    {
        if (squares.empty())
            return 0.0f;
        const float sum = std::accumulate(squares.begin(), squares.end(), 0.0f);
        return std::sqrt(sum / static_cast<float>(squares.size()));
    }

    std::size_t getWindowLength() const noexcept { return squares.size(); }

private:
    std::size_t writeIndex = 0;
    std::vector<float> squares;
};
