/*
 * Checks an IMG archive's directory against its data file and reports each problem as an
 * ArchiveProblem: the entry at fault and, where there is one, a second entry it clashes with (-1
 * otherwise). Check runs the name, placement and readability checks. CheckStrict adds the
 * content-type and ordering checks and sorts again, so both return problems ordered by entry, then
 * kind. The data file is held by reference, so it must outlive the checker. MeasureSpace uses the
 * same byte ranges to sum how much of the file the directory and the entries cover.
 */
#include "archive/ArchiveChecker.h"

#include "archive/IMGClass.h"
#include "archive/format/EntryNameRules.h"
#include "archive/format/RwChunkTypes.h"
#include "archive/io/ArchiveIO.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Entry data is read in pieces of at most this many bytes.
constexpr qint64 kReadPiece = 1024 * 1024;

// A half-open byte span [begin, end) of the data file and the directory position it belongs to;
// MeasureSpace uses -1 for the version 2 directory itself.
struct Range
{
    qint64 begin;
    qint64 end;
    int entry;
};

qint64 EntryBegin(const IMGDirectoryEntry &e)
{
    return SectorToBytes(e.offset);
}

qint64 EntryEnd(const IMGDirectoryEntry &e)
{
    // The end is one past the entry's last sector: offset 3 and size 2 cover sectors 3 and 4.
    return SectorToBytes(e.offset) + qint64(e.size) * SECTOR_SIZE;
}

// Bytes covered by the union of the ranges, clipped to [0, limit); the ranges
// are sorted by their beginning. `skip`, when not null, is left out.
qint64 CoveredBytes(const std::vector<Range> &ranges, qint64 limit, const Range *skip = nullptr)
{
    qint64 covered = 0;
    // reach starts at 0, so any part of a range below byte 0 is never counted.
    qint64 reach = 0;
    for (const Range &r : ranges) {
        // The skipped range is matched by address, so it must be an element of `ranges` itself; it
        // also leaves reach where it was.
        if (&r == skip)
            continue;
        // Starting each range at the farthest end reached so far counts shared bytes once: with
        // [0,10), [5,20), [30,40) and limit 35 the sums are 10, then 10 (from 10 to 20), then 5,
        // giving 25.
        const qint64 begin = std::max(r.begin, reach);
        const qint64 end = std::min(r.end, limit);
        if (end > begin)
            covered += end - begin;
        reach = std::max(reach, std::min(r.end, limit));
    }
    return covered;
}

void SortByBeginning(std::vector<Range> &ranges)
{
    const auto earlier = [](const Range &a, const Range &b) { return a.begin < b.begin; };
    // A stock archive lists its entries in the order of their data: nothing to sort.
    if (!std::is_sorted(ranges.begin(), ranges.end(), earlier))
        std::sort(ranges.begin(), ranges.end(), earlier);
}

} // namespace

ArchiveChecker::ArchiveChecker(IMGClass &archive)
    : ArchiveChecker(archive.directory, archive.imgFile, archive.version)
{
}

ArchiveChecker::ArchiveChecker(const std::vector<IMGDirectoryEntryWrap> &directory, QFile &imgFile,
                               int version)
    : directory(directory)
    , imgFile(imgFile)
    , version(version)
{
}

std::vector<ArchiveProblem> ArchiveChecker::Check()
{
    std::vector<ArchiveProblem> problems;
    CheckNames(problems);
    CheckPlacement(problems);
    CheckData(problems);
    // The stable sort keeps problems of the same entry and kind in the order the checks found
    // them.
    SortProblems(problems);
    return problems;
}

void ArchiveChecker::SortProblems(std::vector<ArchiveProblem> &problems)
{
    std::stable_sort(problems.begin(), problems.end(), [](const ArchiveProblem &a, const ArchiveProblem &b) {
        return a.entry != b.entry ? a.entry < b.entry : int(a.kind) < int(b.kind);
    });
}

std::vector<ArchiveProblem> ArchiveChecker::CheckStrict()
{
    std::vector<ArchiveProblem> problems = Check();
    CheckContent(problems);
    CheckOrder(problems);
    // Check already sorted its own results; this sort places the content and order problems among
    // them.
    SortProblems(problems);
    return problems;
}

