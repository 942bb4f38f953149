#pragma once

#include <QtGlobal>

class QFile;

// A lock on an archive's data file, held for as long as the archive is open for
// changes, so that a second writer (another process, or another archive object in
// this one) is refused instead of losing the first one's work. It belongs to the
// open file itself, on a handle of its own, so the system drops it when the
// process ends, however it ends; closing the QFile it was taken on does not.
// POSIX: flock on the whole file, advisory (ArchiveLockPosix.cpp). Windows:
// LockFileEx on one byte far beyond any data, since Windows locks forbid others
// to read what they cover; readers and the game go on reading (ArchiveLockWindows.cpp).
class ArchiveLock
{
public:
    enum Result { Taken, HeldElsewhere };

    ArchiveLock() = default;
    ~ArchiveLock();
    ArchiveLock(ArchiveLock &&other) noexcept;
    ArchiveLock &operator=(ArchiveLock &&other) noexcept;
    ArchiveLock(const ArchiveLock &) = delete;
    ArchiveLock &operator=(const ArchiveLock &) = delete;

    // Locks the open `file`, releasing whatever this object held before. Where the
    // file system keeps no locks, the archive opens without one (Taken).
    Result Take(const QFile &file);
    void Release();
    // Whether this object holds a lock on the very file `file` has open.
    bool IsOn(const QFile &file) const;

private:
    // A duplicate of the locked file's descriptor (POSIX) or handle (Windows); -1: none.
    qintptr held = -1;
};
