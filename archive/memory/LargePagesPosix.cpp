/*
 * Allocates 2 MiB-aligned memory for large blocks and advises the kernel to back it with huge
 * pages.
 */
#include "archive/memory/LargePages.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace {

constexpr uintptr_t kLargePage = 2 * 1024 * 1024;

} // namespace

void AdviseLargePages(void *memory, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    // Only whole large pages inside the range are advised. memory 0x1F0000 with bytes 0x400000
    // gives begin 0x200000 and end 0x400000: one page.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(memory) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(memory) + bytes) & ~(kLargePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}

void *AllocateLarge(size_t bytes)
{
    void *memory = nullptr;
#ifdef MADV_HUGEPAGE
    if (bytes >= kLargePage) {
        // aligned_alloc needs a size that is a multiple of the alignment, hence the rounding up.
        const size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
        memory = std::aligned_alloc(kLargePage, rounded);
        if (memory)
            AdviseLargePages(memory, rounded);
    } else
#endif
        memory = std::malloc(bytes);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

void FreeLarge(void *memory)
{
    std::free(memory);
}
