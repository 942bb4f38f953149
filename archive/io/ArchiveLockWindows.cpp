#include "archive/io/ArchiveLock.h"

#include <QFile>

#ifdef OSTREVALE_FAULT_INJECTION
#include "archive/io/FaultInjection.h"
#endif

#include <io.h>
#include <windows.h>

namespace {

// Windows locks are mandatory for the bytes they cover: the lock takes one byte
// that no file of this size will ever have, so no reader is refused.
OVERLAPPED LockedByte()
{
    OVERLAPPED at = {};
    at.Offset = 0;
    at.OffsetHigh = 0x7FFFFFFF;
    return at;
}

bool SameFile(HANDLE a, HANDLE b)
{
    BY_HANDLE_FILE_INFORMATION first, second;
    return ::GetFileInformationByHandle(a, &first) && ::GetFileInformationByHandle(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

} // namespace

ArchiveLock::Result ArchiveLock::Take(const QFile &file)
{
    Release();
    const auto own = reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle()));
    HANDLE duplicate = INVALID_HANDLE_VALUE;
    // A duplicate shares the open file (and with it the lock), but outlives the QFile:
    // a rebuild closes the data file and keeps the archive locked.
    if (own == INVALID_HANDLE_VALUE ||
        !::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &duplicate, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        return Taken;
    OVERLAPPED at = LockedByte();
    if (!::LockFileEx(duplicate, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(duplicate);
        // Anything else: a file system that keeps no locks; the archive opens without one.
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? HeldElsewhere : Taken;
    }
    held = reinterpret_cast<qintptr>(duplicate);
    return Taken;
}

void ArchiveLock::Release()
{
    if (held != -1) {
#ifdef OSTREVALE_FAULT_INJECTION
        FaultInjection::Note(QStringLiteral("unlock"));
#endif
        const auto handle = reinterpret_cast<HANDLE>(held);
        OVERLAPPED at = LockedByte();
        ::UnlockFileEx(handle, 0, 1, 0, &at);
        ::CloseHandle(handle);
    }
    held = -1;
}

bool ArchiveLock::IsOn(const QFile &file) const
{
    return held != -1 && file.isOpen() &&
           SameFile(reinterpret_cast<HANDLE>(held), reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle())));
}
