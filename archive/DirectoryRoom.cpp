#include "archive/DirectoryRoom.h"

#include "archive/EditHistory.h"
#include "archive/io/ArchiveIO.h"
#include "archive/io/DirectoryJournal.h"

#include <algorithm>
#include <climits>
#include <functional>

namespace {

using OffsetKey = std::pair<quint32, int>; // offset, directory position
// A min-heap: the lowest offset first, and among equal offsets the first position.
const std::greater<OffsetKey> kLowestFirst;

} // namespace

DirectoryRoom::DirectoryRoom(QFile &imgFile, const QString &imgTarget,
                             std::vector<IMGDirectoryEntryWrap> &directory,
                             std::vector<IMGDirectoryEntryWrap> &committedDirectory, int &freeDirectorySlots,
                             std::function<void()> announceDirectory)
    : imgFile(imgFile)
    , imgTarget(imgTarget)
    , directory(directory)
    , committedDirectory(committedDirectory)
    , freeDirectorySlots(freeDirectorySlots)
    , announceDirectory(std::move(announceDirectory))
{
}

void DirectoryRoom::Forget()
{
    lowestEntries.clear();
    lowestEntriesBuilt = false;
}

int DirectoryRoom::LowestEntry()
{
    if (!lowestEntriesBuilt) {
        lowestEntries.clear();
        lowestEntries.reserve(directory.size());
        for (size_t i = 0; i < directory.size(); ++i)
            lowestEntries.emplace_back(directory[i].entry.offset, int(i));
        std::make_heap(lowestEntries.begin(), lowestEntries.end(), kLowestFirst);
        lowestEntriesBuilt = true;
    }
    // Pairs whose entry has moved since, or is gone, are dropped as they surface.
    while (!lowestEntries.empty()) {
        const OffsetKey top = lowestEntries.front();
        if (size_t(top.second) < directory.size() && directory[size_t(top.second)].entry.offset == top.first)
            return top.second;
        std::pop_heap(lowestEntries.begin(), lowestEntries.end(), kLowestFirst);
        lowestEntries.pop_back();
    }
    return -1;
}

void DirectoryRoom::NoteOffset(int position)
{
    if (!lowestEntriesBuilt)
        return;
    lowestEntries.emplace_back(directory[size_t(position)].entry.offset, position);
    std::push_heap(lowestEntries.begin(), lowestEntries.end(), kLowestFirst);
}

bool DirectoryRoom::DirectoryFitsBeforeData()
{
    const int lowest = LowestEntry();
    const qint64 end = kVer2HeaderSize + kDirectoryRecordSize * qint64(directory.size());
    return (lowest < 0 || end <= SectorToBytes(directory[size_t(lowest)].entry.offset)) &&
           (!history || end <= SectorToBytes(history->LowestOffset()));
}

void DirectoryRoom::RecountFreeSlots()
{
    const int lowest = LowestEntry();
    freeDirectorySlots =
        Ver2FreeDirectorySlots(lowest < 0 ? 0 : directory[size_t(lowest)].entry.offset, qint64(directory.size()));
}

bool DirectoryRoom::NextFreeSector(int version, qint64 entryCount, quint32 *sector) const
{
    qint64 end = imgFile.size();
    // Data never goes where the version 2 directory of this many entries will lie.
    if (version == 2)
        end = std::max(end, kVer2HeaderSize + kDirectoryRecordSize * entryCount);
    if (end < 0 || end > qint64(0xFFFFFFFEu) * SECTOR_SIZE)
        return false;
    *sector = BytesToSectors(end);
    return true;
}

