/*
 * Fuzz target for the IMG archive code. FuzzArchiveInput splits one input into options, an import
 * length, a .dir file and a .img file, writes them to a scratch folder, opens them and drives the
 * archive operations in turn; Require aborts as soon as a promise breaks. The operations that only
 * read run first, on the archive as opened: the plain and strict checks, content types, RenderWare
 * reading, numbered export, comparisons, converts and imports from an archive. Export, delete,
 * import, rename and replace then change it, UndoAndRedoEverything walks the history, and a
 * rebuild repacks it. ReadEntries, KeepsBytes and SameRecord snapshot entries and compare them,
 * and size caps skip steps whose cost grows with the layout.
 */
#include "FuzzArchive.h"

#include "archive/ArchiveChecker.h"
#include "archive/ErrorPieces.h"
#include "archive/IMGClass.h"
#include "archive/format/EntryNameRules.h"
#include "archive/io/ArchiveIO.h"
#include "renderware/RenderWareCheck.h"
#include "renderware/RenderWareReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// A rebuild writes the new layout as a sparse file; past this size it is skipped,
// so that one input cannot spend seconds copying holes.
constexpr qint64 kMaxRebuiltBytes = 64 * 1024 * 1024;
// Entry data is kept for comparison only while it stays this small in total.
constexpr qint64 kMaxKeptBytes = 8 * 1024 * 1024;
// Comparisons, converts and imports from an archive read or write every sector of
// every entry (holes read as zeros) many times over; past this layout they are skipped.
constexpr qint64 kMaxComparedBytes = 1024 * 1024;

// A broken promise prints its text to stderr and aborts, so the run stops on this very input with
// the message naming what failed.
void Require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "FuzzArchive: broken promise: %s\n", what);
        std::abort();
    }
}

// The scratch folder of this process, emptied before every input and removed at exit.
class ScratchFolder
{
public:
    // The process id in the name keeps processes running in parallel apart, and anything left
    // there by an earlier process with the same id is removed first.
    ScratchFolder()
        : path(QDir::temp().filePath(
              QStringLiteral("ostrevale-fuzz-%1").arg(QCoreApplication::applicationPid())))
    {
        QDir(path).removeRecursively();
        QDir().mkpath(path);
    }
    // Used as a function static, so it is destroyed, and the folder removed, when the process
    // exits.
    ~ScratchFolder() { QDir(path).removeRecursively(); }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const QString path;
};

// Removes the contents but keeps the folder itself; a link to a folder is removed as a file, so
// nothing it points at is deleted.
void EmptyFolder(const QString &path)
{
    QDir folder(path);
    for (const QFileInfo &info :
         folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened and an empty file both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString &path, const char *data, qint64 size)
{
    QFile file(path);
    // True only when every byte was written; Truncate keeps an older, longer file from leaving its
    // tail behind.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data, size) == size;
}

// A fixed pattern where byte i is (7i + 13) mod 256, so it starts 13, 20, 27; byte 181 is zero
// (7·181 + 13 = 1280), which is why the import check below also counts the zeros in the content.
QByteArray Content(int length)
{
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i)
        bytes[i] = char((i * 7 + 13) & 0xFF);
    return bytes;
}

// The bytes of every entry as the data file holds them now, or nothing when
// that would be too much to keep.
struct EntryBytes
{
    // False when the entries were too large to keep, and `data` is then empty.
    bool kept = false;
    // One array per directory record, in directory order, holding that entry's whole sector span
    // as read.
    std::vector<QByteArray> data;
};

// The first pass sums only the bytes that lie inside the file and gives up past kMaxKeptBytes; the
// second reads each full span, which comes back shorter where an entry runs past the end, as
// KeepsBytes expects.
EntryBytes ReadEntries(IMGClass &img)
{
    EntryBytes out;
    const qint64 fileSize = img.imgFile.size();
    qint64 total = 0;
    for (const IMGDirectoryEntryWrap &wrap : img.directory) {
        const qint64 start = SectorToBytes(wrap.entry.offset);
        // The clamp counts 0 for an entry that starts past the end, and counts only the part
        // before the end for one that runs past it.
        total += qBound<qint64>(0, fileSize - start, qint64(wrap.entry.size) * SECTOR_SIZE);
        if (total > kMaxKeptBytes)
            return out;
    }
    for (const IMGDirectoryEntryWrap &wrap : img.directory) {
        bool ok = false;
        out.data.push_back(ArchiveIO::ReadAt(img.imgFile, SectorToBytes(wrap.entry.offset),
                                             qint64(wrap.entry.size) * SECTOR_SIZE, &ok));
        Require(ok, "entry data can be read");
    }
    out.kept = true;
    return out;
}

// An entry keeps its bytes: the same bytes, or, where its data ran past the end of
// the file, the same bytes followed by whatever was appended later.
bool KeepsBytes(const QByteArray &before, const QByteArray &after, quint16 size)
{
    // A full-length read must match exactly; a short one ran past the end, and that area may have
    // been filled since, so only the old bytes must come first.
    if (before.size() == qint64(size) * SECTOR_SIZE)
        return after == before;
    return after.startsWith(before);
}

bool SameRecord(const IMGDirectoryEntry &a, const IMGDirectoryEntry &b)
{
    // The whole name field is compared, so bytes after the end of the name count as well.
    return a.offset == b.offset && a.size == b.size && a.reserved == b.reserved &&
           std::equal(a.name, a.name + kEntryNameFieldSize, b.name);
}

// The directory on the disk is the one in memory, and a version 2 directory
// lies before all entry data.
void RequireConsistent(IMGClass &img, const QString &path, const char *after)
{
    // A separate object opens the files on disk read-only; its version and each record must match
    // the object in memory, and `after` is the message on failure.
    IMGClass fresh;
    Require(fresh.OpenArchive(path, IMGClass::OpenReadOnly), after);
    Require(fresh.version == img.version, after);
    Require(fresh.directory.size() == img.directory.size(), after);
    for (size_t i = 0; i < img.directory.size(); ++i)
        Require(SameRecord(fresh.directory[i].entry, img.directory[i].entry), after);
}