void ArchiveChecker::CheckContent(std::vector<ArchiveProblem> &problems)
{
    // On failure every entry gets a default ContentType, so contentTypes still has one slot per
    // directory entry and no mismatch is reported.
    if (!DetectEntryTypes(imgFile, directory, contentTypes)) {
        contentTypes.assign(directory.size(), ContentType());
        return; // the entries that cannot be read are reported by CheckData
    }
    for (size_t i = 0; i < directory.size(); ++i) {
        const ContentType &type = contentTypes[i];
        const QString name = EntryName(directory[i].entry);
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        // The extension is what follows the last dot, lower-cased: "CAR.DFF" gives "dff". A name
        // without a dot gives an empty extension, which matches none of the rules below.
        const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
        using K = ContentType::Kind;
        const bool isRw = type.kind == K::RenderWare;
        // A .dff must be a RenderWare clump and a .txd a RenderWare texture dictionary; .col and
        // .ifp only need the right kind. Any other extension is never a mismatch.
        const bool mismatch =
            (extension == QLatin1String("dff") && !(isRw && type.chunkType == RwChunkTypes::kClump)) ||
            (extension == QLatin1String("txd") &&
             !(isRw && type.chunkType == RwChunkTypes::kTextureDictionary)) ||
            (extension == QLatin1String("col") && type.kind != K::Collision) ||
            (extension == QLatin1String("ifp") && type.kind != K::Animation);
        if (mismatch)
            problems.push_back({ArchiveProblem::Kind::ContentMismatch, int(i), -1});
        // This is reported for any RenderWare content, whatever its extension.
        if (isRw && type.chunkRunsPastEntry)
            problems.push_back({ArchiveProblem::Kind::ChunkPastEntry, int(i), -1});
    }
}

void ArchiveChecker::CheckOrder(std::vector<ArchiveProblem> &problems) const
{
    // Entries of size 0 hold no data: they have no place in either order.
    int previous = -1;
    std::vector<Range> placed;
    for (size_t i = 0; i < directory.size(); ++i) {
        const IMGDirectoryEntry &e = directory[i].entry;
        if (e.size == 0)
            continue;
        // Each entry with data is compared with the previous entry with data, not the one just
        // before it, so size-0 entries in between change nothing; that earlier entry is named as
        // the related one.
        if (previous >= 0 && e.offset < directory[size_t(previous)].entry.offset)
            problems.push_back({ArchiveProblem::Kind::OutOfDirectoryOrder, int(i), previous});
        previous = int(i);
        placed.push_back({EntryBegin(e), EntryEnd(e), int(i)});
    }
    // Equal beginnings are ordered by position, so the result does not depend on how the sort
    // treats ties.
    std::sort(placed.begin(), placed.end(), [](const Range &a, const Range &b) {
        return a.begin != b.begin ? a.begin < b.begin : a.entry < b.entry;
    });
    // Room in front of the first entry (a version 2 directory's spare slots) is no gap.
    qint64 reach = -1;
    // reach is the farthest end so far and reacher the entry that set it; the first range never
    // reports, because reacher is still -1.
    int reacher = -1;
    for (const Range &r : placed) {
        // A range beginning past reach leaves bytes no entry covers before it: an entry ending at
        // 4096 followed by one beginning at 6144 gives a gap. A range beginning below reach is an
        // overlap, which CheckPlacement reports instead.
        if (reacher >= 0 && r.begin > reach)
            problems.push_back({ArchiveProblem::Kind::GapBefore, r.entry, reacher});
        if (r.end > reach) {
            reach = r.end;
            reacher = r.entry;
        }
    }
}

void ArchiveChecker::CheckNames(std::vector<ArchiveProblem> &problems) const
{
    // For each hash, the first entry of every distinct name that has it.
    std::unordered_multimap<quint32, int> firstOfName;
    firstOfName.reserve(directory.size());
    for (size_t i = 0; i < directory.size(); ++i) {
        const IMGDirectoryEntry &e = directory[i].entry;
        const int position = int(i);
        const int length = EntryNameLength(e);
        // The length counts the name's bytes; one that fills the whole field has no terminating
        // byte in it.
        if (length == 0)
            problems.push_back({ArchiveProblem::Kind::EmptyName, position, -1});
        if (length == kEntryNameFieldSize)
            problems.push_back({ArchiveProblem::Kind::UnterminatedName, position, -1});
        if (!IsValidUtf8(e.name, length))
            problems.push_back({ArchiveProblem::Kind::InvalidUtf8Name, position, -1});

        const quint32 hash = NameHash(e.name);
        int first = -1;
        const auto range = firstOfName.equal_range(hash);
        // Different names can share a hash, so each candidate is compared with SameEntryName, and
        // the loop stops at the first match.
        for (auto it = range.first; it != range.second && first < 0; ++it) {
            if (SameEntryName(directory[size_t(it->second)].entry, e))
                first = it->second;
        }
        // A duplicate names the first entry with that name and is not added itself, so the map
        // holds one position per distinct name and a third copy also points at the first.
        if (first >= 0)
            problems.push_back({ArchiveProblem::Kind::DuplicateName, position, first});
        else
            firstOfName.emplace(hash, position);
    }
}

