#include "archive/io/SystemFiles.h"

#include "archive/io/FileIdentity.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SystemFiles {

bool CreateReplacement(QFile &file, const QString &path, const QString &original)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat old;
    const bool hasOriginal = ::stat(QFile::encodeName(original).constData(), &old) == 0;
    // What a stopped run left under this name is litter (or a link someone put there).
    ::unlink(name.constData());
    // Owner-only at most until the original's owner and mode are on it.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          hasOriginal ? mode_t(old.st_mode & 0600) : mode_t(0666));
    if (fd < 0)
        return false;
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
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool SyncFolder(const QString &folder)
{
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

} // namespace SystemFiles
