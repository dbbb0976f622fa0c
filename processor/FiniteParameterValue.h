#pragma once

#include <atomic>
#include <cmath>

// The audio thread's view of one parameter: its raw value, read through the
// parameter state's atomic. A host can hand a parameter a value that is not a
// number, which the parameter keeps as it is; one such block would leave a NaN in
// the engine's glides for good. Such a value is passed over and the last finite
// one read stands in for it.
class FiniteParameterValue
{
public:
    FiniteParameterValue() = default;

    explicit FiniteParameterValue(std::atomic<float>* rawValue) noexcept
        : source(rawValue), last(rawValue->load())
    {
    }

    float read() noexcept
    {
        const float value = source->load();
        // A choice rather than a branch: a dozen are read per block.
        last = std::isfinite(value) ? value : last;
        return last;
    }

private:
    std::atomic<float>* source = nullptr;
    float last = 0.0f;
};
