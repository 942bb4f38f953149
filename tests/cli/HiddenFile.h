#pragma once

// A file the system counts as hidden, which a folder import leaves out: a name
// that begins with a dot on POSIX systems, and on Windows the hidden attribute
// as well (Wine gives dot files that attribute itself, Windows does not).

#include "FileAttributes.h"

#include <QByteArray>
#include <QFile>
#include <QString>

inline bool WriteHiddenFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
#ifdef Q_OS_WIN
    return ChangeFileAttributes(path, FILE_ATTRIBUTE_HIDDEN);
#else
    return true;
#endif
}
