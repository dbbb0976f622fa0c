#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>
#define VELMORA_SCOPED_MXCSR 1
#else
#define VELMORA_SCOPED_MXCSR 0
#endif

// Flush-to-zero and denormals-are-zero for a scope, the bits that
// juce::ScopedNoDenormals sets, and the caller's mode again when it ends. Written
// out here so that a host block of a few frames does not pay two calls into the
// framework for two register accesses; the register is written only when the
// mode is not set already.
class ScopedFlushToZero
{
public:
#if VELMORA_SCOPED_MXCSR
    ScopedFlushToZero() noexcept : previous(_mm_getcsr())
    {
        if ((previous & ftzDaz) != ftzDaz)
            _mm_setcsr(previous | ftzDaz);
    }

    ~ScopedFlushToZero()
    {
        if ((previous & ftzDaz) != ftzDaz)
            _mm_setcsr(previous);
    }
#endif

    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

private:
#if VELMORA_SCOPED_MXCSR
    static constexpr unsigned int ftzDaz = 0x8040u;
    unsigned int previous;
#else
    juce::ScopedNoDenormals noDenormals;
#endif
};
