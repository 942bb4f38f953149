/*
 * POSIX versions of the SystemFiles operations, built on raw descriptors and the usual system
 * calls. Where a function opens a descriptor itself and hands it to a QFile with AutoCloseHandle,
 * the QFile owns it from then on; on the failure paths the descriptor is closed here. Reads and
 * kernel copies loop over short transfers. The Linux-only calls (copy_file_range, sync_file_range)
 * and posix_fadvise are compiled in only where the system has them; elsewhere those functions
 * report Unavailable or do nothing.
 */
#include "archive/io/SystemFiles.h"

#include "archive/io/FileIdentityPosix.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SystemFiles {

bool CreateReplacement(QFile &file, const QString &path, const QString &original)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat old;
    // stat follows links. When it fails, there is no original, and the new file gets 0666 less the
    // process umask; an original of 0644 gives 0644 & 0600 = 0600.
    const bool hasOriginal = ::stat(QFile::encodeName(original).constData(), &old) == 0;
    // What a stopped run left under this name is litter (or a link someone put there).
    ::unlink(name.constData());
    // Owner-only at most until the original's owner and mode are on it.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          hasOriginal ? mode_t(old.st_mode & 0600) : mode_t(0666));
    if (fd < 0)
        return false;
    // After the create, any failure closes the descriptor and removes the half-made file, so no
    // litter stays for the next run. Once file.open succeeds, the QFile owns fd.
    if ((hasOriginal && !FileIdentity::CopyTo(original, fd)) ||
        !file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(name.constData());
        return false;
    }
    return true;
}

bool Flush(QFile &file)
{
    return ::fsync(file.handle()) == 0;
}

bool Rename(const QString &from, const QString &to)
{
    // rename replaces `to` atomically only within one filesystem; across filesystems it fails with
    // EXDEV, and nothing is moved.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool SyncFolder(const QString &folder)
{
    // A directory is opened read-only just to fsync it, which makes the entries created or renamed
    // in it durable.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool HasReadOnlyAttribute(const QString &)
{
    return false;
}

bool HeldOpen(const QString &)
{
    return false;
}

qint64 ReadAt(QFile &file, qint64 position, char *data, qint64 size)
{
    // Only for files read without Qt's buffer in between: the positioned read goes past it.
    if (!(file.openMode() & QIODevice::Unbuffered))
        return -2;
    qint64 done = 0;
    while (done < size) {
        // Short reads continue from where they stopped and EINTR retries. A read of 0 means end of
        // file, so 100 bytes asked with 40 left returns 40.
        const ssize_t n = ::pread(file.handle(), data + done, size_t(size - done), off_t(position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool OpenWithoutTruncating(QFile &file)
{
    // No O_CREAT and no O_TRUNC: a missing file fails instead of being created, and the bytes stay
    // until the caller empties the file.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool ReplacesOpenFiles()
{
    return true;
}

bool CopiesInKernel()
{
#ifdef __linux__
    return true;
#else
    return false;
#endif
}

KernelCopy CopyInKernel(QFile &from, qint64 fromPosition, QFile &to, qint64 toPosition, qint64 size,
                        qint64 *copied)
{
#ifdef __linux__
    // copy_file_range advances in and out itself. Unavailable is returned only before this call
    // has copied anything; a failure after a partial copy is Failed, and *copied then tells how
    // far it got.
    loff_t in = fromPosition;
    loff_t out = toPosition;
    const qint64 start = *copied;
    while (*copied - start < size) {
        const ssize_t n =
            ::copy_file_range(from.handle(), &in, to.handle(), &out, size_t(size - (*copied - start)), 0);
        if (n < 0 && *copied == start &&
            (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF))
            return KernelCopy::Unavailable; // this system or this pair of files cannot
        if (n < 0)
            return KernelCopy::Failed;
        if (n == 0)
            break; // the source ended earlier than its size said
        *copied += n;
    }
    return KernelCopy::Done;
#else
    (void)from;
    (void)fromPosition;
    (void)to;
    (void)toPosition;
    (void)size;
    (void)copied;
    return KernelCopy::Unavailable;
#endif
}

void StartWriteback(QFile &file, qint64 position, qint64 size)
{
#ifdef __linux__
    // Length 0 would mean "to the end of the file" to sync_file_range, hence size > 0. WRITE only
    // starts writeback and does not wait for it.
    if (file.isOpen() && size > 0)
        ::sync_file_range(file.handle(), off64_t(position), off64_t(size), SYNC_FILE_RANGE_WRITE);
#else
    (void)file;
    (void)position;
    (void)size;
#endif
}

void DropCachedRange(QFile &file, qint64 position, qint64 size)
{
#ifdef POSIX_FADV_DONTNEED
    // As with sync_file_range, a length of 0 would cover the rest of the file.
    if (file.isOpen() && size > 0)
        ::posix_fadvise(file.handle(), off_t(position), off_t(size), POSIX_FADV_DONTNEED);
#else
    (void)file;
    (void)position;
    (void)size;
#endif
}

} // namespace SystemFiles
