#pragma once

#include "RmsWindow.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELMORA_RMS_LANES_IN_SSE2 1
#else
#define VELMORA_RMS_LANES_IN_SSE2 0
#endif

// Several RMS windows of one length that nearly always take a level each at the
// same time, as the processor's four meters do: lane l gives, bit for bit, the
// level of an RmsWindow prepared alike and pushed with lane l's values alone.
//
// The lanes' slots lie side by side, slot by slot, so that a push of every lane
// touches one place, and the lanes' additions (each lane's own chain, in its
// own order) run side by side. Four lanes take SSE2's packed operations, which
// round each lane exactly as the scalar operation of the same precision does
// (x86-64 does its scalar float and double arithmetic in the same unit, never
// in x87's wider registers). A lane that is pushed on its own (a block with one
// channel) falls out of step; until the lanes are in step again every lane is
// pushed one by one.
template <std::size_t Lanes> class RmsWindowBank
{
public:
    static_assert(Lanes >= 1);

    // The only call that allocates, and only when the windows grow.
    void prepare(float sampleRate, float blockSize, int windowMs)
    {
        const auto shape = RmsWindow::shapeFor(sampleRate, blockSize, windowMs);
        length = shape.length;
        summedInFull = shape.summedInFull;
        squares.assign(length * Lanes, 0.0f);
        // Zeros summed from 0.0f are zeros.
        partialSums.assign(summedInFull ? length * Lanes : 0u, 0.0f);
        writeIndex.fill(0);
        runningSums.fill(0.0);
        divisor = static_cast<float>(length);
    }

    // Pushes values[l] into lane l, as RmsWindow::push does.
    void pushAll(const std::array<float, Lanes>& values) noexcept
    {
        if (length == 0)
            return;
        if (!inStep())
        {
            for (std::size_t lane = 0; lane < Lanes; ++lane)
                pushLane(lane, values[lane]);
            return;
        }

        const std::size_t at = writeIndex[0];
        float* slot = squares.data() + at * Lanes;
#if VELMORA_RMS_LANES_IN_SSE2
        if constexpr (Lanes == 4)
        {
            pushFourLanes(values, at, slot);
            return;
        }
#endif
        if (summedInFull)
        {
            for (std::size_t lane = 0; lane < Lanes; ++lane)
                slot[lane] = values[lane] * values[lane];
            sumAllFrom(at);
        }
        else
        {
            for (std::size_t lane = 0; lane < Lanes; ++lane)
            {
                const float square = values[lane] * values[lane];
                runningSums[lane] += static_cast<double>(square) - static_cast<double>(slot[lane]);
                slot[lane] = square;
            }
        }

        const std::size_t next = at + 1 == length ? 0 : at + 1;
        writeIndex.fill(next);
        if (!summedInFull)
            for (std::size_t lane = 0; lane < Lanes; ++lane)
                restartIfDue(lane);
    }

    // Pushes a value into one lane only, as RmsWindow::push does.
    void pushLane(std::size_t lane, float value) noexcept
    {
        if (length == 0)
            return;
        const std::size_t at = writeIndex[lane];
        float& slot = squares[at * Lanes + lane];
        const float square = value * value;
        if (!summedInFull)
            runningSums[lane] += static_cast<double>(square) - static_cast<double>(slot);
        slot = square;
        if (summedInFull)
            sumLaneFrom(lane, at);
        writeIndex[lane] = at + 1 == length ? 0 : at + 1;
        if (!summedInFull)
            restartIfDue(lane);
    }

    // Lane l's level, as RmsWindow::getRmsLevel gives it.
    float level(std::size_t lane) const noexcept
    {
        if (length == 0)
            return 0.0f;
        return std::sqrt(sumOf(lane) / divisor);
    }

    // Every lane's level.
    std::array<float, Lanes> levels() const noexcept
    {
        std::array<float, Lanes> result{};
        if (length == 0)
            return result;
#if VELMORA_RMS_LANES_IN_SSE2
        if constexpr (Lanes == 4)
        {
            _mm_storeu_ps(result.data(), fourLevels());
            return result;
        }
#endif
        for (std::size_t lane = 0; lane < Lanes; ++lane)
            result[lane] = std::sqrt(sumOf(lane) / divisor);
        return result;
    }

    std::size_t getWindowLength() const noexcept
    {
        return length;
    }
    bool usesRunningSum() const noexcept
    {
        return !summedInFull;
    }

private:
    bool inStep() const noexcept
    {
        bool same = true;
        for (std::size_t lane = 1; lane < Lanes; ++lane)
            same = same && writeIndex[lane] == writeIndex[0];
        return same;
    }

    float sumOf(std::size_t lane) const noexcept
    {
        if (summedInFull)
            return partialSums[(length - 1) * Lanes + lane];
        const double sum = runningSums[lane];
        return static_cast<float>(sum < 0.0 ? 0.0 : sum);
    }

    // As RmsWindow: the partial sums from the changed slot on, every lane's
    // chain of float additions slot 0 first, the lanes side by side.
    void sumAllFrom(std::size_t changed) noexcept
    {
        std::array<float, Lanes> sums{};
        if (changed > 0)
            for (std::size_t lane = 0; lane < Lanes; ++lane)
                sums[lane] = partialSums[(changed - 1) * Lanes + lane];
        const float* square = squares.data() + changed * Lanes;
        float* partial = partialSums.data() + changed * Lanes;
        for (std::size_t k = changed; k < length; ++k)
        {
            for (std::size_t lane = 0; lane < Lanes; ++lane)
            {
                sums[lane] = sums[lane] + square[lane];
                partial[lane] = sums[lane];
            }
            square += Lanes;
            partial += Lanes;
        }
    }

    void sumLaneFrom(std::size_t lane, std::size_t changed) noexcept
    {
        float sum = changed == 0 ? 0.0f : partialSums[(changed - 1) * Lanes + lane];
        for (std::size_t k = changed; k < length; ++k)
        {
            sum = sum + squares[k * Lanes + lane];
            partialSums[k * Lanes + lane] = sum;
        }
    }

    // As RmsWindow: a lap that ends, or a value that was not finite, sums the
    // lane afresh in double, slot 0 first.
    void restartIfDue(std::size_t lane) noexcept
    {
        if (writeIndex[lane] != 0 && std::isfinite(runningSums[lane]))
            return;
        double sum = 0.0;
        for (std::size_t k = 0; k < length; ++k)
            sum = sum + static_cast<double>(squares[k * Lanes + lane]);
        runningSums[lane] = sum;
    }

#if VELMORA_RMS_LANES_IN_SSE2
    // pushAll() and levels() of four lanes in step, the lanes in the vector
    // registers' lanes: the same operations on each lane, in the same order.
    void pushFourLanes(const std::array<float, Lanes>& values, std::size_t at, float* slot) noexcept
    {
        const __m128 v = _mm_loadu_ps(values.data());
        const __m128 square = _mm_mul_ps(v, v);
        if (summedInFull)
        {
            _mm_storeu_ps(slot, square);
            __m128 sum =
                at == 0 ? _mm_setzero_ps() : _mm_loadu_ps(partialSums.data() + (at - 1) * Lanes);
            const float* next = squares.data() + at * Lanes;
            float* partial = partialSums.data() + at * Lanes;
            for (std::size_t k = at; k < length; ++k)
            {
                sum = _mm_add_ps(sum, _mm_loadu_ps(next));
                _mm_storeu_ps(partial, sum);
                next += Lanes;
                partial += Lanes;
            }
            const std::size_t following = at + 1 == length ? 0 : at + 1;
            writeIndex.fill(following);
            return;
        }

        // Each lane: sum + (double(square) - double(old)); the conversions are
        // exact.
        const __m128 old = _mm_loadu_ps(slot);
        const __m128d change01 = _mm_sub_pd(_mm_cvtps_pd(square), _mm_cvtps_pd(old));
        const __m128d change23 = _mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(square, square)),
                                            _mm_cvtps_pd(_mm_movehl_ps(old, old)));
        const __m128d sum01 = _mm_add_pd(_mm_loadu_pd(runningSums.data()), change01);
        const __m128d sum23 = _mm_add_pd(_mm_loadu_pd(runningSums.data() + 2), change23);
        _mm_storeu_pd(runningSums.data(), sum01);
        _mm_storeu_pd(runningSums.data() + 2, sum23);
        _mm_storeu_ps(slot, square);

        const std::size_t following = at + 1 == length ? 0 : at + 1;
        writeIndex.fill(following);
        // A lane whose sum is not finite (its magnitude not at most the largest
        // double: infinities and NaNs) starts again, as does every lane when a
        // lap ends.
        const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
        const __m128d largest = _mm_set1_pd(std::numeric_limits<double>::max());
        const int finite01 = _mm_movemask_pd(_mm_cmple_pd(_mm_and_pd(sum01, magnitude), largest));
        const int finite23 = _mm_movemask_pd(_mm_cmple_pd(_mm_and_pd(sum23, magnitude), largest));
        if (following == 0)
            sumFourLanesAfresh();
        else if ((finite01 & finite23) != 3)
            for (std::size_t lane = 0; lane < Lanes; ++lane)
                restartIfDue(lane);
    }

    // restartIfDue() of every lane at a lap's end: each lane's sum in double
    // from 0, slot 0 first, two lanes to a vector.
    void sumFourLanesAfresh() noexcept
    {
        __m128d sum01 = _mm_setzero_pd();
        __m128d sum23 = _mm_setzero_pd();
        const float* slot = squares.data();
        for (std::size_t k = 0; k < length; ++k, slot += Lanes)
        {
            const __m128 square = _mm_loadu_ps(slot);
            sum01 = _mm_add_pd(sum01, _mm_cvtps_pd(square));
            sum23 = _mm_add_pd(sum23, _mm_cvtps_pd(_mm_movehl_ps(square, square)));
        }
        _mm_storeu_pd(runningSums.data(), sum01);
        _mm_storeu_pd(runningSums.data() + 2, sum23);
    }

    // Each lane: sqrt(sum / length), the running sum first held at zero from
    // below (max(0, x) gives x for x >= 0, -0 and NaN, as `x < 0 ? 0 : x` does)
    // and rounded to float.
    __m128 fourLevels() const noexcept
    {
        __m128 sum;
        if (summedInFull)
        {
            sum = _mm_loadu_ps(partialSums.data() + (length - 1) * Lanes);
        }
        else
        {
            const __m128d zero = _mm_setzero_pd();
            const __m128d sum01 = _mm_max_pd(zero, _mm_loadu_pd(runningSums.data()));
            const __m128d sum23 = _mm_max_pd(zero, _mm_loadu_pd(runningSums.data() + 2));
            sum = _mm_movelh_ps(_mm_cvtpd_ps(sum01), _mm_cvtpd_ps(sum23));
        }
        return _mm_sqrt_ps(_mm_div_ps(sum, _mm_set1_ps(divisor)));
    }
#endif

    std::vector<float> squares;
    std::vector<float> partialSums;
    std::array<std::size_t, Lanes> writeIndex{};
    std::array<double, Lanes> runningSums{};
    std::size_t length = 0;
    // The length as the divisor of the mean.
    float divisor = 0.0f;
    bool summedInFull = true;
};
