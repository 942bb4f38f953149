/*
 * Wraps each file operation the archive code performs (open, write, resize, sync, read, copy,
 * rename, remove) in a function that reports failure as false or -1, handing platform work to
 * SystemFiles. In builds with OSTREVALE_FAULT_INJECTION, each mutating step is bracketed by
 * FaultInjection hooks that can fail it before it runs, tear a write or record the event;
 * otherwise the hooks expand to nothing. Writes flush at once so errors surface at the call. Range
 * copies use an in-kernel copy when both files are unbuffered, otherwise one buffered read and
 * write.
 */
#include "archive/io/ArchiveIO.h"

#include "archive/io/SystemFiles.h"

#include <QFileInfo>

#include <climits>

#ifdef OSTREVALE_FAULT_INJECTION
#include "archive/io/FaultInjection.h"

// Expands to a return of false from the enclosing function, so it can only be used in functions
// that return bool.
#define FAULT_BEFORE(kind)                                                                                   \
    do {                                                                                                     \
        if (!FaultInjection::BeforeStep(FaultInjection::Step::kind))                                         \
            return false;                                                                                    \
    } while (false)
#define FAULT_AFTER() FaultInjection::AfterStep()
#define FAULT_NOTE(event) FaultInjection::Note(event)
#else
#define FAULT_BEFORE(kind)                                                                                   \
    do {                                                                                                     \
    } while (false)
#define FAULT_AFTER()                                                                                        \
    do {                                                                                                     \
    } while (false)
#define FAULT_NOTE(event)                                                                                    \
    do {                                                                                                     \
    } while (false)
#endif

