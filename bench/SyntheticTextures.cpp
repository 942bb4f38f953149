/*
 * Builds a version 2 IMG archive of texture dictionaries and noise entries for benchmarks. Entries
 * where i % 3 == 1 are dictionaries of one to four DXT1 or DXT5 native textures, each with its
 * full mip chain; every other entry is random bytes. Chunk puts a 12-byte header (type, body size,
 * library word) in front of each body. Native builds a texture's struct from Blocks, whose output
 * is a smooth gradient rather than noise. Write builds every entry in memory, lays them out in
 * whole sectors after a padded directory, and writes the directory and then the data, counting
 * dictionaries, textures and top-level pixels into a Summary.
 */
#include "bench/SyntheticTextures.h"

#include "archive/format/IMGFormat.h"
#include "archive/format/RwChunkTypes.h"
#include "bench/SyntheticArchive.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <vector>

namespace SyntheticTextures {

namespace {

constexpr quint32 kLibrarySA = 0x1803FFFF; // 3.6.0.3

void Put32(QByteArray &out, quint32 v)
{
    // Little-endian: low byte first.
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(bytes, 4);
}

// The size field counts only the body, not the 12-byte header.
QByteArray Chunk(quint32 type, const QByteArray &body)
{
    QByteArray out;
    Put32(out, type);
    Put32(out, quint32(body.size()));
    Put32(out, kLibrarySA);
    return out + body;
}

quint16 Rgb565(int r, int g, int b)
{
    // Keeps the top 5, 6 and 5 bits of red, green and blue. For example, (255, 255, 255) gives
    // 0xFFFF.
    return quint16((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// DXT blocks of a smooth picture: endpoints from a gradient, indices in a fixed
// pattern, so the PNG writer sees an image, not noise.
QByteArray Blocks(int width, int height, bool dxt5, int tint)
{
    // Rounds up to whole 4×4 blocks, so levels of 2 and 1 texels still get one block each.
    const int bw = std::max(1, (width + 3) / 4);
    const int bh = std::max(1, (height + 3) / 4);
    QByteArray out;
    out.reserve(bw * bh * (dxt5 ? 16 : 8));
    for (int by = 0; by < bh; ++by) {
        for (int bx = 0; bx < bw; ++bx) {
            // A DXT5 block puts 8 alpha bytes before the 8 colour bytes: the first alpha endpoint
            // is fixed and the second ramps with the column.
            if (dxt5) {
                out.append(char(0xFF));
                out.append(char(bx * 255 / bw));
                const char indices[6] = {0x24, 0x49, char(0x92), 0x24, 0x49, char(0x92)};
                out.append(indices, 6);
            }
            // c0 ramps red across and green down, and c1 ramps green and blue. For example, with
            // bw = 16 and bx = 8, c0's red is 8 × 255 / 16 = 127.
            const quint16 c0 = Rgb565(bx * 255 / bw, by * 255 / bh, tint);
            const quint16 c1 = Rgb565(tint, bx * 127 / bw, by * 255 / bh);
            const char colours[4] = {char(c0), char(c0 >> 8), char(c1), char(c1 >> 8)};
            out.append(colours, 4);
            Put32(out, 0x1B1BE4E4u);
        }
    }
    return out;
}

QByteArray Native(const QByteArray &name, int size, bool dxt5, int tint)
{
    QByteArray header;
    Put32(header, 9);
    Put32(header, 0x1106);
    // At most 31 characters are kept, so the 32-byte name field always ends in a NUL.
    QByteArray field = name.left(31);
    field.append(QByteArray(32 - field.size(), '\0'));
    header += field + QByteArray(32, '\0');
    Put32(header, dxt5 ? 0x0300 : 0x0200);
    Put32(header, dxt5 ? 0x35545844 : 0x31545844); // "DXT5", "DXT1"
    // Counts the levels by halving down to 1: a size of 64 gives 7 levels.
    int levels = 0;
    for (int s = size; s >= 1; s /= 2)
        ++levels;
    // Width and height are both the size, each written as 16 bits, low byte first.
    header.append(char(size & 0xFF)).append(char(size >> 8)).append(char(size & 0xFF)).append(char(size >> 8));
    header.append(char(16)).append(char(levels)).append(char(4)).append(char(dxt5 ? 0x09 : 0x08));
    // Each level's block data comes after its byte length.
    for (int s = size; s >= 1; s /= 2) {
        const QByteArray blocks = Blocks(s, s, dxt5, tint);
        Put32(header, quint32(blocks.size()));
        header += blocks;
    }
    // The texture chunk holds its struct and then an empty extension.
    return Chunk(RwChunkTypes::kTextureNative,
                 Chunk(RwChunkTypes::kStruct, header) + Chunk(RwChunkTypes::kExtension, QByteArray()));
}

} // namespace

bool Write(const QString &imgPath, int entries, quint64 seed, Summary *summary)
{
    SyntheticArchive::Random random(seed);
    Summary s;
    std::vector<QByteArray> names;
    std::vector<QByteArray> contents;
    for (int i = 0; i < entries; ++i) {
        if (i % 3 == 1) {
            const int count = 1 + int(random.Next() % 4);
            QByteArray body;
            QByteArray info;
            // The texture count goes in the low 16 bits of the dictionary's struct.
            Put32(info, quint32(count) | 2u << 16);
            body += Chunk(RwChunkTypes::kStruct, info);
            for (int t = 0; t < count; ++t) {
                // A shift of 0 to 3 gives a side of 64, 128, 256 or 512.
                const int size = 64 << (random.Next() % 4); // 64–512
                const bool dxt5 = random.Next() % 4 == 0;
                // The tint comes from the entry index, so all textures of one dictionary share it.
                body += Native("tex" + QByteArray::number(i) + "_" + QByteArray::number(t), size, dxt5, int(i % 256));
                // Only the top level is counted: a 512 texture adds 262,144, whatever the size of
                // its mip chain.
                s.firstLevelPixels += qint64(size) * size;
                ++s.textures;
            }
            body += Chunk(RwChunkTypes::kExtension, QByteArray());
            names.push_back("dict" + QByteArray::number(i) + ".txd");
            contents.push_back(Chunk(RwChunkTypes::kTextureDictionary, body));
            ++s.dictionaries;
        } else {
            names.push_back("item" + QByteArray::number(i) + ".dat");
            // Between 2048 and 22,047 bytes of random data.
            QByteArray noise(int(2048 + random.Next() % 20000), '\0');
            for (char &c : noise)
                c = char(random.Next());
            contents.push_back(noise);
        }
    }
    // Version 2: header, directory, then the entries' sectors, no gaps.
    const qint64 directoryBytes = 8 + 32 * qint64(entries);
    // The first entry's sector is the first one after the header and directory.
    quint32 sector = BytesToSectors(directoryBytes);
    QByteArray directory("VER2");
    Put32(directory, quint32(entries));
    QByteArray data;
    for (size_t i = 0; i < contents.size(); ++i) {
        const quint32 sectors = BytesToSectors(contents[i].size());
        Put32(directory, sector);
        // Each record is a 4-byte sector offset, a 16-bit sector count, two zero bytes and a
        // 24-byte name, which matches the 32 bytes per entry counted in directoryBytes.
        directory.append(char(sectors & 0xFF)).append(char(sectors >> 8)).append(2, '\0');
        // Keeping 23 characters leaves at least one NUL in the 24-byte name field.
        QByteArray name = names[i].left(23);
        directory += name + QByteArray(24 - name.size(), '\0');
        // Each entry is padded to whole sectors, so the next one starts exactly at the sector
        // recorded for it.
        data += contents[i] + QByteArray(int(sectors) * SECTOR_SIZE - contents[i].size(), '\0');
        sector += sectors;
    }
    // The directory is padded to the sector where the first entry was placed, so the offsets in
    // the records match the file.
    directory.append(QByteArray(int(BytesToSectors(directoryBytes)) * SECTOR_SIZE - directory.size(), '\0'));
    QFile file(imgPath);
    // A failed open or a short write returns false, and the summary is left untouched.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(directory) != directory.size() ||
        file.write(data) != data.size())
        return false;
    s.entries = entries;
    // dataBytes is the size of the whole file, directory included.
    s.dataBytes = file.size();
    if (summary)
        *summary = s;
    return true;
}

} // namespace SyntheticTextures
