#pragma once

#include "BiquadDesign.h"

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>
#define VELMORA_HAS_MXCSR 1
#else
#define VELMORA_HAS_MXCSR 0
#endif

// Sets flush-to-zero and denormals-are-zero on the calling thread and leaves them
// set; the caller that cares (the block processing) restores its own mode.
inline void enableFlushToZero() noexcept
{
#if VELMORA_HAS_MXCSR
    constexpr unsigned int ftzDaz = 0x8040u;
    const unsigned int csr = _mm_getcsr();
    // Writing MXCSR is slow on some cores, and it is almost always set already.
    if ((csr & ftzDaz) != ftzDaz)
        _mm_setcsr(csr | ftzDaz);
#endif
}

// One design applied to a stereo pair, one Direct Form I section per channel.
template <typename SampleType>
class StereoBiquadFilter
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
        const auto c = designBiquad<SampleType>(type, frequency, q, gainDb, sampleRate);
        for (auto& s : sections)
        {
            s.a1 = c.a1;
            s.a2 = c.a2;
            s.b0 = c.b0;
            s.b1 = c.b1;
            s.b2 = c.b2;
        }
    }

    void prepare(float fs) noexcept
    {
        sampleRate = fs;
        for (auto& s : sections)
            s.x1 = s.x2 = s.y1 = s.y2 = SampleType(0);
        updateCoefficients();
    }

    void process(SampleType* left, SampleType* right) noexcept
    {
        enableFlushToZero();
        *left = step(sections[0], *left);
        *right = step(sections[1], *right);
    }

    const BiquadSection<SampleType>& getSection(int channel) const noexcept
    {
        return sections[channel];
    }
    float getSampleRate() const noexcept { return sampleRate; }
    SampleType getFrequency() const noexcept { return frequency; }
    SampleType getQ() const noexcept { return q; }
    SampleType getGainDb() const noexcept { return gainDb; }
    int getType() const noexcept { return type; }

private:
    static SampleType step(BiquadSection<SampleType>& s, SampleType x) noexcept
    {
        const SampleType y = ((s.b0 * x + s.b1 * s.x1) + s.b2 * s.x2) - s.a1 * s.y1 - s.a2 * s.y2;
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    }

    BiquadSection<SampleType> sections[2]{};
    float sampleRate = 44100.0f;
    SampleType frequency = SampleType(1000);
    SampleType q = static_cast<SampleType>(0.5f);
    SampleType gainDb = SampleType(0);
    int type = BiquadType::lowPass;
};