void RequireDirectoryBeforeData(const IMGClass &img, const char *what)
{
    if (img.version != 2)
        return;
    // The header plus one record per entry; every entry must start at this byte or later.
    const qint64 end = kVer2HeaderSize + kDirectoryRecordSize * qint64(img.directory.size());
    for (const IMGDirectoryEntryWrap &wrap : img.directory)
        Require(SectorToBytes(wrap.entry.offset) >= end, what);
}

// Whether a file can have exactly this name. Windows takes no control characters
// nor any of <>:"/\|?*, drops a trailing dot or space, and reads CON, PRN, AUX,
// NUL, COM1-9 and LPT1-9 (with any extension) as devices.
bool SystemHoldsFileName(const QString &name)
{
#ifdef Q_OS_WIN
    for (const QChar c : name)
        if (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c))
            return false;
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return false;
    // Matches names such as "con", "COM1.txt" or "LPT9 .dat", because spaces before the extension
    // still name the device.
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]) *(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return !device.match(name).hasMatch();
#else
    // On other systems every name passes here; UsableFileName relies on CheckEntryName for the
    // rest.
    Q_UNUSED(name);
    return true;
#endif
}

// A name that can be used as a plain file name for an import.
bool UsableFileName(const IMGDirectoryEntry &entry)
{
    // The name must pass the entry-name rules, survive a UTF-8 round trip unchanged (which rules
    // out invalid UTF-8) and be a name the system can hold as it is.
    const QByteArray raw(entry.name, EntryNameLength(entry));
    return CheckEntryName(raw) == EntryNameFault::None && QString::fromUtf8(raw).toUtf8() == raw &&
           SystemHoldsFileName(QString::fromUtf8(raw));
}

// Nothing but the archive, its temporaries-free neighbours and the exported files.
void RequireOnlyKnownFiles(const QString &root, const QSet<QString> &known)
{
    // Walks everything under root: anything under out/ must be a plain file directly inside it,
    // and every other path, relative to root with '/' separators, must be in `known`.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(root).relativeFilePath(it.next());
        if (relative.startsWith(QLatin1String("out/")))
            Require(!relative.mid(4).contains('/') && it.fileInfo().isFile(), "exports stay in the folder");
        else
            Require(known.contains(relative), "no stray files beside the archive");
    }
}

// ---- The operations added since the first target: strict check, content types,
// numbered export, WriteEntryTo, CompareWith, ConvertTo and ImportEntriesFrom.

// The errors one archive reports while this lives.
class Heard
{
public:
    // The lambda captures `this`, so the destructor disconnects it; copying is deleted because a
    // copy would leave the lambda pointing at the original.
    explicit Heard(IMGClass &archive)
        : connection(QObject::connect(&archive, &IMGClass::ErrorOccoured,
                                      [this](std::initializer_list<QString> pieces) {
                                          list << JoinErrorPieces(pieces);
                                      }))
    {
    }
    ~Heard() { QObject::disconnect(connection); }
    Heard(const Heard &) = delete;
    Heard &operator=(const Heard &) = delete;

    // Each message heard, with its pieces joined; callers clear it before the step whose messages
    // they count.
    QStringList list;

private:
    QMetaObject::Connection connection;
};

bool CopyFile(const QString &from, const QString &to)
{
    // The target is removed first because QFile::copy does not overwrite; a missing source counts
    // as success, so an archive without a .dir copies as well.
    QFile::remove(to);
    return !QFileInfo::exists(from) || QFile::copy(from, to);
}

// The bytes an entry's sectors hold that lie inside the data file.
qint64 BytesInside(const IMGDirectoryEntry &e, qint64 fileSize)
{
    // The same clamp as ReadEntries: 0 when the entry starts past the end, otherwise at most its
    // full sector span.
    return qBound<qint64>(0, fileSize - SectorToBytes(e.offset), qint64(e.size) * SECTOR_SIZE);
}

// The sum of every entry's declared span, holes and parts past the end included; it serves as a
// cost bound for the steps that read every sector.
qint64 LayoutBytes(const IMGClass &img)
{
    qint64 layout = 0;
    for (const IMGDirectoryEntryWrap &wrap : img.directory)
        layout += qint64(wrap.entry.size) * SECTOR_SIZE;
    return layout;
}

// What the import takes: every name by the entry-name rules.
bool ImportableNames(const IMGClass &img)
{
    // True for an empty directory; a single name the rules refuse makes the whole import refused.
    for (const IMGDirectoryEntryWrap &wrap : img.directory) {
        if (CheckEntryName(QByteArray(wrap.entry.name, EntryNameLength(wrap.entry))) != EntryNameFault::None)
            return false;
    }
    return true;
}

// Number of distinct names (ASCII case ignored).
int DistinctNames(const IMGClass &img)
{
    int distinct = 0;
    for (size_t i = 0; i < img.directory.size(); ++i) {
        const IMGDirectoryEntry &e = img.directory[i].entry;
        // An entry counts only when FindEntry returns its own index, so when each name maps to a
        // single index, one entry counts per distinct name.
        if (img.FindEntry(QByteArray(e.name, EntryNameLength(e))) == int(i))
            ++distinct;
    }
    return distinct;
}

bool Compare(IMGClass &a, const IMGClass &b, ArchiveDifference &difference, QStringList &errors)
{
    // `errors` must be the list heard from `a`; it is cleared first so that only this comparison's
    // messages count.
    errors.clear();
    const bool ok = a.CompareWith(b, difference);
    Require(ok == errors.isEmpty(), "a comparison fails with a message or succeeds without one");
    return ok;
}

// Compares in both directions, each with the error list of the archive it starts from, and both
// must find no difference.
void RequireSame(IMGClass &a, IMGClass &b, QStringList &errorsA, QStringList &errorsB, const char *what)
{
    ArchiveDifference difference;
    Require(Compare(a, b, difference, errorsA) && difference.Same(), what);
    Require(Compare(b, a, difference, errorsB) && difference.Same(), what);
}

