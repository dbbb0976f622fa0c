#pragma once

#include "BiquadDesign.h"
#include "FlushToZero.h"

#include <type_traits>

#include <cstddef>

// Vector lanes round like scalar float arithmetic only where the scalar code runs
// on the same SSE unit, which x86-64 guarantees.
#if defined(__x86_64__) || defined(_M_X64)
#define VELMORA_HAS_FLOAT_PAIRS 1
#else
#define VELMORA_HAS_FLOAT_PAIRS 0
#endif

// One design applied to a stereo pair, one Direct Form I section per channel.
//
// Two limits keep a design sound at every rate. A corner at or above 0.45 of the
// rate (where the formulas soon put a pole outside the unit circle) is designed
// at 0.45 of the rate. And a corner below 1/25600 of the rate is more than the
// single-precision section can hold: 1 + a1 + a2, which sets the gain around the
// corner, drops under the rounding step of a1 and the poles land on or outside
// the unit circle (the engine's 30 Hz high-pass above 768 kHz). Such a design,
// and its state, run in double precision; the samples stay SampleType.
template <typename SampleType> class StereoBiquadFilter
{
public:
    StereoBiquadFilter() = default;

    void setType(int newType) noexcept
    {
        type = newType;
        updateCoefficients();
    }

    void setGainDb(SampleType newGainDb) noexcept
    {
        gainDb = newGainDb;
        updateCoefficients();
    }

    void setQ(SampleType newQ) noexcept
    {
        q = newQ;
        updateCoefficients();
    }

    void setFrequency(SampleType newFrequency) noexcept
    {
        frequency = newFrequency;
        updateCoefficients();
    }

    // A new design takes effect on the next sample; the state is kept.
    void updateCoefficients() noexcept
    {
        const SampleType corner = designCorner();
        const auto c = designBiquad<SampleType>(type, corner, q, gainDb, sampleRate);
        setCoefficients(sections, c);

        const bool wasWide = wide;
        wide = needsWideForm(corner);
        if (wide)
            setCoefficients(wideSections,
                            designBiquad<double>(type, static_cast<double>(corner),
                                                 static_cast<double>(q),
                                                 static_cast<double>(gainDb), sampleRate));
        // A setter that crosses the limit carries the history over.
        if (wide && !wasWide)
            copyState(sections, wideSections);
        else if (wasWide && !wide)
            copyState(wideSections, sections);
    }

    void prepare(float fs) noexcept
    {
        sampleRate = fs;
        for (auto& s : sections)
            s.x1 = s.x2 = s.y1 = s.y2 = SampleType(0);
        for (auto& s : wideSections)
            s.x1 = s.x2 = s.y1 = s.y2 = 0.0;
        wide = false;
        updateCoefficients();
    }

    // One frame on its own: sets the engine's floating-point mode first
    // (FlushToZero.h) and leaves it set.
    void process(SampleType* left, SampleType* right) noexcept
    {
        enableFlushToZero();
        processInCurrentMode(left, right);
    }

    // As process(), for a caller that has set the mode already (the engine, once
    // on entry).
    void processInCurrentMode(SampleType* left, SampleType* right) noexcept
    {
        if (wide)
        {
            *left = static_cast<SampleType>(step(wideSections[0], static_cast<double>(*left)));
            *right = static_cast<SampleType>(step(wideSections[1], static_cast<double>(*right)));
            return;
        }
        *left = step(sections[0], *left);
        *right = step(sections[1], *right);
    }

    // Runs `first` and then `second` over a block of stereo frames, exactly as
    // process() on each in turn for every frame would, in the mode the caller has
    // set (the engine's, as process() sets it). The precision of each design
    // is chosen once for the block; in single precision both channels of a section
    // run as one pair of vector lanes, each lane with the scalar operations in the
    // scalar order, and the two sections as two chains in one loop.
    static void processCascade(StereoBiquadFilter& first, StereoBiquadFilter& second,
                               SampleType* left, SampleType* right, size_t numFrames) noexcept
    {
#if VELMORA_HAS_FLOAT_PAIRS
        if constexpr (std::is_same_v<SampleType, float>)
        {
            if (!first.wide && !second.wide)
            {
                processCascadeAsPairs(first, second, left, right, numFrames);
                return;
            }
        }
#endif
        for (size_t i = 0; i < numFrames; ++i)
        {
            first.processInCurrentMode(left + i, right + i);
            second.processInCurrentMode(left + i, right + i);
        }
    }

    // True while the design runs in double precision.
    bool isWide() const noexcept
    {
        return wide;
    }

    const BiquadSection<SampleType>& getSection(int channel) const noexcept
    {
        return sections[channel];
    }
    float getSampleRate() const noexcept
    {
        return sampleRate;
    }
    SampleType getFrequency() const noexcept
    {
        return frequency;
    }
    SampleType getQ() const noexcept
    {
        return q;
    }
    SampleType getGainDb() const noexcept
    {
        return gainDb;
    }
    int getType() const noexcept
    {
        return type;
    }

private:
    SampleType designCorner() const noexcept
    {
        const SampleType limit =
            static_cast<SampleType>(sampleRate) * static_cast<SampleType>(0.45f);
        return frequency < limit ? frequency : limit;
    }

    bool needsWideForm(SampleType corner) const noexcept
    {
        if constexpr (std::is_same_v<SampleType, double>)
            return false;
        else
            return static_cast<double>(corner) * 25600.0 < static_cast<double>(sampleRate);
    }

    template <typename Section, typename Coefficients>
    static void setCoefficients(Section (&target)[2], const Coefficients& c) noexcept
    {
        for (auto& s : target)
        {
            s.a1 = c.a1;
            s.a2 = c.a2;
            s.b0 = c.b0;
            s.b1 = c.b1;
            s.b2 = c.b2;
        }
    }

    template <typename From, typename To>
    static void copyState(const From (&from)[2], To (&to)[2]) noexcept
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            to[ch].x1 = static_cast<decltype(to[ch].x1)>(from[ch].x1);
            to[ch].x2 = static_cast<decltype(to[ch].x2)>(from[ch].x2);
            to[ch].y1 = static_cast<decltype(to[ch].y1)>(from[ch].y1);
            to[ch].y2 = static_cast<decltype(to[ch].y2)>(from[ch].y2);
        }
    }

