/*
 * Sorts what an interrupted replacement left beside an archive into unfinished pairs, a target and
 * the file whose content had still to reach it, and leftovers that no longer matter. A pending
 * file with the same bytes as its target, or a directory journal whose write the archive already
 * holds, is a leftover. Other rebuild, journal and next-directory files found beside the targets
 * are leftovers as well. An archive the probe gives no target yields an empty result.
 */
#include "archive/StoppedReplacement.h"

#include "archive/ArchiveProbe.h"
#include "archive/format/IMGFormat.h"
#include "archive/io/DirectoryJournal.h"
#include "archive/io/FileReplacement.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr qint64 kPiece = 1 << 20;

// Whether two files hold the same bytes; a missing file equals none.
bool SameBytes(const QString &a, const QString &b)
{
    QFile first(a);
    QFile second(b);
    const bool hasFirst = QFileInfo(a).isFile();
    const bool hasSecond = QFileInfo(b).isFile();
    // Both missing count as the same, so a pending file that is gone while its target is also gone
    // becomes a leftover.
    if (!hasFirst || !hasSecond)
        return hasFirst == hasSecond;
    if (first.size() != second.size() || !first.open(QIODevice::ReadOnly) ||
        !second.open(QIODevice::ReadOnly))
        return false;
    // Sizes already match, so reading the first file to its end covers the second; an empty read
    // before the end is a read failure and counts as different.
    while (!first.atEnd()) {
        const QByteArray piece = first.read(kPiece);
        if (piece.isEmpty() || second.read(kPiece) != piece)
            return false;
    }
    return true;
}

QByteArray ReadAt(QFile &file, qint64 position, qint64 size)
{
    // A failed seek gives an empty array, which matches only an empty expected read.
    return file.seek(position) ? file.read(size) : QByteArray();
}

// Whether the version 2 directory as it lies already is the archive that the
// pending directory write leaves: the same bytes, or records that differ only
// in pointing at copies of the same data (the room-making move copies an entry
// before its record follows the copy).
bool HoldsWrite(const QString &imgTarget, const DirectoryJournal::Pending &pending)
{
    QFile file(imgTarget);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // If the journal's bytes already lie at their position, the write finished.
    if (ReadAt(file, pending.position, pending.bytes.size()) == pending.bytes)
        return true;
    const QByteArray head = ReadAt(file, 0, kVer2HeaderSize);
    // The header must already be as the pending write leaves it, count included, so only the
    // records may differ.
    if (head.size() != kVer2HeaderSize || DirectoryJournal::Overlay(pending, 0, head) != head)
        return false;
    // Record count from header bytes 4 to 7, little-endian; three records take three times
    // kDirectoryRecordSize bytes after the header.
    const qint64 count = ReadUInt32LE(head.constData() + 4);
    const qint64 size = count * kDirectoryRecordSize;
    const QByteArray lying = ReadAt(file, kVer2HeaderSize, size);
    if (lying.size() != size)
        return false;
    const QByteArray made = DirectoryJournal::Overlay(pending, kVer2HeaderSize, lying);
    for (qint64 at = 0; at < size; at += kDirectoryRecordSize) {
        const IMGDirectoryEntry before = DecodeEntry(lying.constData() + at);
        const IMGDirectoryEntry after = DecodeEntry(made.constData() + at);
        // A name reads up to its first zero byte; what lies behind it is no part of it.
        if (before.size != after.size || before.reserved != after.reserved ||
            QByteArray(before.name, EntryNameLength(before)) !=
                QByteArray(after.name, EntryNameLength(after)))
            return false;
        if (before.offset == after.offset)
            continue;
        // A moved record must point at equal data: size sectors read at each offset and compared
        // whole.
        const qint64 bytes = qint64(before.size) * SECTOR_SIZE;
        if (ReadAt(file, SectorToBytes(before.offset), bytes) !=
            ReadAt(file, SectorToBytes(after.offset), bytes))
            return false;
    }
    return true;
}

} // namespace

StoppedReplacement StoppedReplacement::Of(const QString &path)
{
    StoppedReplacement result;
    const ArchiveProbe format = ArchiveProbe::Of(path);
    if (format.imgTarget.isEmpty())
        return result;
    const auto compare = [&result](const QString &file, const QString &pending) {
        if (SameBytes(file, pending))
            result.leftovers << pending;
        else
            result.unfinished.push_back({file, pending});
    };
    // A data file apart from the target is a replacement still pending; when the probe found the
    // target itself, there is nothing to compare.
    if (QFileInfo(format.dataFile).absoluteFilePath() != QFileInfo(format.imgTarget).absoluteFilePath())
        compare(format.imgTarget, format.dataFile);

    const DirectoryJournal::Pending pending = DirectoryJournal::Read(format.imgTarget);
    const QString journal = DirectoryJournal::PathOf(format.imgTarget);
    // A complete journal the archive does not yet hold is unfinished; an incomplete one, or one
    // already applied, is only a leftover.
    if (pending.complete && !HoldsWrite(format.imgTarget, pending))
        result.unfinished.push_back({format.imgTarget, journal});
    else if (pending.present)
        result.leftovers << journal;

    const QString imgRebuilt = RebuildTemporaryOf(format.imgTarget);
    if (QFileInfo::exists(imgRebuilt))
        result.leftovers << imgRebuilt;
    // What follows concerns only version 1 archives with a directory target.
    if (format.kind != ArchiveProbe::Version1 || format.dirTarget.isEmpty())
        return result;
    if (!format.directoryFile.isEmpty() && format.directoryFile != format.dirPath)
        compare(format.dirTarget, format.directoryFile);
    const QString dirRebuilt = RebuildTemporaryOf(format.dirTarget);
    // A rebuilt directory the probe uses, as the waiting directory or the one read, is kept.
    if (QFileInfo::exists(dirRebuilt) && dirRebuilt != format.waitingDirectory &&
        dirRebuilt != format.directoryFile)
        result.leftovers << dirRebuilt;
    const QString dirJournal = FileReplacement::JournalPath(format.dirTarget);
    if (QFileInfo::exists(dirJournal) && dirJournal != format.directoryFile)
        result.leftovers << dirJournal;
    const QString dirNext = NextDirectoryOf(format.dirTarget);
    if (QFileInfo::exists(dirNext))
        result.leftovers << dirNext;
    return result;
}