// Every entry through the RenderWare reader, as a dictionary and as a model,
// and the reader's part of the strict check over the whole archive.
void ReadRenderWare(IMGClass &img)
{
    const qint64 imgSize = img.imgFile.size();
    for (int i = 0; i < int(img.directory.size()); ++i) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // Entries that cannot be written out are skipped; each of the others is read as a
        // dictionary and as a model from its bytes alone.
        if (!img.WriteEntryTo(i, buffer, QStringLiteral("buffer")))
            continue;
        const RenderWareReader::Summary summary = RenderWareReader::ReadEverything(buffer.data());
        Require(summary.decoded <= summary.textures, "no more textures decoded than read");
    }
    ArchiveChecker checker(img);
    checker.CheckStrict();
    const int count = int(img.directory.size());
    // RenderWareCheck takes the content types the strict check collected, so the checker stays
    // alive until the loop ends.
    for (const RenderWareProblem &problem : RenderWareCheck(img).Check(checker.ContentTypes()))
        Require(problem.entry >= 0 && problem.entry < count &&
                    (!problem.detail.isEmpty() || (problem.kind != RenderWareProblem::Kind::UnreadableDictionary &&
                                                   problem.kind != RenderWareProblem::Kind::UnreadableModel)),
                "every reader problem names an entry and says what");
    Require(img.imgFile.size() == imgSize, "reading textures changes nothing");
}

void StrictCheckAndTypes(IMGClass &img, const std::vector<ArchiveProblem> &plain)
{
    const int count = int(img.directory.size());
    ArchiveChecker checker(img);
    const std::vector<ArchiveProblem> strict = checker.CheckStrict();
    for (const ArchiveProblem &problem : plain)
        Require(std::find(strict.begin(), strict.end(), problem) != strict.end(),
                "the strict check finds what the check finds");
    // Strict problems must rise by entry and, within an entry, by kind; `other` may be negative
    // except for the order problems, which must name a different entry.
    for (size_t i = 0; i < strict.size(); ++i) {
        const ArchiveProblem &p = strict[i];
        Require(p.entry >= 0 && p.entry < count && p.other < count, "every strict problem names entries");
        if (i > 0)
            Require(strict[i - 1].entry < p.entry ||
                        (strict[i - 1].entry == p.entry && int(strict[i - 1].kind) <= int(p.kind)),
                    "strict problems are ordered by entry and kind");
        if (p.kind == ArchiveProblem::Kind::OutOfDirectoryOrder || p.kind == ArchiveProblem::Kind::GapBefore)
            Require(p.other >= 0 && p.other != p.entry, "an order problem names the other entry");
    }
    const std::vector<ContentType> &fromChecker = checker.ContentTypes();
    Require(fromChecker.size() == size_t(count), "the strict check types every entry");

    // DetectContentTypes must agree field by field with the types the strict check collected, and
    // must not change the file size.
    std::vector<ContentType> types;
    Heard heard_errors(img);
    QStringList &errors = heard_errors.list;
    const qint64 imgSize = img.imgFile.size();
    Require(img.DetectContentTypes(types) && errors.isEmpty(), "content types can be detected");
    Require(types.size() == size_t(count), "every entry has a content type");
    for (size_t i = 0; i < types.size(); ++i)
        Require(types[i].kind == fromChecker[i].kind && types[i].magic == fromChecker[i].magic &&
                    types[i].chunkType == fromChecker[i].chunkType &&
                    types[i].chunkSize == fromChecker[i].chunkSize &&
                    types[i].libraryId == fromChecker[i].libraryId &&
                    types[i].chunkRunsPastEntry == fromChecker[i].chunkRunsPastEntry,
                "the checker and the detection agree on the content types");
    Require(img.imgFile.size() == imgSize, "detecting types changes nothing");
}

// Numbered export of (at most 64 of) the entries, and entry 0 once more: every
// file lies in the folder, no two entries share one, and each holds what
// WriteEntryTo writes for its entry.
void NumberedExportAndWriteEntryTo(IMGClass &img, const QString &folder, QStringList &errors)
{
    const int count = int(img.directory.size());
    // An empty archive has no entry 0, so writing it must fail and write nothing.
    if (count == 0) {
        QBuffer none;
        none.open(QIODevice::WriteOnly);
        Require(!img.WriteEntryTo(0, none, QStringLiteral("buffer")) && none.data().isEmpty(),
                "no entry, nothing written");
        return;
    }
    const qint64 fileSize = img.imgFile.size();
    std::vector<int> entries;
    int unnamed = -1;
    qint64 total = 0;
    // Takes at most 64 entries that have an export file name; those without one are skipped, and
    // the first of them is kept for the refusal check below.
    for (int i = 0; i < count && entries.size() < 64; ++i) {
        if (IMGClass::ExportFileName(EntryName(img.directory[size_t(i)].entry)).isEmpty()) {
            if (unnamed < 0)
                unnamed = i;
            continue;
        }
        total += BytesInside(img.directory[size_t(i)].entry, fileSize);
        entries.push_back(i);
    }
    if (total > kMaxKeptBytes / 2)
        return;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // The first chosen entry is exported twice, so its file name is certainly taken and the second
    // copy must get a numbered name.
    if (!entries.empty())
        entries.push_back(entries.front());

    std::vector<RenamedExport> renamed;
    errors.clear();
    const QByteArray imgBefore = ReadFile(img.imgFile.fileName());
    Require(img.ExportEntriesNumbered(folder, entries, renamed) && errors.isEmpty(),
            "a numbered export of named entries succeeds");
    Require(ReadFile(img.imgFile.fileName()) == imgBefore, "a numbered export changes nothing");

    // Which file each entry went to, as the export promises.
    QSet<QString> takenFolded;
    // Every entry's export name, folded by ASCII case, whether exported or not, so a numbered name
    // is shown to clash with none of them.
    for (const IMGDirectoryEntryWrap &wrap : img.directory)
        takenFolded.insert(FoldedAsciiCase(IMGClass::ExportFileName(EntryName(wrap.entry))));
    QSet<QString> written;
    std::vector<QString> files;
    size_t next = 0;
    // Replays the naming: the first entry with a folded name takes it, and each later one must be
    // the next item in `renamed`, in order, and uses the name listed there; with entries "x.dff"
    // and "X.DFF", the second is listed.
    for (const int position : entries) {
        QString name = IMGClass::ExportFileName(EntryName(img.directory[size_t(position)].entry));
        if (written.contains(FoldedAsciiCase(name))) {
            Require(next < renamed.size() && renamed[next].entry == position,
                    "every numbered file is listed");
            name = renamed[next++].fileName;
            Require(!takenFolded.contains(FoldedAsciiCase(name)), "a numbered name is no entry's file name");
            Require(!name.contains('/') && name != QLatin1String(".") && name != QLatin1String(".."),
                    "a numbered name is a plain file name");
        }
        Require(!written.contains(FoldedAsciiCase(name)), "no two entries share a file");
        written.insert(FoldedAsciiCase(name));
        files.push_back(name);
    }
    // Each item in `renamed` must have been used, so the export lists no entry it did not rename.
    Require(next == renamed.size(), "only numbered files are listed");
    const QStringList present =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // One file for each position in `entries`, the repeated one included.
    Require(present.size() == int(files.size()), "one file for every exported entry");
    for (size_t k = 0; k < files.size(); ++k) {
        const QFileInfo info(QDir(folder).filePath(files[k]));
        Require(info.isFile() && !info.isSymLink() &&
                    QDir(folder).absolutePath() == info.absoluteDir().absolutePath(),
                "every exported file lies inside the folder");
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        errors.clear();
        Require(img.WriteEntryTo(entries[k], buffer, QStringLiteral("buffer")) && errors.isEmpty(),
                "an entry can be written to a buffer");
        Require(buffer.data() == ReadFile(info.filePath()), "WriteEntryTo writes what an export writes");
    }
    if (unnamed >= 0) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        errors.clear();
        // A single unnamed entry must be refused with one message and must leave the folder empty.
        Require(!img.ExportEntriesNumbered(folder, {unnamed}, renamed) && errors.size() == 1,
                "an entry without a file name is refused with one message");
        Require(QDir(folder)
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                    .isEmpty(),
                "a refused export writes nothing");
    }
    QBuffer none;
    none.open(QIODevice::WriteOnly);
    // Both -1 and count are out of range; neither may write a byte.
    Require(!img.WriteEntryTo(-1, none, QStringLiteral("buffer")) &&
                !img.WriteEntryTo(count, none, QStringLiteral("buffer")) && none.data().isEmpty(),
            "no entry out of range is written");
    QDir(folder).removeRecursively();
}

