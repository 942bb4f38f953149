#include "archive/io/OwnFiles.h"

#include "archive/io/SystemFiles.h"

#include <QFile>

#include <algorithm>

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
    if (!SystemFiles::OpenWithoutTruncating(file))
        return false;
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
