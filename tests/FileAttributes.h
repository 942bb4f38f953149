#pragma once

// The parts of a file the identity tests look at beside its bytes: on Linux the
// owner, mode and extended attributes, and a read-only bind mount to read
// archives from; on Windows the file attributes (hidden, system, read-only, ...)
// and the access control list.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#ifdef Q_OS_WIN
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include "WindowsApiPath.h"

inline DWORD FileAttributesOf(const QString &p)
{
    return GetFileAttributesW(WindowsApiPath(p).c_str());
}

// Sets and clears attributes of a file; true when it then has the ones asked for.
inline bool ChangeFileAttributes(const QString &p, DWORD set, DWORD clear = 0)
{
    const DWORD now = FileAttributesOf(p);
    if (now == INVALID_FILE_ATTRIBUTES)
        return false;
    DWORD wanted = (now | set) & ~clear & ~DWORD(FILE_ATTRIBUTE_DIRECTORY);
    if (wanted == 0)
        wanted = FILE_ATTRIBUTE_NORMAL;
    return SetFileAttributesW(WindowsApiPath(p).c_str(), wanted) &&
           (FileAttributesOf(p) & (set | clear)) == set;
}

// The discretionary access control list of a file in the security descriptor
// string format ("D:P(A;;FA;;;WD)..."); empty when it cannot be read.
inline QString DaclOf(const QString &p)
{
    DWORD size = 0;
    GetFileSecurityW(WindowsApiPath(p).c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    QByteArray descriptor(int(size), '\0');
    if (size == 0 || !GetFileSecurityW(WindowsApiPath(p).c_str(), DACL_SECURITY_INFORMATION,
                                       descriptor.data(), size, &size))
        return QString();
    wchar_t *text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1,
                                                              DACL_SECURITY_INFORMATION, &text, nullptr))
        return QString();
    const QString dacl = QString::fromWCharArray(text);
    LocalFree(text);
    return dacl;
}

// Gives a file the access control list of `sddl` (e.g. "D:P(A;;FA;;;WD)"); with
// `create`, makes it as a new empty file with that list.
inline bool SetDacl(const QString &p, const QString &sddl, bool create = false)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.toStdWString().c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return false;
    bool set = false;
    if (create) {
        SECURITY_ATTRIBUTES security = {sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
        const HANDLE handle = CreateFileW(WindowsApiPath(p).c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        set = handle != INVALID_HANDLE_VALUE && CloseHandle(handle);
    } else {
        set = SetFileSecurityW(WindowsApiPath(p).c_str(), DACL_SECURITY_INFORMATION, descriptor);
    }
    LocalFree(descriptor);
    return set;
}

// Whether the read-only attribute keeps this process from writing a file: not
// under Wine running as root, which maps it to the Unix mode that root ignores.
inline bool ReadOnlyAttributeHolds(const QString &folder)
{
    const QString probe = QDir(folder).filePath(QStringLiteral("read-only-probe"));
    QFile(probe).open(QIODevice::WriteOnly);
    const bool set = ChangeFileAttributes(probe, FILE_ATTRIBUTE_READONLY);
    QFile file(probe);
    const bool holds = set && !file.open(QIODevice::ReadWrite);
    file.close();
    ChangeFileAttributes(probe, 0, FILE_ATTRIBUTE_READONLY);
    QFile::remove(probe);
    return holds;
}

// Whether a file made with an access control list has it, as one given the list
// later has: not under Wine, which makes every list up from the Unix mode and
// takes none at creation.
inline bool NewFilesTakeTheirDacl(const QString &folder)
{
    const QString sddl = QStringLiteral("D:P(A;;FA;;;WD)");
    const QString made = QDir(folder).filePath(QStringLiteral("made-with-dacl"));
    const QString given = QDir(folder).filePath(QStringLiteral("given-dacl"));
    QFile(given).open(QIODevice::WriteOnly);
    const bool taken = SetDacl(made, sddl, true) && SetDacl(given, sddl) && DaclOf(made) == DaclOf(given);
    QFile::remove(made);
    QFile::remove(given);
    return taken;
}
#else
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>

inline struct stat StatOf(const QString &p)
{
    struct stat info = {};
    ::stat(QFile::encodeName(p).constData(), &info);
    return info;
}

inline QByteArray Attribute(const QString &p, const char *name)
{
    QByteArray value(4096, '\0');
    const ssize_t n = ::getxattr(QFile::encodeName(p).constData(), name, value.data(), size_t(value.size()));
    return n < 0 ? QByteArray() : value.left(int(n));
}

inline bool SetAttribute(const QString &p, const char *name, const QByteArray &value)
{
    return ::setxattr(QFile::encodeName(p).constData(), name, value.constData(), size_t(value.size()), 0) == 0;
}

// A read-only bind mount of a folder, undone when it goes.
struct ReadOnlyMount
{
    ReadOnlyMount(const QString &source, const QString &target)
        : target(QFile::encodeName(target))
    {
        QDir().mkpath(target);
        mounted = ::mount(QFile::encodeName(source).constData(), this->target.constData(), nullptr, MS_BIND,
                          nullptr) == 0;
        readOnly = mounted && ::mount(nullptr, this->target.constData(), nullptr,
                                      MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyMount()
    {
        if (mounted)
            ::umount2(target.constData(), MNT_DETACH);
    }
    QByteArray target;
    bool mounted = false;
    bool readOnly = false;
};
#endif