// The input against itself, and against a copy with one byte of one entry changed.
void CompareWithSelfAndMutated(IMGClass &img, const QString &root, const QString &path, uint8_t options)
{
    Heard heard_errors(img);
    QStringList &errors = heard_errors.list;
    if (LayoutBytes(img) > kMaxComparedBytes)
        return;
    ArchiveDifference difference;
    Require(Compare(img, img, difference, errors) && difference.Same(), "an archive equals itself");
    {
        IMGClass again;
        Heard heard_otherErrors(again);
        QStringList &otherErrors = heard_otherErrors.list;
        Require(again.OpenArchive(path, IMGClass::OpenReadOnly), "an open archive opens read-only as well");
        RequireSame(img, again, errors, otherErrors, "an archive equals its second opening");
    }

    const int count = int(img.directory.size());
    const qint64 fileSize = img.imgFile.size();
    // A version 2 directory lies at the start of the .img, so bytes before dirEnd are directory
    // records, not entry data, and are never mutated.
    const qint64 dirEnd = img.version == 2 ? kVer2HeaderSize + kDirectoryRecordSize * qint64(count) : 0;
    int victim = -1;
    qint64 at = -1;
    for (int k = 0; k < count && victim < 0; ++k) {
        // The start comes from option bits 2 to 7; with options 0x0C (3) and 5 entries the order
        // is 3, 4, 0, 1, 2. The first entry that has a data byte past dirEnd and inside the file
        // is chosen, and that byte is mutated.
        const int i = (k + (options >> 2)) % count;
        const IMGDirectoryEntry &e = img.directory[size_t(i)].entry;
        const qint64 begin = std::max(SectorToBytes(e.offset), dirEnd);
        if (e.size > 0 && begin < SectorToBytes(e.offset) + BytesInside(e, fileSize)) {
            victim = i;
            at = begin;
        }
    }
    if (victim >= 0) {
        const QString mutated = root + QStringLiteral("/m.img");
        Require(CopyFile(path, mutated) && CopyFile(DirPathFor(path), DirPathFor(mutated)),
                "the archive is copied");
        QByteArray bytes = ReadFile(mutated);
        // XOR with 0x5A changes the byte whatever its value.
        bytes[int(at)] = char(bytes[int(at)] ^ 0x5A);
        Require(WriteFile(mutated, bytes.constData(), bytes.size()), "the copy is changed");
        {
            IMGClass other;
            Heard heard_otherErrors(other);
            QStringList &otherErrors = heard_otherErrors.list;
            Require(other.OpenArchive(mutated, IMGClass::OpenReadOnly), "the changed copy opens");
            Require(other.directory.size() == img.directory.size(), "the changed copy has every entry");
            // Both directions must pair every entry, and must list the changed entry among those
            // that differ.
            for (int pass = 0; pass < 2; ++pass) {
                IMGClass &a = pass == 0 ? img : other;
                IMGClass &b = pass == 0 ? other : img;
                Require(Compare(a, b, difference, pass == 0 ? errors : otherErrors),
                        "the copy can be compared");
                Require(difference.removed.empty() && difference.added.empty(),
                        "a changed byte pairs every entry");
                Require(std::find(difference.changed.begin(), difference.changed.end(), victim) !=
                            difference.changed.end(),
                        "the entry of the changed byte differs");
                // Overlapping entries that share the byte may differ too, but no entry whose span
                // leaves it out.
                for (const int j : difference.changed) {
                    const IMGDirectoryEntry &e = img.directory[size_t(j)].entry;
                    Require(SectorToBytes(e.offset) <= at &&
                                at < SectorToBytes(e.offset) + qint64(e.size) * SECTOR_SIZE,
                            "only entries holding the changed byte differ");
                }
            }
        }
        QFile::remove(mutated);
        QFile::remove(DirPathFor(mutated));
    }
}