void ArchiveChecker::CheckPlacement(std::vector<ArchiveProblem> &problems) const
{
    const qint64 fileSectors = BytesToSectors(imgFile.size());
    const qint64 directoryEnd = version == 2 ? DirectoryBytes() : 0;

    // Entries of size 0 occupy nothing, so they can overlap nothing.
    std::vector<Range> occupied;
    for (size_t i = 0; i < directory.size(); ++i) {
        const IMGDirectoryEntry &e = directory[i].entry;
        const int position = int(i);
        // An entry may end inside its last sector when its data ends the file,
        // but every one of its sectors must at least have begun.
        if (qint64(e.offset) + e.size > fileSectors)
            problems.push_back({ArchiveProblem::Kind::DataPastEnd, position, -1});
        // The end test runs first, so a size-0 entry whose offset lies past the file's end is
        // still reported.
        if (e.size == 0)
            continue;
        // directoryEnd is 0 for version 1, whose directory is a separate .dir file, so only
        // version 2 can report this.
        if (EntryBegin(e) < directoryEnd)
            problems.push_back({ArchiveProblem::Kind::DirectoryRunsIntoData, position, -1});
        occupied.push_back({EntryBegin(e), EntryEnd(e), position});
    }

    // One sweep in order of placement: an entry that begins before the farthest
    // end reached so far overlaps the entry that reached it.
    std::sort(occupied.begin(), occupied.end(), [](const Range &a, const Range &b) {
        // On equal beginnings the lower position comes first and becomes the reacher, so the later
        // one is reported as overlapping it.
        return a.begin != b.begin ? a.begin < b.begin : a.entry < b.entry;
    });
    qint64 reach = 0;
    int reacher = -1;
    for (const Range &r : occupied) {
        // Only the entry reaching farthest is named: with A [0,4096), B [2048,3072) and C
        // [3072,5000), both B and C are reported against A, because B's end does not pass A's.
        if (reacher >= 0 && r.begin < reach)
            problems.push_back({ArchiveProblem::Kind::Overlap, r.entry, reacher});
        if (r.end > reach) {
            reach = r.end;
            reacher = r.entry;
        }
    }
}

void ArchiveChecker::CheckData(std::vector<ArchiveProblem> &problems)
{
    const qint64 fileSize = imgFile.size();
    for (size_t i = 0; i < directory.size(); ++i) {
        const IMGDirectoryEntry &e = directory[i].entry;
        // onEntry, when set, is told of each entry before its data is read.
        if (onEntry)
            onEntry(int(i), EntryName(e));
        const qint64 begin = EntryBegin(e);
        // The end is clipped to the file size, so data past the end is left to DataPastEnd rather
        // than reported here; an entry that begins at or past the end reads nothing and passes.
        const qint64 end = std::min(EntryEnd(e), fileSize);
        bool ok = true;
        // Reading stops at the first failed or short piece; a 2.5 MiB entry is read as pieces of
        // 1, 1 and 0.5 MiB.
        for (qint64 at = begin; ok && at < end; at += kReadPiece) {
            const qint64 wanted = std::min(kReadPiece, end - at);
            const QByteArray piece = ArchiveIO::ReadAt(imgFile, at, wanted, &ok);
            ok = ok && piece.size() == wanted;
        }
        if (!ok)
            problems.push_back({ArchiveProblem::Kind::UnreadableData, int(i), -1});
    }
}

qint64 ArchiveChecker::DirectoryBytes() const
{
    // One record per entry, plus the header in version 2.
    const qint64 records = kDirectoryRecordSize * qint64(directory.size());
    return version == 2 ? kVer2HeaderSize + records : records;
}

ArchiveSpace ArchiveChecker::MeasureSpace() const
{
    ArchiveSpace space;
    space.dataFileBytes = imgFile.size();
    space.directoryBytes = DirectoryBytes();

    // The version 2 directory first (it begins at byte 0), then every entry;
    // sorted once for both sums.
    std::vector<Range> ranges;
    ranges.reserve(directory.size() + 1);
    // Entry -1 marks the directory's range so that it can be found again after sorting.
    if (version == 2)
        ranges.push_back({0, space.directoryBytes, -1});
    for (size_t i = 0; i < directory.size(); ++i)
        ranges.push_back({EntryBegin(directory[i].entry), EntryEnd(directory[i].entry), int(i)});
    SortByBeginning(ranges);
    const auto directoryRange =
        std::find_if(ranges.begin(), ranges.end(), [](const Range &r) { return r.entry < 0; });
    // Referenced bytes leave the directory out; unreferenced bytes are those neither the directory
    // nor any entry covers. Both are clipped to the file size, and size-0 entries add nothing.
    space.referencedBytes = CoveredBytes(ranges, space.dataFileBytes,
                                         directoryRange != ranges.end() ? &*directoryRange : nullptr);
    space.unreferencedBytes = space.dataFileBytes - CoveredBytes(ranges, space.dataFileBytes);
    return space;
}