namespace {

// Hands all `size` bytes to the file, however many calls that takes.
bool WriteFully(QFile &file, const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.write(data + done, size - done);
        // A write of zero bytes counts as failure, so a device that accepts nothing cannot keep
        // the loop spinning.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

namespace ArchiveIO {

bool Open(QFile &file, QIODevice::OpenMode mode)
{
    FAULT_BEFORE(Open);
    // Windows opens no file with the read-only attribute for writing, not even for an
    // administrator; Wine running as root would, so the attribute is asked here too.
    if ((mode & QIODevice::WriteOnly) && SystemFiles::HasReadOnlyAttribute(file.fileName()))
        return false;
    return file.open(mode);
}

bool CreateReplacement(QFile &file, const QString &path, const QString &original)
{
    FAULT_BEFORE(Open);
    return SystemFiles::CreateReplacement(file, path, original);
}

bool Seek(QFile &file, qint64 position)
{
    // A negative position is refused before QFile sees it.
    return position >= 0 && file.seek(position);
}

bool Write(QFile &file, const char *data, qint64 size)
{
    FAULT_BEFORE(Write);
    FAULT_NOTE(QStringLiteral("write %1 %2 %3").arg(file.fileName()).arg(file.pos()).arg(size));
#ifdef OSTREVALE_FAULT_INJECTION
    // Fault-injection builds only: when a tear is chosen, a prefix of torn bytes is written and
    // flushed, then EndNow is called before the full write.
    const qint64 torn = FaultInjection::TornLength(size);
    if (torn >= 0) {
        if (WriteFully(file, data, torn))
            file.flush();
        FaultInjection::EndNow();
    }
#endif
    if (!WriteFully(file, data, size))
        return false;
    // Unbuffered files hand the bytes to the system at once; buffered ones must flush
    // here so that a failure surfaces now and not at some later close.
    if (!file.flush())
        return false;
    FAULT_AFTER();
    return true;
}

bool WriteAt(QFile &file, qint64 position, const QByteArray &data)
{
    return Seek(file, position) && Write(file, data);
}

bool Resize(QFile &file, qint64 size)
{
    FAULT_BEFORE(Resize);
    FAULT_NOTE(QStringLiteral("resize %1 %2").arg(file.fileName()).arg(size));
    if (!file.resize(size))
        return false;
    FAULT_AFTER();
    return true;
}

bool Sync(QFile &file)
{
    FAULT_NOTE(QStringLiteral("sync ") + file.fileName());
    // Qt's own buffer goes out first, then SystemFiles::Flush is applied to the file.
    return file.flush() && SystemFiles::Flush(file);
}

bool ReadInto(QFile &file, qint64 position, qint64 size, QByteArray &buffer)
{
    // QByteArray sizes are int, so larger requests are refused up front.
    if (size < 0 || size > INT_MAX || !Seek(file, position))
        return false;
    // Clamped to what the file holds past position: 100 bytes at 50 from a 120-byte file yields
    // 70. A position past the end yields an empty buffer and true.
    const qint64 wanted = qMin(size, qMax<qint64>(0, file.size() - position));
    buffer.resize(int(wanted));
    qint64 done = 0;
    while (done < wanted) {
        const qint64 n = file.read(buffer.data() + done, wanted - done);
        if (n < 0)
            return false;
        // End of file reached early; the buffer is shrunk below to what was actually read.
        if (n == 0)
            break;
        done += n;
    }
    buffer.resize(int(done));
    return true;
}

qint64 ReadSmallAt(QFile &file, qint64 position, char *data, qint64 size)
{
    if (size < 0 || position < 0)
        return -1;
    const qint64 positioned = SystemFiles::ReadAt(file, position, data, size);
    // Only -2 falls through to the seek-and-read path; any other value, -1 included, is returned
    // as is.
    if (positioned != -2)
        return positioned;
    if (!Seek(file, position))
        return -1;
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.read(data + done, size - done);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    // This can be less than size when the file ends first; the caller sees the short count.
    return done;
}

namespace {

// The portable copy: one read of the whole range, one write.
bool CopyThroughBuffer(QFile &from, qint64 fromPosition, QFile &to, qint64 toPosition, qint64 size,
                       QByteArray &buffer, qint64 *copied)
{
    if (!ReadInto(from, fromPosition, size, buffer))
        return false;
    *copied = buffer.size();
    // Nothing read (the range lies past the source's end) counts as success without touching the
    // destination.
    return buffer.isEmpty() || (Seek(to, toPosition) && Write(to, buffer));
}

} // namespace

bool CopyRange(QFile &from, qint64 fromPosition, QFile &to, qint64 toPosition, qint64 size,
               QByteArray &buffer, qint64 *copied)
{
    // copied may be null; it is then pointed at a local, so the code below can always write
    // through it.
    qint64 ignored = 0;
    if (!copied)
        copied = &ignored;
    *copied = 0;
    if (size < 0 || fromPosition < 0 || toPosition < 0)
        return false;
    // Without kernel copying, the whole requested range goes through one buffer.
    if (!SystemFiles::CopiesInKernel())
        return CopyThroughBuffer(from, fromPosition, to, toPosition, size, buffer, copied);
    // Clamped to the source's remaining bytes. An empty range returns before any fault step is
    // taken.
    const qint64 wanted = qMin(size, qMax<qint64>(0, from.size() - fromPosition));
    if (wanted == 0)
        return true;
    // Both files must be unbuffered: the kernel copy bypasses Qt's buffers.
    if (!from.isOpen() || !to.isOpen() || !(from.openMode() & QIODevice::Unbuffered) ||
        !(to.openMode() & QIODevice::Unbuffered))
        return CopyThroughBuffer(from, fromPosition, to, toPosition, size, buffer, copied);
    FAULT_BEFORE(Write);
    FAULT_NOTE(QStringLiteral("copy %1 -> %2").arg(from.fileName(), to.fileName()));
    switch (SystemFiles::CopyInKernel(from, fromPosition, to, toPosition, wanted, copied)) {
    case SystemFiles::KernelCopy::Failed:
        return false;
    case SystemFiles::KernelCopy::Unavailable:
        // No kernel copy is possible here, so the clamped range is read once and written once.
        if (!ReadInto(from, fromPosition, wanted, buffer))
            return false;
        *copied = buffer.size();
        // Not through Write: this copy is already counted as one step.
        if (!Seek(to, toPosition) || !WriteFully(to, buffer.constData(), buffer.size()))
            return false;
        break;
    case SystemFiles::KernelCopy::Done:
        break;
    }
    FAULT_AFTER();
    return true;
}

void StartWriteback(QFile &file, qint64 position, qint64 size)
{
    SystemFiles::StartWriteback(file, position, size);
}

void DropCachedRange(QFile &file, qint64 position, qint64 size)
{
    SystemFiles::DropCachedRange(file, position, size);
}

QByteArray ReadAt(QFile &file, qint64 position, qint64 size, bool *ok)
{
    QByteArray data;
    const bool done = ReadInto(file, position, size, data);
    if (ok)
        *ok = done;
    // On failure the returned array is empty and *ok, when given, is false.
    return done ? data : QByteArray();
}

bool RenameOver(const QString &from, const QString &to)
{
    FAULT_BEFORE(Rename);
    FAULT_NOTE(QStringLiteral("rename %1 -> %2").arg(from, to));
    if (!SystemFiles::Rename(from, to))
        return false;
    FAULT_AFTER();
    return true;
}

bool RemoveFile(const QString &path)
{
    FAULT_BEFORE(Remove);
    FAULT_NOTE(QStringLiteral("remove ") + path);
    if (!QFile::remove(path))
        return false;
    FAULT_AFTER();
    return true;
}

void Release(QFile &file)
{
    FAULT_NOTE(QStringLiteral("release ") + file.fileName());
    file.close();
}

bool SyncFolderOf(const QString &path)
{
    // The folder holding path, made absolute so that a bare file name still yields a folder.
    const QString folder = QFileInfo(path).absolutePath();
    FAULT_NOTE(QStringLiteral("sync folder ") + folder);
    return SystemFiles::SyncFolder(folder);
}

bool HeldOpenElsewhere(const QString &path)
{
    return SystemFiles::HeldOpen(path);
}

} // namespace ArchiveIO