// What a converted archive must be: of the new version, every entry in the same
// order with the same name and size, packed (no overlap, nothing past the end,
// no gap, directory order), and equal to its source. Name and content findings
// of the source survive a convert.
void RequireConverted(IMGClass &source, const QString &target, int newVersion, IMGClass &converted)
{
    Heard heard_errors(source);
    QStringList &errors = heard_errors.list;
    Heard heard_convertedErrors(converted);
    QStringList &convertedErrors = heard_convertedErrors.list;
    // The target path must not exist yet; the second call below relies on the first having created
    // it.
    Require(source.ConvertTo(target, newVersion, false) && errors.isEmpty(), "a convert succeeds");
    Require(!QFileInfo::exists(target + QStringLiteral(".rebuilding")) &&
                !QFileInfo::exists(DirPathFor(target) + QStringLiteral(".rebuilding")),
            "a convert leaves no temporary behind");
    errors.clear();
    Require(!source.ConvertTo(target, newVersion, false) && errors.size() == 1,
            "a convert does not replace an existing archive unasked");
    Require(converted.OpenArchive(target, IMGClass::OpenReadOnly) && convertedErrors.isEmpty(),
            "a converted archive opens");
    Require(converted.version == newVersion, "a converted archive has the new version");
    Require(converted.directory.size() == source.directory.size(), "a convert keeps every entry");
    // The names must be equal by SameEntryName and byte for byte across the whole field, and the
    // sizes must be equal, index by index.
    for (size_t i = 0; i < source.directory.size(); ++i)
        Require(SameEntryName(source.directory[i].entry, converted.directory[i].entry) &&
                    std::equal(source.directory[i].entry.name,
                               source.directory[i].entry.name + kEntryNameFieldSize,
                               converted.directory[i].entry.name) &&
                    source.directory[i].entry.size == converted.directory[i].entry.size,
                "a convert keeps names, sizes and order");
    RequireDirectoryBeforeData(converted, "a converted version 2 directory lies before the data");
    for (const ArchiveProblem &problem : ArchiveChecker(converted).CheckStrict()) {
        using K = ArchiveProblem::Kind;
        // None of the kinds a packed layout rules out may appear; name and content findings may
        // remain.
        Require(problem.kind != K::Overlap && problem.kind != K::DirectoryRunsIntoData &&
                    problem.kind != K::DataPastEnd && problem.kind != K::UnreadableData &&
                    problem.kind != K::OutOfDirectoryOrder && problem.kind != K::GapBefore,
                "a converted archive is packed, inside its file and in directory order");
    }
    RequireSame(source, converted, errors, convertedErrors, "a converted archive equals its source");
}

void ConvertBothWays(IMGClass &img, const QString &root)
{
    if (LayoutBytes(img) > kMaxComparedBytes)
        return;
    // The versions are 1 and 2, so 3 minus the version gives the other one.
    const int other = 3 - img.version;
    IMGClass converted;
    RequireConverted(img, root + QStringLiteral("/c.img"), other, converted);
    IMGClass back;
    // Converts the result back to the source version in d.img and compares that with the input.
    RequireConverted(converted, root + QStringLiteral("/d.img"), img.version, back);
    Heard heard_errors(img);
    QStringList &errors = heard_errors.list;
    Heard heard_backErrors(back);
    QStringList &backErrors = heard_backErrors.list;
    RequireSame(img, back, errors, backErrors, "an archive converted there and back equals its source");
}

