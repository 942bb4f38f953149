#include "archive/io/SystemFiles.h"

#include "archive/io/WindowsPath.h"

#include <QFile>

#include <vector>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// The attributes a replacement carries over; read-only is never one of them (a
// read-only archive is not opened for changes), nor anything the system sets itself.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The security descriptor to create the replacement with: the original's access
// list when it has one of its own (an entry not inherited, or inheritance
// blocked). A list that is all inherited comes to the new file from the folder
// anyway, and copying it would pin what the folder may later change. False when
// the original's list could not be read.
bool OwnAccessListOf(const std::wstring &original, std::vector<char> *descriptor)
{
    descriptor->clear();
    PSECURITY_DESCRIPTOR read = nullptr;
    PACL dacl = nullptr;
    if (::GetNamedSecurityInfoW(original.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &dacl, nullptr, &read) != ERROR_SUCCESS)
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    bool own = ::GetSecurityDescriptorControl(read, &control, &revision) && (control & SE_DACL_PROTECTED);
    if (dacl) {
        for (DWORD i = 0; !own && i < dacl->AceCount; ++i) {
            ACE_HEADER *ace = nullptr;
            own = ::GetAce(dacl, i, reinterpret_cast<void **>(&ace)) && !(ace->AceFlags & INHERITED_ACE);
        }
    } else {
        own = true; // no list at all: everyone may do everything, and so it stays
    }
    // GetNamedSecurityInfoW gives a self-relative descriptor: one block, copied as it is.
    if (own) {
        const char *bytes = static_cast<const char *>(read);
        descriptor->assign(bytes, bytes + ::GetSecurityDescriptorLength(read));
    }
    ::LocalFree(read);
    return true;
}

} // namespace

namespace SystemFiles {

bool CreateReplacement(QFile &file, const QString &path, const QString &original)
{
    const std::wstring name = NativePath(path);
    const std::wstring originalName = NativePath(original);
    const DWORD old = ::GetFileAttributesW(originalName.c_str());
    const bool hasOriginal = old != INVALID_FILE_ATTRIBUTES;
    std::vector<char> descriptor;
    if (hasOriginal && !OwnAccessListOf(originalName, &descriptor))
        return false;
    SECURITY_ATTRIBUTES security = {sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    if (!descriptor.empty())
        security.lpSecurityDescriptor = descriptor.data();
    const DWORD attributes = hasOriginal && (old & kKeptAttributes) ? (old & kKeptAttributes) : FILE_ATTRIBUTE_NORMAL;

    // What a stopped run left under this name is litter.
    ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(name.c_str());
    // Shared for deletion, so that the lock's handle on a new data file does not stand
    // in the way of the rename that puts it in place.
    const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &security,
                                        CREATE_NEW, attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        ::DeleteFileW(name.c_str());
        return false;
    }
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        ::DeleteFileW(name.c_str());
        return false;
    }
    return true;
}

bool Flush(QFile &file)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle()));
    return handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle);
}

bool Rename(const QString &from, const QString &to)
{
    return ::MoveFileExW(NativePath(from).c_str(), NativePath(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool SyncFolder(const QString &)
{
    return true; // every rename is made with MOVEFILE_WRITE_THROUGH
}

bool HasReadOnlyAttribute(const QString &path)
{
    const DWORD attributes = ::GetFileAttributesW(NativePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

bool HeldOpen(const QString &path)
{
    // Opening without sharing anything fails while any handle is open.
    const HANDLE handle = ::CreateFileW(NativePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(handle);
    return false;
}

qint64 ReadAt(QFile &file, qint64 position, char *data, qint64 size)
{
    if (!(file.openMode() & QIODevice::Unbuffered))
        return -2;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE)
        return -2;
    // A read with an offset. It moves the handle's own position, which Qt never
    // relies on: every read and write of the engine seeks first.
    qint64 done = 0;
    while (done < size) {
        OVERLAPPED at = {};
        const quint64 offset = quint64(position + done);
        at.Offset = DWORD(offset & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD(offset >> 32);
        DWORD n = 0;
        const DWORD wanted = DWORD(qMin<qint64>(size - done, 1 << 30));
        if (!::ReadFile(handle, data + done, wanted, &n, &at))
            return ::GetLastError() == ERROR_HANDLE_EOF ? done : -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool OpenWithoutTruncating(QFile &file)
{
    // Qt truncates a file opened for writing alone; opened for reading too, it does not.
    return file.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

bool ReplacesOpenFiles()
{
    return false;
}

bool CopiesInKernel()
{
    return false;
}

KernelCopy CopyInKernel(QFile &, qint64, QFile &, qint64, qint64, qint64 *)
{
    return KernelCopy::Unavailable; // Windows copies ranges of files only through memory
}

void StartWriteback(QFile &, qint64, qint64) {}

void DropCachedRange(QFile &, qint64, qint64) {}

} // namespace SystemFiles
