/*
 * Writes synthetic IMG archives and loose import files for benchmarks, the same bytes for the same
 * seed, since every name, size and choice comes from one Random drawn in a fixed order. Write
 * draws each entry's size with EntryBytes and its name with EntryName, then lays the entries out
 * back to back in whole sectors. It encodes the directory and writes it either at the head of the
 * archive (version 2) or into a separate directory file beside it (version 1). Entry data is
 * copied from a shared 8 MiB noise buffer, or, for a sparse shape, left as a hole made by
 * ftruncate. WriteImportFiles uses the same size spread and the same buffer for loose files.
 */
#include "bench/SyntheticArchive.h"

#include "archive/format/IMGFormat.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace SyntheticArchive {

namespace {

const char *const kStems[] = {"gang", "veh",  "lod",   "tree",  "build",  "ped",   "wheel",
                              "road", "shop", "hud",   "ammu",  "bar",    "beach", "vgs",
                              "sfn",  "lae",  "cunte", "rock",  "bridge", "fence", "cars",
                              "bike", "boat", "plane", "train", "water",  "light", "sign"};
const char *const kExtensions[] = {".dff", ".txd", ".col", ".ifp", ".ipl", ".dat"};

// 8 MiB of seeded noise: entry data is a slice of it, so writing is a copy, not arithmetic.
const QByteArray &Pattern()
{
    // Built once, on the first call, by a function-local static initializer; each later call
    // returns the same buffer.
    static const QByteArray pattern = [] {
        QByteArray bytes(8 << 20, Qt::Uninitialized);
        Random random(0x5EED);
        // 8 MiB is a multiple of 8, so the loop fills every byte with the 64-bit values.
        for (int i = 0; i + 8 <= bytes.size(); i += 8) {
            const quint64 v = random.Next();
            std::memcpy(bytes.data() + i, &v, 8);
        }
        return bytes;
    }();
    return pattern;
}

bool WriteAll(int fd, const char *data, qint64 size, qint64 position)
{
    while (size > 0) {
        // pwrite can write fewer bytes than asked, so the loop moves the pointer and offset on by
        // what was written. A result of 0 or -1 ends it with false. Explicit offsets leave the
        // file position unused.
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(position));
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        position += n;
    }
    return true;
}

// Writes `size` bytes of pattern for entry `index` at `position`.
bool WriteEntryData(int fd, qint64 position, qint64 size, quint64 index)
{
    const QByteArray &pattern = Pattern();
    // When the entry is smaller than the buffer, the start varies with the index and stays below
    // span, so the slice ends inside the buffer and different entries get different bytes.
    const qint64 span = pattern.size() - size;
    const qint64 start = span > 0 ? qint64((index * 7919u * 2048u) % quint64(span)) : 0;
    return WriteAll(fd, pattern.constData() + start, size, position);
}

std::string EntryName(int version, int index, Random &random)
{
    // Stem, index, then extension, as in "veh12.dff". The index alone makes every name distinct
    // before Write copies some names on purpose.
    std::string name = kStems[random.Next() % (sizeof kStems / sizeof *kStems)];
    name += std::to_string(index);
    name += kExtensions[random.Next() % (sizeof kExtensions / sizeof *kExtensions)];
    // Version 1 archives mix cases ("gang01.DFF", "Generic.txd"); version 2 ones are lower case.
    if (version == 1 && random.Next() % 8 == 0) {
        for (char &c : name)
            c = char(std::toupper(static_cast<unsigned char>(c)));
    } else if (version == 1 && random.Next() % 8 == 0) {
        name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    }
    return name;
}

} // namespace

