#pragma once

#include <QString>

class QFile;

// The file operations that each system does its own way (SystemFilesPosix.cpp,
// SystemFilesWindows.cpp). ArchiveIO wraps them with its fault points and
// OwnFiles opens exports with them; nothing else calls them.
namespace SystemFiles {

// Whether a rename may put a file in the place of one that is open. Where it may
// not (Windows refuses while any handle is open, however it shares), the engine
// closes its own handles on a file, the lock's among them, before replacing it.
bool ReplacesOpenFiles();

// See ArchiveIO::CreateReplacement.
bool CreateReplacement(QFile &file, const QString &path, const QString &original);
// Hands what the system holds of an open file's bytes to the disk.
bool Flush(QFile &file);
// Atomically puts `from` in the place of `to`, replacing an existing `to`.
bool Rename(const QString &from, const QString &to);
// Makes the renames and creations inside `folder` durable.
bool SyncFolder(const QString &folder);
// Reads up to `size` bytes at `position` of an unbuffered file without moving
// Qt's idea of its place; the count read (less at the end of the file), or -1
// after a failure. For files that are not unbuffered, or where the system has
// no positioned read, -2: the caller seeks and reads instead.
qint64 ReadAt(QFile &file, qint64 position, char *data, qint64 size);
// Copies `size` bytes (no more than the source holds past `fromPosition`) between
// two unbuffered files inside the kernel, adding what it copied to *copied.
enum class KernelCopy { Done, Failed, Unavailable };
// Whether this system copies in the kernel at all.
bool CopiesInKernel();
// Unavailable, with nothing copied, where this system or this pair of files cannot.
KernelCopy CopyInKernel(QFile &from, qint64 fromPosition, QFile &to, qint64 toPosition, qint64 size,
                        qint64 *copied);
// Hints: start writing back a range that will be synced soon, and drop a range
// that was read once from the cache. Nothing where the system has no such hint.
void StartWriteback(QFile &file, qint64 position, qint64 size);
void DropCachedRange(QFile &file, qint64 position, qint64 size);
// Opens an existing file for writing, unbuffered, without emptying it (Qt empties
// a file opened for writing alone), and for reading too where the system needs
// that to keep it whole.
bool OpenWithoutTruncating(QFile &file);
// Whether `path` carries the read-only attribute (Windows; never on POSIX).
bool HasReadOnlyAttribute(const QString &path);
// Whether some handle, of this process or another, holds `path` open in a way that
// keeps it from being replaced or opened for changes. Never where open files can
// be replaced and their sharing is not the system's business (POSIX).
bool HeldOpen(const QString &path);

} // namespace SystemFiles
