#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

// The audio thread's view of the parameters a block reads: their raw values,
// loaded together once per block through the parameter state's atomics.
//
// A host can hand a parameter a value that is not a number, which the parameter
// keeps as it is; one such block would leave a NaN in the engine's glides for
// good. Such a value is passed over and the last finite one read for that
// parameter stands in for it.
//
// A block whose raw values are, bit for bit, those of the block before gets the
// same finite values as that block did, so load() says whether anything changed
// and a caller can keep what it computed from the values until it does.
template <std::size_t Count> class ParameterSnapshot
{
public:
    // The source of value `index`; its current value is the first finite one.
    void attach(std::size_t index, std::atomic<float>* source) noexcept
    {
        sources[index] = source;
        finite[index] = source->load();
        current = false;
    }

    // Loads every value. True when any raw value differs in its bits from the
    // last load, and for the first load after attach() or forget().
    bool load() noexcept
    {
        const std::array<float, Count> raw = loadAll(std::make_index_sequence<Count>{});
        if (current && std::memcmp(raw.data(), lastRaw.data(), sizeof raw) == 0)
            return false;

        for (std::size_t i = 0; i < Count; ++i)
            finite[i] = std::isfinite(raw[i]) ? raw[i] : finite[i];
        lastRaw = raw;
        current = true;
        return true;
    }

    // Makes the next load() report a change, whatever it finds.
    void forget() noexcept { current = false; }

    // The last finite value loaded for `index`.
    float operator[](std::size_t index) const noexcept { return finite[index]; }

private:
    // Written out for each value, so that no loop runs around a dozen loads.
    template <std::size_t... Index>
    std::array<float, Count> loadAll(std::index_sequence<Index...>) const noexcept
    {
        return {sources[Index]->load(std::memory_order_relaxed)...};
    }

    std::array<std::atomic<float>*, Count> sources{};
    std::array<float, Count> lastRaw{};
    std::array<float, Count> finite{};
    bool current = false;
};
