#include "archive/memory/LargePages.h"

#include <cstdlib>
#include <new>

// Windows gives large pages only to programs holding the "lock pages in memory"
// privilege, and never to memory that is already taken: plain memory here.
void AdviseLargePages(void *, size_t) {}

void *AllocateLarge(size_t bytes)
{
    void *memory = std::malloc(bytes);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

void FreeLarge(void *memory)
{
    std::free(memory);
}
