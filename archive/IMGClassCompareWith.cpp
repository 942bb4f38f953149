// Comparing two archives: entries are paired by name, ASCII case ignored, the
// k-th entry of a name in one archive with the k-th of that name in the other.
// Paired entries are compared by the bytes of their sectors as stored.
#include "archive/ArchiveReader.h"
#include "archive/IMGClass.h"
#include "archive/format/EntryNameRules.h"

#include <QCryptographicHash>
#include <QHash>

#include <algorithm>
#include <climits>
#include <deque>
#include <functional>

namespace {

// Paired entries are compared in pieces of at most this many bytes.
constexpr qint64 kComparePiece = 1024 * 1024;

// The name as the key that pairs entries: its bytes with ASCII letters upper-cased.
QByteArray PairingKey(const IMGDirectoryEntry &entry)
{
    return FoldedAsciiCase(QByteArray(entry.name, EntryNameLength(entry)));
}

struct Pair
{
    int a;
    int b;
};

using Directory = std::vector<IMGDirectoryEntryWrap>;

// Pairs A's entries with B's: unpaired ones of A are removed, of B added; pairs
// of different sector counts are changed, and the pairs left to read are returned.
std::vector<Pair> PairEntries(const Directory &a, const Directory &b, ArchiveDifference &difference,
                              std::vector<char> &changed)
{
    QHash<QByteArray, std::deque<int>> unpairedB;
    unpairedB.reserve(int(std::min<size_t>(b.size(), INT_MAX)));
    for (size_t i = 0; i < b.size(); ++i)
        unpairedB[PairingKey(b[i].entry)].push_back(int(i));
    std::vector<char> pairedB(b.size(), 0);
    std::vector<Pair> toRead;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto found = unpairedB.find(PairingKey(a[i].entry));
        if (found == unpairedB.end() || found->empty()) {
            difference.removed.push_back(int(i));
            continue;
        }
        const int j = found->front();
        found->pop_front();
        pairedB[size_t(j)] = 1;
        // Sector runs of different lengths differ; only runs of one length are read.
        if (a[i].entry.size != b[size_t(j)].entry.size)
            changed[i] = 1;
        else if (a[i].entry.size > 0)
            toRead.push_back({int(i), j});
    }
    for (size_t j = 0; j < b.size(); ++j)
        if (!pairedB[j])
            difference.added.push_back(int(j));
    return toRead;
}

// Both archives read side by side, the pairs in A's data order, compared byte
// for byte. The reader that failed, or null.
ArchiveReader *CompareSideBySide(ArchiveReader &readerA, ArchiveReader &readerB, const Directory &a,
                                 const Directory &b, const std::vector<Pair> &toRead, std::vector<char> &changed,
                                 const std::function<void()> &step)
{
    QByteArray pieceA;
    QByteArray pieceB;
    for (const Pair &p : toRead) {
        step();
        const IMGDirectoryEntry &ea = a[size_t(p.a)].entry;
        const IMGDirectoryEntry &eb = b[size_t(p.b)].entry;
        const qint64 bytes = qint64(ea.size) * SECTOR_SIZE;
        for (qint64 at = 0; at < bytes; at += kComparePiece) {
            if (!readerA.ReadSectors(ea, at, kComparePiece, pieceA))
                return &readerA;
            if (!readerB.ReadSectors(eb, at, kComparePiece, pieceB))
                return &readerB;
            if (pieceA != pieceB) {
                changed[size_t(p.a)] = 1;
                break;
            }
        }
    }
    return nullptr;
}

// A SHA-256 of each pair's sectors on one side (`ofA`), read in that archive's own
// data order; `step`, when given, is called before each.
bool DigestsOf(ArchiveReader &reader, const Directory &entries, const std::vector<Pair> &toRead, bool ofA,
               const std::function<void()> &step, std::vector<QByteArray> &digests)
{
    const auto entryOf = [&](size_t k) { return size_t(ofA ? toRead[k].a : toRead[k].b); };
    std::vector<size_t> order(toRead.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        return entries[entryOf(x)].entry.offset < entries[entryOf(y)].entry.offset;
    });
    digests.assign(toRead.size(), QByteArray());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray piece;
    for (const size_t k : order) {
        if (step)
            step();
        const IMGDirectoryEntry &e = entries[entryOf(k)].entry;
        const qint64 bytes = qint64(e.size) * SECTOR_SIZE;
        hash.reset();
        for (qint64 at = 0; at < bytes; at += kComparePiece) {
            if (!reader.ReadSectors(e, at, kComparePiece, piece))
                return false;
            hash.addData(piece);
        }
        digests[k] = hash.result();
    }
    return true;
}

// Each archive read once in its own order, the pairs compared by their digests;
// a pair's step comes as the second archive's side is read. The reader that failed, or null.
ArchiveReader *CompareByDigests(ArchiveReader &readerA, ArchiveReader &readerB, const Directory &a,
                                const Directory &b, const std::vector<Pair> &toRead, std::vector<char> &changed,
                                const std::function<void()> &step)
{
    std::vector<QByteArray> digestsA;
    std::vector<QByteArray> digestsB;
    if (!DigestsOf(readerA, a, toRead, true, nullptr, digestsA))
        return &readerA;
    if (!DigestsOf(readerB, b, toRead, false, step, digestsB))
        return &readerB;
    for (size_t k = 0; k < toRead.size(); ++k)
        if (digestsA[k] != digestsB[k])
            changed[size_t(toRead[k].a)] = 1;
    return nullptr;
}

} // namespace

bool IMGClass::CompareWith(const IMGClass &other, ArchiveDifference &difference)
{
    BeginOperation();
    difference = ArchiveDifference();
    ArchiveReader readerA(*this);
    ArchiveReader readerB(other);
    for (ArchiveReader *reader : {&readerA, &readerB}) {
        if (!reader->IsOpen()) {
            emit ErrorOccoured({tr("打开 "), reader->Path(), tr(" 失败")});
            return false;
        }
    }
    const Directory &a = directory;
    const Directory &b = other.directory;
    std::vector<char> changed(a.size(), 0);
    std::vector<Pair> toRead = PairEntries(a, b, difference, changed);

    // In the order of A's data. When B's data of the pairs lies in the same order
    // (the usual case: one archive edited from the other), both are read side by
    // side; otherwise each is read once in its own order and compared by digests.
    std::stable_sort(toRead.begin(), toRead.end(), [&](const Pair &x, const Pair &y) {
        return a[size_t(x.a)].entry.offset < a[size_t(y.a)].entry.offset;
    });
    const bool sameOrder = std::is_sorted(toRead.begin(), toRead.end(), [&](const Pair &x, const Pair &y) {
        return b[size_t(x.b)].entry.offset < b[size_t(y.b)].entry.offset;
    });

    // One step for every entry of this archive: those that need no reading now,
    // the others as their comparison ends.
    const std::function<void()> step = [this] { Step(nullptr, QString()); };
    for (size_t i = toRead.size(); i < a.size(); ++i)
        step();
    ArchiveReader *failed = sameOrder ? CompareSideBySide(readerA, readerB, a, b, toRead, changed, step)
                                      : CompareByDigests(readerA, readerB, a, b, toRead, changed, step);
    if (failed) {
        emit ErrorOccoured({tr("读取 "), failed->Path(), tr(" 失败")});
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
        if (changed[i])
            difference.changed.push_back(int(i));
    return true;
}