// Importing every entry of `source` into `target`: refused as a whole for names
// the import does not take; otherwise one entry for every distinct name, equal to
// the source when its names are distinct.
void RequireImportedFrom(IMGClass &target, IMGClass &source, const QString &targetPath, size_t countBefore,
                         bool namesTaken)
{
    Heard heard_errors(target);
    QStringList &errors = heard_errors.list;
    Heard heard_sourceErrors(source);
    QStringList &sourceErrors = heard_sourceErrors.list;
    // Every source index, 0 to n-1; an empty source gives an empty list.
    std::vector<int> all(source.directory.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    const std::vector<IMGDirectoryEntryWrap> old = target.directory;
    target.ImportEntriesFrom(source, all);
    RequireConsistent(target, targetPath,
                      "the directory on the disk matches after an import from an archive");
    const bool importable = ImportableNames(source);
    // An empty list imports nothing and reports nothing; a source with a name the rules refuse
    // gets exactly one message and changes no record.
    if (!importable || all.empty()) {
        Require(errors.size() == (all.empty() ? 0 : 1),
                "names the import does not take are refused with one message");
        Require(target.directory.size() == old.size(), "a refused import from an archive adds nothing");
        for (size_t i = 0; i < old.size(); ++i)
            Require(SameRecord(old[i].entry, target.directory[i].entry),
                    "a refused import from an archive changes nothing");
    } else {
        Require(errors.isEmpty(), "an import from an archive succeeds");
        RequireDirectoryBeforeData(
            target, "a version 2 directory lies before the data after an import from an archive");
        // With namesTaken the target already holds each name, so its size stays the same;
        // otherwise it grows by the source's distinct names, since duplicates fold into one entry.
        Require(target.directory.size() ==
                    (namesTaken ? countBefore : countBefore + size_t(DistinctNames(source))),
                "an import from an archive adds one entry for every new name");
        // Only when the source's names are all distinct can the result be compared with it entry
        // for entry.
        if (DistinctNames(source) == int(source.directory.size()))
            RequireSame(target, source, errors, sourceErrors,
                        "an archive imported from one of distinct names equals it");
    }
}

void ImportFromArchive(IMGClass &img, const QString &root, const QString &path)
{
    const qint64 fileSize = img.imgFile.size();
    if (LayoutBytes(img) > kMaxComparedBytes)
        return;
    Heard heard_errors(img);
    QStringList &errors = heard_errors.list;
    std::vector<int> all(img.directory.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    // The file is kept for comparison only while it is small enough.
    const QByteArray imgBefore = fileSize <= kMaxKeptBytes ? ReadFile(path) : QByteArray();
    const std::vector<IMGDirectoryEntryWrap> old = img.directory;
    // A source may not be the archive itself, as this object or opened once more.
    img.ImportEntriesFrom(img, all);
    Require(errors.size() == (all.empty() ? 0 : 1), "an archive is refused as its own source");
    {
        IMGClass again;
        Require(again.OpenArchive(path, IMGClass::OpenReadOnly), "an open archive opens read-only as well");
        errors.clear();
        img.ImportEntriesFrom(again, all);
        Require(errors.size() == (all.empty() ? 0 : 1),
                "the archive opened once more is refused as its own source");
    }
    Require(img.directory.size() == old.size(), "a refused source adds nothing");
    for (size_t i = 0; i < old.size(); ++i)
        Require(SameRecord(old[i].entry, img.directory[i].entry), "a refused source changes nothing");
    Require(fileSize > kMaxKeptBytes || ReadFile(path) == imgBefore,
            "a refused source leaves the file as it was");

    // Into a fresh archive of the other version.
    {
        const QString fresh = root + QStringLiteral("/f.img");
        IMGClass target;
        // The fresh archive has the other version (3 minus the version) and starts empty, so
        // countBefore is 0.
        Require(target.CreateArchive(fresh, 3 - img.version) && target.OpenArchive(fresh),
                "a fresh archive is created");
        RequireImportedFrom(target, img, fresh, 0, false);
    }
    // Into a copy of the input: every name is there already and is replaced in place.
    {
        const QString copy = root + QStringLiteral("/b.img");
        Require(CopyFile(path, copy) && CopyFile(DirPathFor(path), DirPathFor(copy)),
                "the archive is copied");
        IMGClass target;
        Require(target.OpenArchive(copy) && target.directory.size() == img.directory.size(),
                "the copy opens");
        // The copy holds each of the source's names, so namesTaken is true and the count must stay
        // the same.
        RequireImportedFrom(target, img, copy, img.directory.size(), true);
    }
}

} // namespace

// Undoes every change back to the archive as it was opened, then redoes them all:
// the names, sizes and bytes of each end come back, whatever data moved meanwhile.
void UndoAndRedoEverything(IMGClass &img, const QString &path, const std::vector<IMGDirectoryEntryWrap> &opened,
                           const EntryBytes &openedBytes)
{
    // The state after the changes, so redo can be checked against it.
    const std::vector<IMGDirectoryEntryWrap> changed = img.directory;
    const EntryBytes changedBytes = ReadEntries(img);
    // Compares names, sizes and reserved fields, but not offsets; bytes are compared only when
    // both snapshots were kept.
    const auto requireState = [&](const std::vector<IMGDirectoryEntryWrap> &want, const EntryBytes &wantBytes,
                                  const char *what) {
        RequireConsistent(img, path, what);
        Require(img.directory.size() == want.size(), what);
        const EntryBytes now = ReadEntries(img);
        for (size_t i = 0; i < want.size(); ++i) {
            const IMGDirectoryEntry &e = img.directory[i].entry;
            Require(std::equal(e.name, e.name + kEntryNameFieldSize, want[i].entry.name) &&
                        e.size == want[i].entry.size && e.reserved == want[i].entry.reserved,
                    what);
            if (wantBytes.kept && now.kept)
                Require(KeepsBytes(wantBytes.data[i], now.data[i], e.size), what);
        }
    };
    int undone = 0;
    // At most 16 undos; the Require below then demands that the history held no more than that.
    for (; img.CanUndo() && undone < 16; ++undone) {
        img.Undo();
        if (!img.LastError().isEmpty())
            return; // a directory that cannot be written (a full disk): the history stays
        RequireConsistent(img, path, "the directory on the disk matches after an undo");
    }
    Require(!img.CanUndo(), "every change can be undone");
    requireState(opened, openedBytes, "undoing every change gives back the archive as opened");
    // Redoes exactly as many steps as were undone; a write error stops the walk, as with undo.
    for (int i = 0; i < undone; ++i) {
        img.Redo();
        if (!img.LastError().isEmpty())
            return;
    }
    Require(!img.CanRedo(), "every change can be redone");
    requireState(changed, changedBytes, "redoing every change gives back the changed archive");
}

int FuzzArchiveInput(const uint8_t *data, size_t size)
{
    // Fewer than 4 bytes cannot hold the header.
    if (size < 4)
        return 0;
    // Byte 0 holds the options, byte 1 the import length in units of 61, and bytes 2 and 3 the
    // little-endian .dir length, clamped to what remains. The .dir bytes come next, then the .img.
    // For example, 10 bytes starting 01 02 03 00 give an import of 122 bytes, a 3-byte .dir and a
    // 3-byte .img.
    const uint8_t options = data[0];
    const int importLength = data[1] * 61;
    const size_t dirLength = std::min<size_t>(size_t(data[2]) | (size_t(data[3]) << 8), size - 4);
    const char *dirBytes = reinterpret_cast<const char *>(data + 4);
    const char *imgBytes = dirBytes + dirLength;
    const size_t imgLength = size - 4 - dirLength;

    // Created once per process; EmptyFolder clears it for each input, so no file carries over from
    // one input to the next.
    static const ScratchFolder scratch;
    const QString &root = scratch.path;
    EmptyFolder(root);
    QDir(root).mkdir(QStringLiteral("src"));
    QDir(root).mkdir(QStringLiteral("out"));
    const QString path = root + QStringLiteral("/a.img");
    const QString dirPath = root + QStringLiteral("/a.dir");
    Require(WriteFile(path, imgBytes, qint64(imgLength)), "the scratch .img is written");
    // Option bit 0 set leaves the .dir out, so opening without one is fuzzed as well.
    const bool hadDir = !(options & 1);
    if (hadDir)
        Require(WriteFile(dirPath, dirBytes, qint64(dirLength)), "the scratch .dir is written");

    IMGClass img;
    QStringList errors;
    // Connected for as long as `img` lives; each step clears `errors` before the messages it
    // counts.
    QObject::connect(&img, &IMGClass::ErrorOccoured,
                     [&errors](std::initializer_list<QString> pieces) { errors << JoinErrorPieces(pieces); });

    // Open and list, as the window does.
    if (!img.OpenArchive(path)) {
        Require(errors.size() == 1 && !errors.first().isEmpty(), "a refused archive says why");
        Require(img.version == 0 && img.directory.empty(), "a refused archive leaves nothing open");
        // Fails only when no .dir was supplied, one exists now, and the .img is at least 4 bytes
        // long and begins with V, E, R.
        Require(hadDir || !QFileInfo::exists(dirPath) || imgLength < 4 ||
                    !(imgBytes[0] == 'V' && imgBytes[1] == 'E' && imgBytes[2] == 'R'),
                "a refused foreign archive gets no .dir");
        return 0;
    }
    Require(errors.isEmpty(), "a successful opening reports nothing");
    Require(img.version == 1 || img.version == 2, "an open archive has a version");
    // The header plus all records must fit in the .img.
    if (img.version == 2)
        Require(kVer2HeaderSize + kDirectoryRecordSize * qint64(img.directory.size()) <= img.imgFile.size(),
                "a version 2 directory lies inside its file");
    for (const IMGDirectoryEntryWrap &wrap : img.directory) {
        Require(!EntryName(wrap.entry).isNull(), "every name can be shown");
        // The stored hash must equal one computed again from the raw name field.
        Require(wrap.nameHash == NameHash(wrap.entry.name), "every name has its hash");
    }

    // Check, as the command line's check does: it reads every entry and changes nothing.
    std::vector<ArchiveProblem> problems;
    {
        const qint64 imgSize = img.imgFile.size();
        ArchiveChecker checker(img);
        int visited = 0;
        // Counts the callbacks, which must be one for each entry.
        checker.onEntry = [&visited](int, const QString &) { ++visited; };
        problems = checker.Check();
        Require(visited == int(img.directory.size()), "the checker visits every entry");
        for (const ArchiveProblem &problem : problems)
            Require(problem.entry >= 0 && problem.entry < int(img.directory.size()) &&
                        problem.other < int(img.directory.size()),
                    "every problem names entries of the archive");
        const ArchiveSpace space = checker.MeasureSpace();
        // Both parts must be non-negative, and together they may not exceed the data file.
        Require(space.referencedBytes >= 0 && space.unreferencedBytes >= 0 &&
                    space.referencedBytes + space.unreferencedBytes <= space.dataFileBytes,
                "the space adds up");
        Require(img.imgFile.size() == imgSize, "checking changes nothing");
    }

    // The strict check and the content types, the numbered export and WriteEntryTo,
    // comparisons, converts and imports from an archive, all before anything changes.
    StrictCheckAndTypes(img, problems);
    ReadRenderWare(img);
    NumberedExportAndWriteEntryTo(img, root + QStringLiteral("/num"), errors);
    CompareWithSelfAndMutated(img, root, path, options);
    ConvertBothWays(img, root);
    ImportFromArchive(img, root, path);
    // Every file the read-only steps may leave; m.img and the numbered export folder were removed
    // by their own steps.
    RequireOnlyKnownFiles(root, {QStringLiteral("a.img"), QStringLiteral("a.dir"), QStringLiteral("src"),
                                 QStringLiteral("out"), QStringLiteral("b.img"), QStringLiteral("b.dir"),
                                 QStringLiteral("c.img"), QStringLiteral("c.dir"), QStringLiteral("d.img"),
                                 QStringLiteral("d.dir"), QStringLiteral("f.img"), QStringLiteral("f.dir")});
    // These outputs are removed so that the later checks against `known` pass.
    for (const char *name : {"b", "c", "d", "f"}) {
        QFile::remove(root + '/' + QLatin1String(name) + QStringLiteral(".img"));
        QFile::remove(root + '/' + QLatin1String(name) + QStringLiteral(".dir"));
    }
    errors.clear();

    // The files allowed from here on: the archive, the two folders and the import sources.
    QSet<QString> known = {QStringLiteral("a.img"), QStringLiteral("a.dir"), QStringLiteral("src"),
                           QStringLiteral("out"), QStringLiteral("src/fuzz.bin")};
    const int count = int(img.directory.size());

    // Export the first and the last entry; the archive must not change.
    if (count > 0) {
        const bool small = QFileInfo(path).size() <= kMaxKeptBytes;
        const QByteArray imgBefore = small ? ReadFile(path) : QByteArray();
        errors.clear();
        // With a single entry, both indices are 0.
        img.ExportEntries(root + QStringLiteral("/out"), {0, count - 1});
        Require(!small || ReadFile(path) == imgBefore, "exporting changes nothing");
        RequireOnlyKnownFiles(root, known);
    }

    // Delete one entry.
    EntryBytes before = ReadEntries(img);
    // The archive as opened, for undoing every change below.
    const std::vector<IMGDirectoryEntryWrap> opened = img.directory;
    const EntryBytes openedBytes = before;
    if (count > 0) {
        // The entry to delete comes from option bits 2 to 7 modulo the count; options 0x14 (5)
        // with 3 entries deletes entry 2.
        const int doomed = (options >> 2) % count;
        std::vector<IMGDirectoryEntryWrap> old = img.directory;
        errors.clear();
        img.DeleteEntries({doomed});
        RequireConsistent(img, path, "the directory on the disk matches after a delete");
        // Only after a successful delete are `old` and `before` cut at the same index, so that
        // they line up with the new directory.
        if (errors.isEmpty()) {
            Require(img.directory.size() == size_t(count - 1), "a delete removes one entry");
            RequireDirectoryBeforeData(img, "a version 2 directory lies before the data after a delete");
            old.erase(old.begin() + doomed);
            if (before.kept)
                before.data.erase(before.data.begin() + doomed);
        } else {
            Require(img.directory.size() == size_t(count), "a failed delete keeps every entry");
        }
        EntryBytes after = ReadEntries(img);
        for (size_t i = 0; before.kept && after.kept && i < img.directory.size(); ++i) {
            Require(EntryName(img.directory[i].entry) == EntryName(old[i].entry), "a delete keeps the order");
            Require(KeepsBytes(before.data[i], after.data[i], img.directory[i].entry.size),
                    "a delete keeps the other entries' bytes");
        }
        // The next step compares against the state after this one.
        before = after;
    }

    // Import a small file, and a replacement for the first entry when its name allows.
    QStringList sources = {root + QStringLiteral("/src/fuzz.bin")};
    const QByteArray content = Content(importLength);
    Require(WriteFile(sources.first(), content.constData(), content.size()), "the source is written");
    QByteArray replaced;
    // Option bit 1 adds a file named like the first entry, so the import replaces that entry; the
    // name "fuzz.bin" is already a source and gets no second file.
    if ((options & 2) && !img.directory.empty() && UsableFileName(img.directory.front().entry)) {
        replaced = QByteArray(img.directory.front().entry.name, EntryNameLength(img.directory.front().entry));
        const QString name = QString::fromUtf8(replaced);
        if (name != QLatin1String("fuzz.bin")) {
            sources << root + QStringLiteral("/src/") + name;
            known << QStringLiteral("src/") + name;
            Require(WriteFile(sources.last(), "replacement", 11), "the replacement is written");
        }
    }
    {
        const std::vector<IMGDirectoryEntryWrap> old = img.directory;
        // Serves only to compare names with SameEntryName; its other fields are never read.
        IMGDirectoryEntry importedProbe;
        SetEntryName(importedProbe, QByteArrayLiteral("fuzz.bin"));
        errors.clear();
        img.ImportFiles(sources);
        RequireConsistent(img, path, "the directory on the disk matches after an import");
        if (errors.isEmpty()) {
            RequireDirectoryBeforeData(img, "a version 2 directory lies before the data after an import");
            const int at = img.FindEntry(QByteArrayLiteral("fuzz.bin"));
            Require(at >= 0, "an imported file has its entry");
            bool ok = false;
            const IMGDirectoryEntry &e = img.directory[size_t(at)].entry;
            const QByteArray stored =
                ArchiveIO::ReadAt(img.imgFile, SectorToBytes(e.offset), qint64(e.size) * SECTOR_SIZE, &ok);
            // The stored span must start with the content and hold only zeros after it: more zeros
            // by exactly the extra length. For example, 122 bytes of content in one sector leave
            // the rest of the sector zero.
            Require(ok && stored.startsWith(content) &&
                        stored.count('\0') - content.count('\0') == stored.size() - content.size(),
                    "an imported entry holds the file");
        }
        EntryBytes after = ReadEntries(img);
        for (size_t i = 0; before.kept && after.kept && i < old.size() && i < img.directory.size(); ++i) {
            // Entries named fuzz.bin, or named like the first entry when it was replaced, may
            // change; every other entry keeps its bytes, up to the shorter of the two directories.
            const bool target = SameEntryName(old[i].entry, importedProbe) ||
                                (!replaced.isEmpty() && SameEntryName(old[i].entry, old[0].entry));
            if (!target)
                Require(KeepsBytes(before.data[i], after.data[i], old[i].entry.size),
                        "an import keeps the other entries' bytes");
        }
        before = after;
    }

    // Rename the last entry: only its name changes, or nothing at all.
    if (!img.directory.empty()) {
        const int last = int(img.directory.size()) - 1;
        const std::vector<IMGDirectoryEntryWrap> old = img.directory;
        errors.clear();
        // The bool result must agree with the messages: true with none, false with some.
        const bool renamed = img.RenameEntry(last, QStringLiteral("renamed.bin"));
        Require(renamed == errors.isEmpty(), "a rename fails with one message or succeeds without one");
        RequireConsistent(img, path, "the directory on the disk matches after a rename");
        Require(img.directory.size() == old.size(), "a rename keeps every entry");
        for (size_t i = 0; i < old.size(); ++i) {
            const IMGDirectoryEntry &now = img.directory[i].entry;
            // Offsets and sizes must stay the same for every entry, the renamed one included.
            Require(now.offset == old[i].entry.offset && now.size == old[i].entry.size,
                    "a rename moves no data");
            if (!renamed || int(i) != last)
                Require(SameRecord(now, old[i].entry), "a rename changes one record at most");
        }
        if (renamed)
            Require(EntryName(img.directory[size_t(last)].entry) == QLatin1String("renamed.bin"),
                    "a renamed entry has its new name");
    }

    // Replace the middle entry with a file of another name: it keeps its own name and place.
    if (!img.directory.empty()) {
        // The middle index is size/2: 5 entries give 2, and 1 entry gives 0.
        const int middle = int(img.directory.size()) / 2;
        const std::vector<IMGDirectoryEntryWrap> old = img.directory;
        errors.clear();
        img.ReplaceEntry(middle, sources.first());
        RequireConsistent(img, path, "the directory on the disk matches after a replace");
        Require(img.directory.size() == old.size(), "a replace keeps every entry");
        // Checked only when the replace reported nothing; the entry must then start with the
        // imported content.
        for (size_t i = 0; errors.isEmpty() && i < old.size(); ++i) {
            const IMGDirectoryEntry &now = img.directory[i].entry;
            Require(std::equal(now.name, now.name + kEntryNameFieldSize, old[i].entry.name),
                    "a replace keeps every name");
            if (int(i) == middle) {
                bool ok = false;
                Require(ArchiveIO::ReadAt(img.imgFile, SectorToBytes(now.offset), qint64(now.size) * SECTOR_SIZE, &ok)
                                .startsWith(content) && ok,
                        "a replaced entry holds the file");
            }
        }
    }
    UndoAndRedoEverything(img, path, opened, openedBytes);
    // A fresh snapshot, since undo and redo may have moved data.
    before = ReadEntries(img);

    // Rebuild, when the new layout stays small, and open the result.
    qint64 layout = 0;
    // The same sum as LayoutBytes.
    for (const IMGDirectoryEntryWrap &wrap : img.directory)
        layout += qint64(wrap.entry.size) * SECTOR_SIZE;
    if (layout <= kMaxRebuiltBytes) {
        const std::vector<IMGDirectoryEntryWrap> old = img.directory;
        errors.clear();
        img.Rebuild();
        Require(!QFileInfo::exists(path + QStringLiteral(".rebuilding")) &&
                    !QFileInfo::exists(dirPath + QStringLiteral(".rebuilding")),
                "a rebuild leaves no temporary behind");
        // Closes and reopens from disk, so the checks see only what the rebuild wrote.
        img.CloseArchive();
        Require(img.OpenArchive(path), "a rebuilt archive opens");
        Require(img.directory.size() == old.size(), "a rebuild keeps every entry");
        RequireDirectoryBeforeData(img, "a rebuilt version 2 directory lies before the data");
        for (const ArchiveProblem &problem : ArchiveChecker(img).Check())
            Require(problem.kind != ArchiveProblem::Kind::Overlap &&
                        problem.kind != ArchiveProblem::Kind::DirectoryRunsIntoData,
                    "a rebuilt archive has no overlapping data");
        const EntryBytes after = ReadEntries(img);
        for (size_t i = 0; i < old.size(); ++i) {
            Require(SameEntryName(old[i].entry, img.directory[i].entry) &&
                        old[i].entry.size == img.directory[i].entry.size,
                    "a rebuild keeps names, sizes and order");
            if (before.kept && after.kept)
                Require(after.data[i].startsWith(before.data[i]) &&
                            after.data[i].count('\0') - before.data[i].count('\0') ==
                                after.data[i].size() - before.data[i].size(),
                        "a rebuild keeps every entry's bytes");
        }
    }
    // A final check that no step left any file outside the known set.
    RequireOnlyKnownFiles(root, known);
    return 0;
}
