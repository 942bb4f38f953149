/*
 * Implements the on-disk encoding of IMG archive directories: little-endian record decoding and
 * encoding, the case-folded CRC-32 name hash, sector arithmetic, and where a version 2 directory
 * ends and packed data begins. Vectors of IMGDirectoryEntryWrap become the exact bytes of a .dir
 * file, or a VER2 header plus records. LowestOffset feeds Ver2FreeDirectorySlots to count how many
 * records fit before the first data.
 */
#include "archive/format/IMGFormat.h"

#include "archive/format/EntryNameRules.h"
#include "archive/memory/LargePages.h"

#include <algorithm>

#include <array>
#include <climits>
#include <cstring>

namespace {

// Built at compile time: each entry is its index shifted through eight rounds of the reflected
// polynomial, giving the standard CRC-32 table.
constexpr std::array<quint32, 256> MakeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    return table;
}

constexpr std::array<quint32, 256> kCrcTable = MakeCrcTable();

inline quint32 ReadLE32(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

inline quint16 ReadLE16(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return quint16(u[0] | (u[1] << 8));
}

inline void WriteLE32(quint32 v, char *p)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

inline void WriteLE16(quint16 v, char *p)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}

} // namespace

quint32 NameHash(const char *name)
{
    // Starts from all ones. Folding each byte first makes "a.dff" and "A.DFF" hash alike, and the
    // 24-byte cap keeps an unterminated field in bounds.
    quint32 value = 0xFFFFFFFFu;
    for (int i = 0; i < kEntryNameFieldSize && name[i] != 0; ++i) {
        const uchar byte = FoldAsciiCase(uchar(name[i]));
        value = (value >> 8) ^ kCrcTable[(value ^ byte) & 0xFF];
    }
    return value;
}

quint32 BytesToSectors(qint64 bytes)
{
    // A byte count that would need 0xFFFFFFFF sectors or more saturates instead of wrapping the
    // 32-bit result.
    if (bytes >= qint64(0xFFFFFFFFu) * SECTOR_SIZE)
        return 0xFFFFFFFFu;
    if (bytes <= 0)
        return 0;
    // Rounds up: 1 byte and 2048 bytes give 1 sector, 2049 bytes give 2.
    return quint32((bytes + SECTOR_SIZE - 1) / SECTOR_SIZE);
}

QString DirPathFor(const QString &imgPath)
{
    if (imgPath.size() < 3)
        return imgPath;
    // "gta3.img" becomes "gta3.dir"; only the character count is used, whatever the extension is.
    return imgPath.left(imgPath.size() - 3) + QStringLiteral("dir");
}

quint32 ReadUInt32LE(const char *bytes)
{
    return ReadLE32(bytes);
}

void WriteUInt32LE(quint32 value, char *bytes)
{
    WriteLE32(value, bytes);
}

IMGDirectoryEntry DecodeEntry(const char *bytes)
{
    IMGDirectoryEntry e;
    e.offset = ReadLE32(bytes);
    e.size = ReadLE16(bytes + 4);
    e.reserved = ReadLE16(bytes + 6);
    std::memcpy(e.name, bytes + 8, kEntryNameFieldSize);
    return e;
}

void EncodeEntry(const IMGDirectoryEntry &entry, char *bytes)
{
    WriteLE32(entry.offset, bytes);
    WriteLE16(entry.size, bytes + 4);
    WriteLE16(entry.reserved, bytes + 6);
    std::memcpy(bytes + 8, entry.name, kEntryNameFieldSize);
}

int EntryNameLength(const IMGDirectoryEntry &entry)
{
    int n = 0;
    while (n < kEntryNameFieldSize && entry.name[n] != 0)
        ++n;
    return n;
}

QString EntryName(const IMGDirectoryEntry &entry)
{
    return QString::fromUtf8(entry.name, EntryNameLength(entry));
}

bool SameEntryName(const IMGDirectoryEntry &a, const IMGDirectoryEntry &b)
{
    const int n = EntryNameLength(a);
    if (n != EntryNameLength(b))
        return false;
    for (int i = 0; i < n; ++i) {
        if (FoldAsciiCase(uchar(a.name[i])) != FoldAsciiCase(uchar(b.name[i])))
            return false;
    }
    return true;
}

void SetEntryName(IMGDirectoryEntry &entry, const QByteArray &utf8Name)
{
    // Clearing first leaves zeros after the name. Since at most 23 bytes are copied, byte 23
    // always stays zero, and longer input is cut.
    std::memset(entry.name, 0, kEntryNameFieldSize);
    const int n = qMin(utf8Name.size(), kMaxEntryNameBytes);
    std::memcpy(entry.name, utf8Name.constData(), size_t(n));
}

qint64 Ver2DirectoryRoom(quint32 lowestOffset, qint64 count)
{
    // Example: L = 2, N = 10 gives (4096 − 8 − 320) / 32 = 117. The result is negative when the
    // records already reach past the first data.
    return (qint64(lowestOffset) * SECTOR_SIZE - kVer2HeaderSize - kDirectoryRecordSize * count) /
           kDirectoryRecordSize;
}

int Ver2FreeDirectorySlots(quint32 lowestOffset, qint64 count)
{
    // With no entries there is no lowest offset to measure against, so a fixed 63 is returned.
    if (count == 0)
        return 63;
    return int(std::clamp<qint64>(Ver2DirectoryRoom(lowestOffset, count), INT_MIN, INT_MAX));
}

quint32 LowestOffset(const std::vector<IMGDirectoryEntryWrap> &directory)
{
    if (directory.empty())
        return 0;
    quint32 lowest = directory.front().entry.offset;
    for (const IMGDirectoryEntryWrap &wrap : directory)
        lowest = std::min(lowest, wrap.entry.offset);
    return lowest;
}

QByteArray EncodeVer1Directory(const std::vector<IMGDirectoryEntryWrap> &directory)
{
    QByteArray bytes(int(directory.size() * kDirectoryRecordSize), Qt::Uninitialized);
    AdviseLargePages(bytes.data(), size_t(bytes.size()));
    for (size_t i = 0; i < directory.size(); ++i)
        EncodeEntry(directory[i].entry, bytes.data() + i * kDirectoryRecordSize);
    return bytes;
}

QByteArray EncodeVer2Directory(const std::vector<IMGDirectoryEntryWrap> &directory)
{
    // Header and records go out in one write, so the file never holds a count
    // that disagrees with the records behind it.
    QByteArray bytes(int(kVer2HeaderSize + directory.size() * kDirectoryRecordSize), Qt::Uninitialized);
    AdviseLargePages(bytes.data(), size_t(bytes.size()));
    // Bytes 0 to 3 take the magic and bytes 4 to 7 the count; records follow from byte 8.
    std::copy(kVer2Magic, kVer2Magic + kVer2MagicSize, bytes.data());
    WriteUInt32LE(quint32(directory.size()), bytes.data() + 4);
    for (size_t i = 0; i < directory.size(); ++i)
        EncodeEntry(directory[i].entry, bytes.data() + kVer2HeaderSize + i * kDirectoryRecordSize);
    return bytes;
}

quint32 FirstPackedSector(int version, qint64 entryCount, PackedStart start, bool firstDataBeginsVer2)
{
    if (version == 2)
        return BytesToSectors(kVer2HeaderSize + kDirectoryRecordSize * entryCount) + 2;
    return start == PackedStart::KeepFirstSector || firstDataBeginsVer2 ? 1u : 0u;
}
