/*
 * Packs an archive anew into temporary files beside its targets, then puts them in the targets'
 * place. Write copies each entry's data back to back into the new data file, keeps the new
 * offsets, and writes the directory with them. Commit closes the temporaries and replaces the
 * targets, for version 1 as a pair. LockNewDataFile needs the new data file still open, so it goes
 * between Write and Commit. Fail records the kind and path of a failure for the caller to report.
 */
#include "archive/PackedWriter.h"

#include "archive/ArchiveProbe.h"
#include "archive/io/ArchiveIO.h"
#include "archive/io/FileIdentity.h"
#include "archive/io/FileReplacement.h"
#include "archive/io/JoinedCopy.h"

#include <QFileInfo>

#include <utility>

namespace {

// Whether the first entry holding data begins with "VER2" in `source`.
bool FirstDataBeginsVer2(QFile &source, const std::vector<IMGDirectoryEntryWrap> &directory, bool *ok)
{
    *ok = true;
    // Only the first entry with data is checked; ok turns false only when its read fails, while a
    // short read just counts as no match.
    for (const IMGDirectoryEntryWrap &wrap : directory) {
        if (wrap.entry.size == 0)
            continue;
        char magic[kVer2MagicSize] = {};
        const qint64 read = ArchiveIO::ReadSmallAt(source, SectorToBytes(wrap.entry.offset), magic, kVer2MagicSize);
        *ok = read >= 0;
        return read == kVer2MagicSize && QByteArray(magic, kVer2MagicSize) == kVer2Magic;
    }
    return false;
}

} // namespace

PackedWriter::PackedWriter(int version, QString imgTarget, QString dirTarget)
    : version(version)
    , imgTarget(std::move(imgTarget))
    , dirTarget(std::move(dirTarget))
    , imgTemp(RebuildTemporaryOf(this->imgTarget))
    , dirTemp(RebuildTemporaryOf(this->dirTarget))
{
}

PackedWriter::~PackedWriter() = default;

// Always returns false, so recording a failure and failing take one return.
bool PackedWriter::Fail(Failure kind, const QString &path)
{
    failure = kind;
    failedPath = path;
    return false;
}

void PackedWriter::RemoveTemporaries()
{
    newDir.close();
    newImg.close();
    // The directory goes first, so no lone .dir.rebuilding is ever left.
    if (version == 1)
        ArchiveIO::RemoveFile(dirTemp);
    ArchiveIO::RemoveFile(imgTemp);
}

bool PackedWriter::Write(QFile &source, bool dropSource, const std::vector<IMGDirectoryEntryWrap> &directory,
                         PackedStart start, bool padded,
                         const std::function<void(const IMGDirectoryEntry &)> &onEntry,
                         std::vector<quint32> &offsets)
{
    // Created with the owner, mode and extended attributes of the files they replace.
    if (!ArchiveIO::CreateReplacement(newImg, imgTemp, imgTarget))
        return Fail(Failure::Temporary, imgTemp);
    if (version == 1 && !ArchiveIO::CreateReplacement(newDir, dirTemp, dirTarget)) {
        newImg.close();
        ArchiveIO::RemoveFile(imgTemp);
        return Fail(Failure::Temporary, dirTemp);
    }
    const auto abandon = [this](const QString &path) {
        RemoveTemporaries();
        return Fail(Failure::Write, path);
    };

    bool readable = true;
    // Only a version 1 pack from sector zero needs this: data beginning with VER2 at sector 0
    // would open as version 2, so the flag goes to FirstPackedSector.
    const bool ver2First = start == PackedStart::FromSectorZero && version == 1 &&
                           FirstDataBeginsVer2(source, directory, &readable);
    if (!readable) {
        RemoveTemporaries();
        return Fail(Failure::Read, source.fileName());
    }
    qint64 running = FirstPackedSector(version, qint64(directory.size()), start, ver2First);
    offsets.assign(directory.size(), 0);
    JoinedCopy copy(source, newImg, dropSource);
    for (size_t i = 0; i < directory.size(); ++i) {
        const IMGDirectoryEntry &entry = directory[i].entry;
        onEntry(entry);
        // Offsets are stored in 32 bits: a running sector past 0xFFFFFFFF cannot be recorded, and
        // the whole pack is abandoned.
        if (running > qint64(0xFFFFFFFFu))
            return abandon(imgTemp);
        offsets[i] = quint32(running);
        if (entry.size > 0 && !copy.Add(SectorToBytes(entry.offset), SectorToBytes(offsets[i]),
                                        qint64(entry.size) * SECTOR_SIZE))
            return abandon(imgTemp);
        running += entry.size;
    }
    if (!copy.Finish())
        return abandon(imgTemp);
    // An empty version 2 archive ends at byte 0; otherwise the end is the byte after the last
    // packed sector, and padding only grows the file to it, never shrinks it.
    const qint64 end = version == 2 && directory.empty() ? 0 : SectorToBytes(quint32(running));
    if (padded && newImg.size() < end && !ArchiveIO::Resize(newImg, end))
        return abandon(imgTemp);

    std::vector<IMGDirectoryEntryWrap> packed = directory;
    for (size_t i = 0; i < packed.size(); ++i)
        packed[i].entry.offset = offsets[i];
    // Version 1 writes its directory to its own file and syncs it there; version 2 writes it at
    // the start of the data file, covered by the sync below.
    if (version == 1) {
        if (!ArchiveIO::WriteAt(newDir, 0, EncodeVer1Directory(packed)) || !ArchiveIO::Sync(newDir))
            return abandon(dirTemp);
    } else if (!ArchiveIO::WriteAt(newImg, 0, EncodeVer2Directory(packed))) {
        return abandon(imgTemp);
    }
    if (!ArchiveIO::Sync(newImg))
        return abandon(imgTemp);
    return true;
}

bool PackedWriter::RenamesDataFile() const
{
    // With two or more hard links, a rename would leave the other names on the old data, so only a
    // target with at most one link is renamed over.
    return FileIdentity::LinkCount(imgTarget) <= 1;
}

void PackedWriter::LockNewDataFile(ArchiveLock &lock) const
{
    lock.Take(newImg);
}

bool PackedWriter::Commit()
{
    newDir.close();
    newImg.close();
    QString failedTarget = imgTarget;
    const bool committed =
        version == 1 ? FileReplacement::CommitPair(imgTemp, imgTarget, dirTemp, dirTarget, &failedTarget)
                     : FileReplacement::Commit(imgTemp, imgTarget, true);
    // The new data file counts once its temporary is gone (renamed, or become the journal).
    dataCommitted = !QFileInfo::exists(imgTemp);
    if (committed)
        return true;
    // Once the data file counts, a left .dir.rebuilding is what completes a version 1 directory
    // later, so nothing is removed.
    if (!dataCommitted)
        RemoveTemporaries();
    return Fail(Failure::Commit, failedTarget);
}
