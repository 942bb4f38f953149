#include "archive/io/ArchiveLock.h"

#include "archive/io/FileIdentity.h"

#include <QFile>

#ifdef OSTREVALE_FAULT_INJECTION
#include "archive/io/FaultInjection.h"
#endif

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

ArchiveLock::Result ArchiveLock::Take(const QFile &file)
{
    Release();
    // A duplicate shares the open file (and with it the lock), but outlives the QFile:
    // a rebuild closes the data file and keeps the archive locked.
    const int duplicate = ::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0)
        return Taken;
    int locked;
    do {
        locked = ::flock(duplicate, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool elsewhere = errno == EWOULDBLOCK;
        ::close(duplicate);
        return elsewhere ? HeldElsewhere : Taken;
    }
    held = duplicate;
    return Taken;
}

void ArchiveLock::Release()
{
    if (held >= 0) {
#ifdef OSTREVALE_FAULT_INJECTION
        FaultInjection::Note(QStringLiteral("unlock"));
#endif
        // Unlocked first: the archive's own QFile may still share the open file.
        ::flock(int(held), LOCK_UN);
        ::close(int(held));
    }
    held = -1;
}

bool ArchiveLock::IsOn(const QFile &file) const
{
    struct stat lockedFile;
    FileIdentity::Id other;
    return held >= 0 && ::fstat(int(held), &lockedFile) == 0 && FileIdentity::IdOf(file, &other) &&
           other == FileIdentity::Id{quint64(lockedFile.st_dev), quint64(lockedFile.st_ino)};
}
