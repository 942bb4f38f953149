/*
 * Streams one entry's data from the archive file to an output device in pieces of 1 MiB. A read
 * failure is reported with the archive's name, and a write failure with the name the caller
 * passes, so the caller needs no message of its own.
 */
#include "archive/IMGClass.h"

#include "archive/io/ArchiveIO.h"

#include <QIODevice>

#include <algorithm>

bool IMGClass::WriteEntryTo(int position, QIODevice &out, const QString &outName)
{
    BeginOperation();
    if (position < 0 || size_t(position) >= directory.size())
        return false;
    const IMGDirectoryEntry entry = directory[size_t(position)].entry;
    Step(&IMGClass::ExportingFileName, EntryName(entry));
    constexpr qint64 kPiece = 1024 * 1024;
    // What an export writes: the entry's sectors, fewer bytes when the file ends inside them.
    const qint64 begin = SectorToBytes(entry.offset);
    // The end is cut at the file's size but never before begin: for an entry at sector 10 whose
    // file stops inside its sectors, only the bytes that exist are written, and an entry wholly
    // past the end writes nothing.
    const qint64 end = std::min(begin + qint64(entry.size) * SECTOR_SIZE, std::max(begin, imgFile.size()));
    QByteArray piece;
    for (qint64 at = begin; at < end; at += kPiece) {
        if (!ArchiveIO::ReadInto(imgFile, at, std::min(kPiece, end - at), piece)) {
            emit ErrorOccoured({tr("读取 "), imgFile.fileName(), tr(" 失败")});
            return false;
        }
        if (out.write(piece) != piece.size()) {
            ReportWriteFailure(outName);
            return false;
        }
    }
    return true;
}
