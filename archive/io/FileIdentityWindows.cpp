/*
 * Reads a file's identity on Windows through GetFileInformationByHandle. IdOfHandle builds an Id
 * from the volume serial number and the two halves of the file index. IdOfPath opens a short-lived
 * handle for a path and passes the link count through when asked. IdOf for an open QFile converts
 * its C runtime descriptor to the system handle instead of opening anything.
 */
#include "archive/io/FileIdentity.h"

#include "archive/io/WindowsPath.h"

#include <QFile>

#include <io.h>
#include <windows.h>

namespace {

bool IdOfHandle(HANDLE handle, FileIdentity::Id *id, int *links = nullptr)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &info))
        return false;
    *id = {quint64(info.dwVolumeSerialNumber),
           (quint64(info.nFileIndexHigh) << 32) | quint64(info.nFileIndexLow)};
    // links is optional; LinkCount is the only caller here that asks for it.
    if (links)
        *links = int(info.nNumberOfLinks);
    return true;
}

// Asks only for the attributes, which no other program's sharing mode can refuse,
// so a file the game holds open without sharing is still known.
bool IdOfPath(const QString &path, FileIdentity::Id *id, int *links = nullptr)
{
    // FILE_FLAG_BACKUP_SEMANTICS lets the call open a folder too, so folders also get an Id.
    const HANDLE handle = ::CreateFileW(NativePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = IdOfHandle(handle, id, links);
    ::CloseHandle(handle);
    return known;
}

} // namespace

namespace FileIdentity {

bool IdOf(const QString &path, Id *id)
{
    return IdOfPath(path, id);
}

bool IdOf(const QFile &file, Id *id)
{
    return file.isOpen() && IdOfHandle(reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle())), id);
}

int LinkCount(const QString &path)
{
    Id id;
    int links = 0;
    return IdOfPath(path, &id, &links) ? links : 0;
}

} // namespace FileIdentity