quint64 Random::Next()
{
    quint64 z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Random::Unit()
{
    // Shifting right by 11 keeps 53 bits, and dividing by 2^53 gives a value in [0, 1).
    return double(Next() >> 11) * (1.0 / 9007199254740992.0);
}

qint64 EntryBytes(Random &random)
{
    // Log-uniform within each band: many small entries, few large ones.
    const bool large = random.Unit() < 0.015;
    const double low = large ? 200e3 : 2e3;
    const double high = large ? double(kLargestEntryBytes) : 200e3;
    return qint64(std::exp(std::log(low) + random.Unit() * (std::log(high) - std::log(low))));
}

bool Write(const QString &imgPath, const Shape &shape, Summary *summary)
{
    Random random(shape.seed);
    const int n = shape.entries;
    std::vector<IMGDirectoryEntry> records(static_cast<size_t>(n));
    std::vector<qint64> bytes(static_cast<size_t>(n));
    // The entry at n / 3 always gets kLargestEntryBytes, so every archive holds one entry of the
    // largest size, whatever the draws.
    const int largestAt = n / 3;
    for (int i = 0; i < n; ++i) {
        bytes[size_t(i)] = i == largestAt ? kLargestEntryBytes : EntryBytes(random);
        SetEntryName(records[size_t(i)], QByteArray::fromStdString(EntryName(shape.version, i, random)));
    }
    if (shape.version == 1) {
        // Stock oddities: 4 empty entries, 11 names that occur twice.
        for (int k = 0; k < 4 && k * 1000 + 17 < n; ++k)
            bytes[size_t(k * 1000 + 17)] = 0;
        for (int k = 0; k < 11 && k * 500 + 300 < n; ++k)
            records[size_t(k * 500 + 300)] = records[size_t(k * 500 + 41)];
    }

    const qint64 directoryBytes = (shape.version == 2 ? kVer2HeaderSize : 0) + kDirectoryRecordSize * n;
    // In version 2, data starts after the header and directory, rounded up to whole sectors. In
    // version 1 it starts at sector 0, because the directory lives in a separate file.
    quint32 sector = shape.version == 2 ? BytesToSectors(directoryBytes) : 0;
    qint64 largest = 0;
    for (int i = 0; i < n; ++i) {
        records[size_t(i)].offset = sector;
        // The record holds the size in sectors as a 16-bit value. Each entry's offset is the
        // running total of the sizes before it, which leaves no gaps.
        records[size_t(i)].size = quint16(BytesToSectors(bytes[size_t(i)]));
        sector += records[size_t(i)].size;
        largest = std::max(largest, bytes[size_t(i)]);
    }
    // The archive ends at the last entry's final sector; this is also the length the file is
    // truncated to.
    const qint64 end = SectorToBytes(sector);

    QByteArray directory(int(directoryBytes), '\0');
    char *out = directory.data();
    if (shape.version == 2) {
        std::memcpy(out, "VER2", 4);
        WriteUInt32LE(quint32(n), out + 4);
        out += kVer2HeaderSize;
    }
    for (int i = 0; i < n; ++i)
        EncodeEntry(records[size_t(i)], out + qint64(i) * kDirectoryRecordSize);

    const QByteArray imgName = QFile::encodeName(imgPath);
    const int img = ::open(imgName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (img < 0)
        return false;
    bool ok = true;
    // A version 1 archive holds only entry data; its directory goes to the separate file further
    // down.
    if (shape.version == 2)
        ok = WriteAll(img, directory.constData(), directory.size(), 0);
    // ftruncate lengthens the file to its full size without writing the entry bytes, which then
    // read back as zeros.
    if (shape.sparse) {
        ok = ok && ::ftruncate(img, off_t(end)) == 0;
    } else {
        // The ok test stops the loop at the first failed write.
        for (int i = 0; ok && i < n; ++i) {
            // Whole sectors: the bytes behind an entry's end up to its last sector are noise too.
            ok = WriteEntryData(img, SectorToBytes(records[size_t(i)].offset),
                                qint64(records[size_t(i)].size) * SECTOR_SIZE, quint64(i));
        }
        ok = ok && ::ftruncate(img, off_t(end)) == 0;
    }
    // close is attempted even after a failure, and its result is combined with ok so that neither
    // is lost.
    ok = ::close(img) == 0 && ok;
    if (ok && shape.version == 1) {
        const QByteArray dirName = QFile::encodeName(DirPathFor(imgPath));
        const int dir = ::open(dirName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ok = dir >= 0 && WriteAll(dir, directory.constData(), directory.size(), 0);
        ok = dir >= 0 && ::close(dir) == 0 && ok;
    }
    // The summary is filled in even when a write failed.
    if (summary) {
        summary->entries = n;
        summary->dataBytes = end;
        summary->directoryBytes = directoryBytes;
        summary->largestEntry = largest;
    }
    return ok;
}

std::vector<std::string> WriteImportFiles(const QString &folder, int count, quint64 seed, qint64 *totalBytes)
{
    Random random(seed);
    std::vector<std::string> paths;
    qint64 total = 0;
    // Files are named "new00000.dff" and onward in the folder. The list is sorted before it is
    // returned.
    const std::string base = QFile::encodeName(folder).toStdString() + "/";
    for (int i = 0; i < count; ++i) {
        const qint64 size = EntryBytes(random);
        char name[32];
        std::snprintf(name, sizeof name, "new%05d%s", i,
                      kExtensions[random.Next() % (sizeof kExtensions / sizeof *kExtensions)]);
        const std::string path = base + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Any failure returns an empty list; files already written stay on disk.
        if (fd < 0)
            return {};
        // Adding 1000003 to the index moves each import file's slice away from those of the
        // archive entries with the same low indices.
        const bool ok = WriteEntryData(fd, 0, size, quint64(i) + 1000003u);
        if (::close(fd) != 0 || !ok)
            return {};
        paths.push_back(path);
        total += size;
    }
    std::sort(paths.begin(), paths.end());
    if (totalBytes)
        *totalBytes = total;
    return paths;
}

} // namespace SyntheticArchive
