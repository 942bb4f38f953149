#pragma once

#include <cstddef>

// Large pages: memory that is filled right after it is taken (a directory's
// records, its name index, the table's rows) is offered to the system for 2 MiB
// pages where it can (transparent huge pages, where they are left to the
// program): one page fault instead of 512 when the memory is first written. On
// this virtual machine a fault costs about 15 µs, so the 900 faults of a
// 100,000-entry directory's storage were a third of its opening. Only a hint:
// nothing changes when the system declines, and systems without it get plain memory.

// Offers the whole 2 MiB blocks inside `bytes` of fresh, not yet written memory.
void AdviseLargePages(void *memory, size_t bytes);

// Memory of at least 2 MiB placed on a 2 MiB boundary and offered as above;
// smaller blocks are plain. Throws std::bad_alloc when there is none.
void *AllocateLarge(size_t bytes);
void FreeLarge(void *memory);

// For containers whose storage is large and filled at once.
template <class T> struct LargePageAllocator
{
    using value_type = T;
    LargePageAllocator() = default;
    template <class U> LargePageAllocator(const LargePageAllocator<U> &) {}
    T *allocate(size_t n) { return static_cast<T *>(AllocateLarge(n * sizeof(T))); }
    void deallocate(T *p, size_t) { FreeLarge(p); }
    bool operator==(const LargePageAllocator &) const { return true; }
    bool operator!=(const LargePageAllocator &) const { return false; }
};
