#pragma once

// Archives that can be read but not changed, as on read-only media: on Linux a
// read-only bind mount of their folder (needs root and mount rights), on Windows
// the read-only attribute on every file of the folder, which the engine honours
// itself as Windows does (Wine running as root would not). Undone when it goes.

#include <QDir>
#include <QFileInfo>
#include <QString>

#include "FileAttributes.h"

#include <QStringList>

#include <memory>

class ReadOnlyFolder
{
public:
    // `folder` holds the archives; on Linux they are read through `mountPoint`.
    ReadOnlyFolder(const QString &folder, const QString &mountPoint)
    {
#ifdef Q_OS_WIN
        Q_UNUSED(mountPoint);
        readPath = folder;
        made = true;
        for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            files << info.absoluteFilePath();
            made = made && ChangeFileAttributes(info.absoluteFilePath(), FILE_ATTRIBUTE_READONLY);
        }
#else
        readPath = mountPoint;
        mount = std::make_unique<ReadOnlyMount>(folder, mountPoint);
        made = mount->readOnly;
#endif
    }

    ~ReadOnlyFolder()
    {
#ifdef Q_OS_WIN
        for (const QString &file : files)
            ChangeFileAttributes(file, 0, FILE_ATTRIBUTE_READONLY);
#endif
    }

    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // Where the archives are read: the mount point, or the folder itself.
    QString path() const { return readPath; }
    bool made = false;

    static constexpr const char *kCannotMake =
#ifdef Q_OS_WIN
        "the read-only attribute could not be set";
#else
        "a read-only bind mount cannot be made here (needs root and mount rights)";
#endif

private:
    QString readPath;
#ifdef Q_OS_WIN
    QStringList files;
#else
    std::unique_ptr<ReadOnlyMount> mount;
#endif
};
