#pragma once

#include <QString>

class QFile;

// The few file operations that each system does its own way (SystemFilesPosix.cpp,
// SystemFilesWindows.cpp). ArchiveIO wraps them with its fault points; nothing
// else calls them.
namespace SystemFiles {

// Whether a rename may put a file in the place of one that is open. Where it may
// not (Windows refuses while any handle is open, however it shares), the engine
// closes its own handles on a file, the lock's among them, before replacing it.
#ifdef Q_OS_WIN
constexpr bool kReplacesOpenFiles = false;
#else
constexpr bool kReplacesOpenFiles = true;
#endif

// See ArchiveIO::CreateReplacement.
bool CreateReplacement(QFile &file, const QString &path, const QString &original);
// Hands what the system holds of an open file's bytes to the disk.
bool Flush(QFile &file);
// Atomically puts `from` in the place of `to`, replacing an existing `to`.
bool Rename(const QString &from, const QString &to);
// Makes the renames and creations inside `folder` durable.
bool SyncFolder(const QString &folder);
// Whether `path` carries the read-only attribute (Windows; never on POSIX).
bool HasReadOnlyAttribute(const QString &path);
// Whether some handle, of this process or another, holds `path` open in a way that
// keeps it from being replaced or opened for changes. Never where open files can
// be replaced and their sharing is not the system's business (POSIX).
bool HeldOpen(const QString &path);

} // namespace SystemFiles
