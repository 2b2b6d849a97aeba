// Counts every heap allocation of the process while armed: this test program
// replaces malloc and its family (which the C library's own calls reach too)
// and the global operator new forms, each forwarding to the C library's
// allocator. Counting only with the GNU C library and without a sanitizer's
// allocator in the program (IsCountingAllocations).
#pragma once

#include <cstdint>

struct AllocationCounts {
    uint32_t mallocCount;   // malloc, calloc, realloc, memalign and the other C forms
    uint32_t newCount;      // every form of operator new and new[]
};

// False where allocations cannot be counted: the tests then skip.
extern const bool IsCountingAllocations;

// Zeroes the counts and starts counting; counting never allocates.
void ArmAllocationCounter();
void DisarmAllocationCounter();
AllocationCounts CountedAllocations();
