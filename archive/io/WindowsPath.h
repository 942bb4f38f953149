#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <string>

// The form of `path` that the wide Windows calls take whatever its length: absolute,
// with backslashes and the \\?\ prefix, which lifts the 260-character limit (Qt's
// own file calls add it too).
inline std::wstring NativePath(const QString &path)
{
    QString native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (native.startsWith(QLatin1String("\\\\?\\")))
        return native.toStdWString();
    if (native.startsWith(QLatin1String("\\\\")))
        native = QLatin1String("\\\\?\\UNC\\") + native.mid(2);
    else
        native.prepend(QLatin1String("\\\\?\\"));
    return native.toStdWString();
}