#if VELMORA_HAS_FLOAT_PAIRS
    // Both channels' state of one single-precision section, lanes 0 and 1.
    struct PairState
    {
        __m128 a1, a2, b0, b1, b2, x1, x2, y1, y2;

        // Each channel's x1, x2, y1, y2 lie together, in that order, and are
        // moved as one vector: lanes 2 and 3 of the pairs hold zeros.
        static_assert(
            offsetof(BiquadSection<float>, x2) == offsetof(BiquadSection<float>, x1) + 4 &&
            offsetof(BiquadSection<float>, y1) == offsetof(BiquadSection<float>, x1) + 8 &&
            offsetof(BiquadSection<float>, y2) == offsetof(BiquadSection<float>, x1) + 12);

        explicit PairState(const BiquadSection<float> (&s)[2]) noexcept
            : a1(_mm_set1_ps(s[0].a1)), a2(_mm_set1_ps(s[0].a2)), b0(_mm_set1_ps(s[0].b0)),
              b1(_mm_set1_ps(s[0].b1)), b2(_mm_set1_ps(s[0].b2))
        {
            const __m128 left = _mm_loadu_ps(&s[0].x1);
            const __m128 right = _mm_loadu_ps(&s[1].x1);
            const __m128 x = _mm_unpacklo_ps(left, right);
            const __m128 y = _mm_unpackhi_ps(left, right);
            const __m128 zero = _mm_setzero_ps();
            x1 = _mm_movelh_ps(x, zero);
            x2 = _mm_movehl_ps(zero, x);
            y1 = _mm_movelh_ps(y, zero);
            y2 = _mm_movehl_ps(zero, y);
        }

        // step() on two lanes: the same products and sums in the same order.
        __m128 step(__m128 x) noexcept
        {
            const __m128 sum =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, x), _mm_mul_ps(b1, x1)), _mm_mul_ps(b2, x2));
            const __m128 y = _mm_sub_ps(_mm_sub_ps(sum, _mm_mul_ps(a1, y1)), _mm_mul_ps(a2, y2));
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }

        void storeTo(BiquadSection<float> (&s)[2]) const noexcept
        {
            const __m128 x = _mm_unpacklo_ps(x1, x2);
            const __m128 y = _mm_unpacklo_ps(y1, y2);
            _mm_storeu_ps(&s[0].x1, _mm_movelh_ps(x, y));
            _mm_storeu_ps(&s[1].x1, _mm_movehl_ps(y, x));
        }
    };

    static void processCascadeAsPairs(StereoBiquadFilter& first, StereoBiquadFilter& second,
                                      float* left, float* right, size_t numFrames) noexcept
    {
        PairState a(first.sections);
        PairState b(second.sections);
        for (size_t i = 0; i < numFrames; ++i)
        {
            const __m128 x = _mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i));
            const __m128 y = b.step(a.step(x));
            _mm_store_ss(left + i, y);
            _mm_store_ss(right + i, _mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
        }
        a.storeTo(first.sections);
        b.storeTo(second.sections);
    }
#endif

    template <typename T> static T step(BiquadSection<T>& s, T x) noexcept
    {
        const T y = ((s.b0 * x + s.b1 * s.x1) + s.b2 * s.x2) - s.a1 * s.y1 - s.a2 * s.y2;
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    }

    BiquadSection<SampleType> sections[2]{};
    BiquadSection<double> wideSections[2]{};
    bool wide = false;
    float sampleRate = 44100.0f;
    SampleType frequency = SampleType(1000);
    SampleType q = static_cast<SampleType>(0.5f);
    SampleType gainDb = SampleType(0);
    int type = BiquadType::lowPass;
};
