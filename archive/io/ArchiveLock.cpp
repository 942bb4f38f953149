#include "archive/io/ArchiveLock.h"

#include <utility>

// Take, Release and IsOn are each system's own: ArchiveLockPosix.cpp, ArchiveLockWindows.cpp.

ArchiveLock::~ArchiveLock()
{
    Release();
}

ArchiveLock::ArchiveLock(ArchiveLock &&other) noexcept
    : held(std::exchange(other.held, -1))
{
}

ArchiveLock &ArchiveLock::operator=(ArchiveLock &&other) noexcept
{
    if (this != &other) {
        Release();
        held = std::exchange(other.held, -1);
    }
    return *this;
}
