#include "archive/io/FileIdentity.h"
#include "archive/io/FileIdentityPosix.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/xattr.h>
#endif

namespace {

#ifdef Q_OS_LINUX
const char kAclAttribute[] = "system.posix_acl_access";

bool IsAcl(const char *name)
{
    return std::strncmp(name, "system.posix_acl_", 17) == 0;
}

// Lists the names of the extended attributes of `path` (each ended by a zero byte).
bool AttributeNames(const QByteArray &path, QByteArray *names)
{
    for (int tries = 0; tries < 4; ++tries) {
        const ssize_t size = ::listxattr(path.constData(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP || errno == ENOSYS; // none on this file system
        names->resize(int(size));
        const ssize_t got = ::listxattr(path.constData(), names->data(), size_t(size));
        if (got >= 0) {
            names->resize(int(got));
            return true;
        }
        if (errno != ERANGE) // ERANGE: the list grew in between
            return false;
    }
    return false;
}

bool CopyAttributes(const QByteArray &from, int to)
{
    QByteArray names;
    if (!AttributeNames(from, &names))
        return false;
    bool copiedAcl = false;
    for (int at = 0; at < names.size();) {
        const char *name = names.constData() + at;
        at += int(std::strlen(name)) + 1;
        QByteArray value;
        ssize_t size = ::getxattr(from.constData(), name, nullptr, 0);
        if (size >= 0) {
            value.resize(int(size));
            size = ::getxattr(from.constData(), name, value.data(), size_t(size));
        }
        const bool copied = size >= 0 && ::fsetxattr(to, name, value.constData(), size_t(size), 0) == 0;
        if (!copied && IsAcl(name))
            return false;
        copiedAcl = copiedAcl || (copied && std::strcmp(name, kAclAttribute) == 0);
    }
    // A folder with a default ACL hands it to every new file: the old file had none.
    if (!copiedAcl && ::fremovexattr(to, kAclAttribute) != 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    return true;
}
#endif

} // namespace

namespace FileIdentity {

bool IdOf(const QString &path, Id *id)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    *id = {quint64(info.st_dev), quint64(info.st_ino)};
    return true;
}

bool IdOf(const QFile &file, Id *id)
{
    struct stat info;
    if (!file.isOpen() || ::fstat(file.handle(), &info) != 0)
        return false;
    *id = {quint64(info.st_dev), quint64(info.st_ino)};
    return true;
}

int LinkCount(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return int(info.st_nlink);
}

bool CopyTo(const QString &original, int descriptor)
{
    const QByteArray from = QFile::encodeName(original);
    struct stat old;
    if (::stat(from.constData(), &old) != 0)
        return false;
    // The owner first, so that no one else ever holds the file under the old permissions.
    if (::fchown(descriptor, old.st_uid, old.st_gid) != 0)
        (void)!::fchown(descriptor, uid_t(-1), old.st_gid); // at least the group, where we belong to it
#ifdef Q_OS_LINUX
    if (!CopyAttributes(from, descriptor))
        return false;
#endif
    // Last: a change of owner clears the set-user and set-group bits.
    return ::fchmod(descriptor, old.st_mode & 07777) == 0;
}

} // namespace FileIdentity
