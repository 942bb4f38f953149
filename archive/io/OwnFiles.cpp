#include "archive/io/OwnFiles.h"

#include <QFile>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

OwnFiles::OwnFiles(const QFile &img, const QFile *dir)
{
    for (const QFile *own : {&img, dir}) {
        FileIdentity::Id id;
        if (own && (own->isOpen() ? FileIdentity::IdOf(*own, &id)
                                  : !own->fileName().isEmpty() && FileIdentity::IdOf(own->fileName(), &id)))
            ids.push_back(id);
    }
}

bool OwnFiles::OpenForExport(QFile &file, bool mayReplace) const
{
    // A new file: nothing was there to follow or to overwrite. One system call.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return true;
    if (!mayReplace)
        return false;
    // An existing file (also through a link) is overwritten, unless it is the archive's:
    // opened without truncation, checked, and only then emptied.
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
#else
    // Qt truncates a file opened for writing alone; opened for reading too, it does not.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
#endif
    FileIdentity::Id id;
    if (!FileIdentity::IdOf(file, &id) || IsOwn(id) || !file.resize(0)) {
        file.close();
        return false;
    }
    return true;
}

bool OwnFiles::IsOwn(const FileIdentity::Id &id) const
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
