/*
 * Replaces the C allocation functions and every global operator new and delete, so that
 * allocations can be counted; each one forwards to glibc's own allocator. Creating an
 * AllocationCount zeroes the shared total and arms counting on the creating thread. stop disarms
 * and returns the total, and the destructor disarms too. Frees are never counted.
 */
#include "AllocationCount.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

// The glibc allocator's own entry points, for the replacements to forward to.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void __libc_free(void*);

namespace
{
// Armed per thread, so allocations made by other threads are not counted, while the total itself
// is shared.
thread_local bool armed = false;
std::atomic<long> allocations{0};

inline void count()
{
    if (armed)
        allocations.fetch_add(1, std::memory_order_relaxed);
}

void* newOrThrow(std::size_t size)
{
    count();
    // A zero-byte request still asks for one byte, so new returns a distinct non-null pointer as
    // the language requires.
    if (void* p = __libc_malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* newAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
    count();
    if (void* p = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

AllocationCount::AllocationCount()
{
    // The total is reset before arming so the count starts at zero; a second counter created on
    // any thread resets the same total.
    allocations = 0;
    armed = true;
}

AllocationCount::~AllocationCount()
{
    armed = false;
}

long AllocationCount::stop()
{
    armed = false;
    return allocations.load();
}

extern "C"
{
    void* malloc(size_t size)
    {
        count();
        return __libc_malloc(size);
    }
    void* calloc(size_t n, size_t size)
    {
        count();
        return __libc_calloc(n, size);
    }
    void* realloc(void* p, size_t size)
    {
        // Counted once per call, whether it grows, shrinks or starts from null.
        count();
        return __libc_realloc(p, size);
    }
    void* memalign(size_t alignment, size_t size)
    {
        count();
        return __libc_memalign(alignment, size);
    }
    void* aligned_alloc(size_t alignment, size_t size)
    {
        count();
        return __libc_memalign(alignment, size);
    }
    int posix_memalign(void** out, size_t alignment, size_t size)
    {
        count();
        *out = __libc_memalign(alignment, size);
        return *out == nullptr ? ENOMEM : 0;
    }
    void free(void* p)
    {
        __libc_free(p);
    }
}

void* operator new(std::size_t size)
{
    return newOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return newOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms count like the others but return null on failure instead of throwing.
    count();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    count();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return newAlignedOrThrow(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return newAlignedOrThrow(size, a);
}
void operator delete(void* p) noexcept
{
    // Every delete form, aligned ones included, goes to the same free, which glibc also uses to
    // release memalign blocks.
    __libc_free(p);
}
void operator delete[](void* p) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    __libc_free(p);
}
