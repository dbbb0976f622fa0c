#pragma once

// The engine's floating-point mode: flush-to-zero and denormals-are-zero, so
// that a decaying envelope, glide or filter history never slows down into
// subnormal arithmetic and never feeds one into the next frame. The engine sets
// both on entry and leaves them set; a caller that wants its own mode back (the
// plug-in's processor, for every host block) saves and restores it around the
// call with FlushToZeroScope.
//
// Only x86's MXCSR has the two bits here. Elsewhere the engine changes nothing
// and runs in whatever mode its caller chose.

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>
#define VELMORA_HAS_MXCSR 1
#else
#define VELMORA_HAS_MXCSR 0
#endif

#if VELMORA_HAS_MXCSR
// MXCSR's flush-to-zero (bit 15) and denormals-are-zero (bit 6).
inline constexpr unsigned int flushToZeroBits = 0x8040u;
#endif

// Whether both bits are set on the calling thread. Where there is no such mode,
// nothing ever changes it either.
inline bool flushToZeroIsOn() noexcept
{
#if VELMORA_HAS_MXCSR
    return (_mm_getcsr() & flushToZeroBits) == flushToZeroBits;
#else
    return true;
#endif
}

// Sets both bits on the calling thread, keeps every other bit, and leaves them
// set.
inline void enableFlushToZero() noexcept
{
#if VELMORA_HAS_MXCSR
    const unsigned int csr = _mm_getcsr();
    // Writing MXCSR is slow on some cores, and the bits are almost always set.
    if ((csr & flushToZeroBits) != flushToZeroBits)
        _mm_setcsr(csr | flushToZeroBits);
#endif
}

#if VELMORA_HAS_MXCSR
// Both bits for a scope, and the caller's mode again when it ends. The register
// is written only where the mode changes.
class FlushToZeroScope
{
public:
    FlushToZeroScope() noexcept : previous(_mm_getcsr())
    {
        if ((previous & flushToZeroBits) != flushToZeroBits)
            _mm_setcsr(previous | flushToZeroBits);
    }

    ~FlushToZeroScope()
    {
        if ((previous & flushToZeroBits) != flushToZeroBits)
            _mm_setcsr(previous);
    }

    FlushToZeroScope(const FlushToZeroScope&) = delete;
    FlushToZeroScope& operator=(const FlushToZeroScope&) = delete;

private:
    unsigned int previous;
};
#endif
