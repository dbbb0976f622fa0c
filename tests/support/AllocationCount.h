#pragma once

// Counts the heap allocations that the calling thread makes while an
// AllocationCount lives: through operator new and through the C allocator (which
// the framework's containers use). Other threads, such as the framework's timer
// thread, are not counted.
//
// A program gets the counter by linking velmora_allocation_counter, which replaces
// the program's allocator; so the allocation tests are programs of their own.
class AllocationCount
{
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    // Stops counting and returns the number of allocations seen.
    long stop();
};
