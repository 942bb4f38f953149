#pragma once

// Symbolic and hard links made with the system's own calls, and the identity of
// a file (device and inode, or volume serial number and file index) and its
// number of names read the same way, so that the link tests check the engine
// against the system. QFile::link is no help on Windows: it makes a shortcut
// (.lnk), which no program but the shell follows.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef Q_OS_WIN
#include <windows.h>

#include "WindowsApiPath.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace FileLinks {

#ifdef Q_OS_WIN
inline std::wstring Native(const QString &path)
{
    return WindowsApiPath(path);
}
#endif

// Why a symbolic link test cannot run here, for QSKIP.
constexpr const char *kNoSymbolicLinks =
    "this system makes no symbolic links (Wine's CreateSymbolicLinkW reports success and makes none; "
    "Windows without developer mode refuses them)";

// Makes `link` a symbolic link to `target` (a file or a folder, which need not
// exist). False when the system cannot make one: a test that needs it then
// skips with kNoSymbolicLinks.
inline bool MakeSymbolicLink(const QString &target, const QString &link)
{
#ifdef Q_OS_WIN
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (QFileInfo(target).isDir())
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    if (!CreateSymbolicLinkW(Native(link).c_str(), Native(target).c_str(), flags))
        return false;
    // Believe only what the file system now shows.
    const DWORD attributes = GetFileAttributesW(Native(link).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    return QFile::link(target, link);
#endif
}

// Whether symbolic links can be made in `folder` (a link is made and removed again).
inline bool SymbolicLinksWork(const QString &folder)
{
#ifdef Q_OS_WIN
    const QString link = QDir(folder).filePath(QStringLiteral("symbolic-link-probe"));
    const bool made = MakeSymbolicLink(QDir(folder).filePath(QStringLiteral("nowhere")), link);
    if (made)
        DeleteFileW(Native(link).c_str());
    return made;
#else
    Q_UNUSED(folder);
    return true;
#endif
}

// Gives the file `existing` the further name `other`.
inline bool MakeHardLink(const QString &existing, const QString &other)
{
#ifdef Q_OS_WIN
    return CreateHardLinkW(Native(other).c_str(), Native(existing).c_str(), nullptr);
#else
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(other).constData()) == 0;
#endif
}

struct Identity
{
    QString id;    // "volume:file", empty when the file cannot be reached
    int links = 0; // how many names the file has
};

inline Identity IdentityOf(const QString &path)
{
#ifdef Q_OS_WIN
    const HANDLE handle = CreateFileW(Native(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known)
        return {};
    return {QStringLiteral("%1:%2")
                .arg(info.dwVolumeSerialNumber)
                .arg(quint64(info.nFileIndexHigh) << 32 | info.nFileIndexLow),
            int(info.nNumberOfLinks)};
#else
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {QStringLiteral("%1:%2").arg(quint64(info.st_dev)).arg(quint64(info.st_ino)), int(info.st_nlink)};
#endif
}

// What tells one file from every other, as text; empty when it cannot be reached.
inline QString FileId(const QString &path)
{
    return IdentityOf(path).id;
}

inline int LinkCount(const QString &path)
{
    return IdentityOf(path).links;
}

} // namespace FileLinks
