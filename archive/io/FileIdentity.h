#pragma once

#include <QString>
#include <QtGlobal>

class QFile;

// What a file is apart from its bytes: the target its links lead to, the other
// names it has, and its owner, mode and extended attributes, which a file put
// in its place by a rename must carry over.
namespace FileIdentity {

// The final target of `path`: every symbolic link on the way (a chain of links,
// a linked folder) resolved, also when the last name does not exist yet. The
// absolute path itself where nothing can be resolved.
QString ResolvedPath(const QString &path);

// What tells one file from every other while it exists: the device and inode
// number on POSIX systems, the volume serial number and file index on Windows.
struct Id
{
    quint64 volume = 0;
    quint64 file = 0;
    bool operator==(const Id &other) const { return volume == other.volume && file == other.file; }
};

// The identity of the file at `path` (links followed), or of an open file.
bool IdOf(const QString &path, Id *id);
bool IdOf(const QFile &file, Id *id);

// Whether both paths name one existing file (through links or hard links).
bool SameFile(const QString &a, const QString &b);

// How many names (hard links) the file has; 0 when it cannot be told.
int LinkCount(const QString &path);

} // namespace FileIdentity