bool DirectoryRoom::MakeRoom(MovedRecords records, bool *dataWritten)
{
    // Each pass takes the lowest entry behind the end of the directory, so no
    // entry moves twice and the loop ends; one pass in the common case.
    while (!DirectoryFitsBeforeData()) {
        const int lowest = LowestEntry();
        if (lowest < 0 || (history && history->LowestOffset() < directory[size_t(lowest)].entry.offset)) {
            if (!MoveKeptRecordToEnd(dataWritten))
                return false;
        } else if (records == MovedRecords::WrittenAtOnce) {
            if (!MoveLowestEntryToEnd())
                return false;
            *dataWritten = true;
        } else if (!MoveEntryToEnd(LowestEntry(), false, dataWritten)) {
            return false;
        }
    }
    RecountFreeSlots();
    return true;
}

bool DirectoryRoom::MoveLowestEntryToEnd()
{
    const int lowest = LowestEntry();
    if (lowest < 0)
        return true;
    bool dataWritten = false;
    if (!MoveEntryToEnd(lowest, true, &dataWritten))
        return false;
    announceDirectory();
    return true;
}

bool DirectoryRoom::MoveEntryToEnd(int position, bool writeRecordInPlace, bool *dataWritten)
{
    IMGDirectoryEntryWrap &wrap = directory[size_t(position)];
    quint32 target = 0;
    // The record below must never reach the disk before the copy it points at.
    if (!CopyToEnd(wrap.entry.offset, wrap.entry.size, writeRecordInPlace, &target, dataWritten))
        return false;
    // The old place is left as it is: it becomes room for the directory.
    const quint32 from = wrap.entry.offset;
    const quint16 movedSize = wrap.entry.size;
    wrap.entry.offset = target;
    NoteOffset(position);
    if (history)
        history->Relocate(from, target, movedSize);

    // The record is rewritten where it stands on the disk, unless that spot is
    // not part of the directory on the disk yet or still lies over entry data.
    if (writeRecordInPlace && size_t(position) < committedDirectory.size()) {
        const qint64 at = kVer2HeaderSize + kDirectoryRecordSize * position;
        const int lowest = LowestEntry();
        if (at + kDirectoryRecordSize <= SectorToBytes(directory[size_t(lowest)].entry.offset)) {
            QByteArray record(int(kDirectoryRecordSize), Qt::Uninitialized);
            EncodeEntry(wrap.entry, record.data());
            if (!DirectoryJournal::WriteAt(imgFile, imgTarget, at, record))
                return false;
            committedDirectory[size_t(position)] = wrap;
        }
    }

    // Entries that begin at the same sector and are no longer hold a prefix of the
    // bytes just copied: they follow the copy instead of being copied again, so
    // data that many records share is moved once. (Without this, a hostile archive
    // with many large records on one sector doubled its file with every move.)
    for (int s = LowestEntry();
         s >= 0 && directory[size_t(s)].entry.offset == from && directory[size_t(s)].entry.size <= movedSize;
         s = LowestEntry()) {
        directory[size_t(s)].entry.offset = target;
        NoteOffset(s);
    }
    return true;
}

bool DirectoryRoom::CopyToEnd(quint32 from, quint16 size, bool sync, quint32 *to, bool *dataWritten)
{
    if (!NextFreeSector(2, qint64(directory.size()), to))
        return false;
    if (size == 0)
        return true;
    QByteArray data;
    if (!ArchiveIO::ReadInto(imgFile, SectorToBytes(from), qint64(size) * SECTOR_SIZE, data))
        return false;
    if (data.isEmpty())
        return true;
    const qint64 before = imgFile.size();
    if (!ArchiveIO::WriteAt(imgFile, SectorToBytes(*to), data)) {
        ArchiveIO::Resize(imgFile, before); // best effort: no half-written tail
        return false;
    }
    *dataWritten = true;
    return !sync || ArchiveIO::Sync(imgFile);
}

bool DirectoryRoom::MoveKeptRecordToEnd(bool *dataWritten)
{
    const IMGDirectoryEntry kept = history->LowestRecord();
    quint32 target = 0;
    if (!CopyToEnd(kept.offset, kept.size, false, &target, dataWritten))
        return false;
    history->Relocate(kept.offset, target, kept.size);
    return true;
}
