/*
 * Reads a texture native chunk into a TextureNative and derives from its header the pixel format,
 * each level's sides and the bytes each level needs. Read finds the struct child and takes the
 * platform from its first four bytes. For the PS2 it then takes the names from the String chunks
 * that follow. For other platforms it runs NativeStruct's stages in turn: shared header, PC
 * header, palette and levels, each reading on from the offset the one before left in `at`. The
 * palette and levels are kept as offsets into the caller's data, so decoding later needs that same
 * data. Format, LevelBytesNeeded and LevelShortfall judge the levels against width, height and
 * format.
 */
#include "renderware/TextureNative.h"

#include "archive/format/IMGFormat.h"
#include "archive/format/RwChunkTypes.h"
#include "renderware/AsciiName.h"
#include "renderware/RwReadError.h"
#include "renderware/RwText.h"

#include <algorithm>

namespace {

// Platform ids as the struct's first four bytes hold them. PlatformOf maps these; any other id
// becomes Other.
constexpr quint32 kPlatformXbox = 5;
constexpr quint32 kPlatformD3D8 = 8;
constexpr quint32 kPlatformD3D9 = 9;
constexpr quint32 kPlatformPS2 = 0x00325350; // "PS2\0"
// The bytes all platforms but the PS2 share: platform, filter and addressing, name, mask.
constexpr qint64 kSharedHeaderBytes = 72;

// Packs four characters with the first in the low byte, so FourCc("DXT1") equals the word
// ReadUInt32LE reads from those four bytes. Being constexpr, it can serve as a case label.
constexpr quint32 FourCc(const char (&code)[5])
{
    return quint32(quint8(code[0])) | quint32(quint8(code[1])) << 8 | quint32(quint8(code[2])) << 16 |
           quint32(quint8(code[3])) << 24;
}

quint16 ReadUInt16LE(const char *bytes)
{
    // Each byte is widened as unsigned, so a byte of 0x80 or above does not sign-extend into the
    // result.
    return quint16(quint8(bytes[0]) | quint8(bytes[1]) << 8);
}

TextureNative::Platform PlatformOf(quint32 platformId)
{
    switch (platformId) {
    case kPlatformD3D8:
        return TextureNative::Platform::D3D8;
    case kPlatformD3D9:
        return TextureNative::Platform::D3D9;
    case kPlatformPS2:
        return TextureNative::Platform::PS2;
    case kPlatformXbox:
        return TextureNative::Platform::Xbox;
    default:
        return TextureNative::Platform::Other;
    }
}

// The first child of the texture native `chunk`, which must be a struct of at least 4 bytes.
bool FindStruct(const char *data, const RwChunk &chunk, ChunkWalker &children, RwChunk &body, QString &error)
{
    // With no child, End means the native is empty. Any other status means a header or size
    // overran the native's chunk.
    if (!children.Next()) {
        error = children.status() == ChunkWalker::Status::End
                    ? RwText::tr("字节 %1 处的贴图中没有结构数据块").arg(chunk.at)
                    : RwReadError::OfWalker(children, data, chunk.End());
        return false;
    }
    body = children.Current();
    if (body.header.type != RwChunkTypes::kStruct) {
        error = RwText::tr("字节 %1 处的贴图以数据块 0x%2 开头, 而不是结构数据块")
                    .arg(chunk.at)
                    .arg(body.header.type, 0, 16);
        return false;
    }
    // The four bytes are the platform id, which Read takes before anything else.
    if (body.header.size < 4) {
        error = RwText::tr("字节 %1 处的贴图超出了它的数据块: 它的结构只有 %2 字节")
                    .arg(chunk.at)
                    .arg(body.header.size);
        return false;
    }
    return true;
}

// The PS2's names are String chunks after its short struct; taken when they are there.
void ReadPs2Names(const char *data, ChunkWalker &children, TextureNative &native)
{
    // Each name is taken only when the next child is a String chunk. If the first child is not
    // one, the name stays empty and the following child is tried for the mask.
    if (children.Next() && children.Current().header.type == RwChunkTypes::kString)
        ReadZeroEndedName(data + children.Current().body, children.Current().header.size, native.name);
    if (children.Next() && children.Current().header.type == RwChunkTypes::kString)
        ReadZeroEndedName(data + children.Current().body, children.Current().header.size, native.mask);
}

// The struct of a texture native of the other platforms, read stage by stage:
// each stage reads on from where the one before stopped, and says why it fails.
class NativeStruct
{
public:
    // `s` points at the struct's body and `bodyOffset` is that body's position in `data`. Together
    // they turn struct-relative positions into the absolute offsets stored in the native.
    NativeStruct(const char *data, const RwChunk &chunk, const RwChunk &body, TextureNative &native,
                 QString &error)
        : s(data + body.body)
        , bodyOffset(body.body)
        , size(body.header.size)
        , chunkAt(chunk.at)
        , native(native)
        , error(error)
    {
    }

    bool ReadShared()
    {
        // The 72 shared bytes are the platform at 0, filter and addressing at 4, the name's 32
        // bytes at 8 and the mask's 32 at 40.
        if (size < kSharedHeaderBytes) {
            error = RwText::tr("字节 %1 处的贴图超出了它的数据块: 它的头部需要 %2 字节, 它的结构只有 %3 字节")
                        .arg(chunkAt)
                        .arg(kRwPcNativeHeaderBytes)
                        .arg(size);
            return false;
        }
        native.filterAddressing = ReadUInt32LE(s + 4);
        // The name must end with a zero byte within its 32 bytes, or the native fails.
        if (!ReadZeroEndedName(s + 8, 32, native.name)) {
            error = RwText::tr("字节 %1 处的贴图: 它的名称没有结尾的零字节").arg(chunkAt);
            return false;
        }
        if (!ReadZeroEndedName(s + 40, 32, native.mask)) {
            // Once the name is read, errors use the texture's label rather than its chunk
            // position.
            error = RwText::tr("%1: 它的遮罩名称没有结尾的零字节").arg(native.Label());
            return false;
        }
        return true;
    }

    // The rest of the PC header: raster format, size, depth, levels, flags.
    bool ReadPcHeader()
    {
        // The PC fields follow the shared header at struct offsets 72 through 87.
        if (size < kRwPcNativeHeaderBytes)
            return RunsPast(RwText::tr("它的头部需要 %1 字节, 它的结构只有 %2 字节")
                                .arg(kRwPcNativeHeaderBytes)
                                .arg(size));
        native.rasterFormat = ReadUInt32LE(s + 72);
        native.d3dFormat = ReadUInt32LE(s + 76);
        native.width = ReadUInt16LE(s + 80);
        native.height = ReadUInt16LE(s + 82);
        native.depth = quint8(s[84]);
        native.levelCount = quint8(s[85]);
        native.rasterType = quint8(s[86]);
        native.compressionOrFlags = quint8(s[87]);
        // A zero side fails here, because LevelWidth would otherwise report such a texture as 1
        // pixel wide.
        if (native.width == 0 || native.height == 0) {
            error = RwText::tr("%1 声称大小为 %2x%3")
                        .arg(native.Label())
                        .arg(native.width)
                        .arg(native.height);
            return false;
        }
        // At least one level is required, since every decode and the thumbnail choice start from
        // level 0.
        if (native.levelCount == 0) {
            error = RwText::tr("%1 声称没有任何级别").arg(native.Label());
            return false;
        }
        // Whatever comes next, a palette or the first level's size, starts right after the PC
        // header.
        at = kRwPcNativeHeaderBytes;
        return true;
    }

    // The palette, when the raster format has a palette flag.
    bool ReadPalette()
    {
        const TextureFormat format = native.Format();
        if (format != TextureFormat::Pal8 && format != TextureFormat::Pal4)
            return true;
        // PAL8 takes 256 colours of 4 bytes, 1024 bytes in all; PAL4 takes 16, 64 bytes.
        native.paletteColours = format == TextureFormat::Pal8 ? 256 : 16;
        const qint64 paletteBytes = 4 * native.paletteColours;
        // Written as a subtraction from `size`, so the test cannot overflow while `at` stays
        // within the struct.
        if (size - at < paletteBytes)
            return RunsPast(RwText::tr("它在结构字节 %2 处的 %1 字节调色板, 而结构只有 %3 字节")
                                .arg(paletteBytes)
                                .arg(at)
                                .arg(size));
        // The palette offset is absolute in `data`, as DecodePalette reads it.
        native.paletteOffset = bodyOffset + at;
        at += paletteBytes;
        return true;
    }

    // Each level: its 4-byte size, then its bytes.
    bool ReadLevels()
    {
        native.levels.reserve(size_t(native.levelCount)); // at most 255
        for (int level = 0; level < native.levelCount; ++level) {
            // Example: in a 200-byte struct with `at` at 196, the size is read and `at` becomes
            // 200. Any nonzero level size then fails, because no bytes are left.
            if (size - at < 4)
                return RunsPast(RwText::tr("它在结构字节 %2 处的第 %1 级大小, 而结构只有 %3 字节")
                                    .arg(level)
                                    .arg(at)
                                    .arg(size));
            // The 32-bit unsigned size fits in qint64, so a size near 4 GiB is compared rather
            // than wrapped.
            const qint64 levelSize = ReadUInt32LE(s + at);
            at += 4;
            if (size - at < levelSize)
                return RunsPast(
                    RwText::tr("第 %1 级在结构字节 %3 处声称有 %2 字节, 而结构只有 %4 字节")
                        .arg(level)
                        .arg(levelSize)
                        .arg(at)
                        .arg(size));
            // Each level is stored as its absolute offset in `data` and its stated size; the bytes
            // are not copied.
            native.levels.push_back({bodyOffset + at, levelSize});
            at += levelSize;
        }
        return true;
    }

private:
    // Prefixes the texture's label to the overrun message and returns false, so each stage can
    // return it directly.
    bool RunsPast(const QString &what)
    {
        error = RwText::tr("%1 超出了它的数据块: %2").arg(native.Label(), what);
        return false;
    }

    const char *s;
    qint64 bodyOffset;
    qint64 size;
    qint64 chunkAt;
    TextureNative &native;
    QString &error;
    qint64 at = 0; // where the next stage reads, from the start of the struct
};

} // namespace

// D3D9 takes DXT from its d3dFormat FourCC, and D3D8 from compressionOrFlags, where 1, 3 and 5
// mean DXT and any other nonzero value is Unknown. When neither names a compression, the raster
// format decides. Every platform but D3D8 and D3D9 is Unknown.
TextureFormat TextureNative::Format() const
{
    if (platform == Platform::D3D9) {
        switch (d3dFormat) {
        case FourCc("DXT1"):
            return TextureFormat::Dxt1;
        case FourCc("DXT3"):
            return TextureFormat::Dxt3;
        case FourCc("DXT5"):
            return TextureFormat::Dxt5;
        default:
            break;
        }
    } else if (platform == Platform::D3D8) {
        switch (compressionOrFlags) {
        case 0:
            break;
        case 1:
            return TextureFormat::Dxt1;
        case 3:
            return TextureFormat::Dxt3;
        case 5:
            return TextureFormat::Dxt5;
        default:
            return TextureFormat::Unknown;
        }
    } else {
        return TextureFormat::Unknown;
    }
    // Pal8 is tested before Pal4, so a raster format carrying both flags counts as PAL8.
    if (rasterFormat & kRwRasterPal8)
        return TextureFormat::Pal8;
    if (rasterFormat & kRwRasterPal4)
        return TextureFormat::Pal4;
    // The masked pixel-format bits pick the layout, and values not listed are Unknown.
    switch (rasterFormat & kRwRasterPixelFormatMask) {
    case 0x0100:
        return TextureFormat::Argb1555;
    case 0x0200:
        return TextureFormat::Rgb565;
    case 0x0300:
        return TextureFormat::Argb4444;
    case 0x0400:
        return TextureFormat::Lum8;
    case 0x0500:
        return TextureFormat::Bgra8888;
    case 0x0600:
        return TextureFormat::Bgr888;
    case 0x0A00:
        return TextureFormat::Rgb555;
    default:
        return TextureFormat::Unknown;
    }
}

QString TextureNative::FormatName() const
{
    // Non-PC textures have no format name of their own, only "-".
    if (!IsPc())
        return QStringLiteral("-");
    switch (Format()) {
    case TextureFormat::Dxt1:
        return QStringLiteral("DXT1");
    case TextureFormat::Dxt3:
        return QStringLiteral("DXT3");
    case TextureFormat::Dxt5:
        return QStringLiteral("DXT5");
    case TextureFormat::Bgra8888:
        return QStringLiteral("8888");
    case TextureFormat::Bgr888:
        return QStringLiteral("888");
    case TextureFormat::Argb1555:
        return QStringLiteral("1555");
    case TextureFormat::Rgb565:
        return QStringLiteral("565");
    case TextureFormat::Argb4444:
        return QStringLiteral("4444");
    case TextureFormat::Rgb555:
        return QStringLiteral("555");
    case TextureFormat::Lum8:
        return QStringLiteral("LUM8");
    case TextureFormat::Pal8:
        return QStringLiteral("PAL8");
    case TextureFormat::Pal4:
        return QStringLiteral("PAL4");
    case TextureFormat::Unknown:
        break;
    }
    // An unknown PC format is named by what made it unknown: D3D8's compression number, otherwise
    // the raster format as at least four hex digits, so 0x700 shows as 0700.
    if (platform == Platform::D3D8 && compressionOrFlags != 0)
        return RwText::tr("压缩 %1").arg(compressionOrFlags);
    return RwText::tr("光栅格式 0x%1").arg(rasterFormat, 4, 16, QLatin1Char('0'));
}

QString TextureNative::PlatformName() const
{
    switch (platform) {
    case Platform::D3D8:
        return QStringLiteral("D3D8");
    case Platform::D3D9:
        return QStringLiteral("D3D9");
    case Platform::PS2:
        return QStringLiteral("PS2");
    case Platform::Xbox:
        return QStringLiteral("Xbox");
    case Platform::Other:
        break;
    }
    // An unrecognised platform is shown by its id in decimal.
    return RwText::tr("平台 %1").arg(platformId);
}

bool TextureNative::HasAlpha() const
{
    // Only D3D9 and D3D8 can report alpha, each from a different header field; every other
    // platform reports none.
    if (platform == Platform::D3D9)
        return (compressionOrFlags & 0x01) != 0;
    if (platform == Platform::D3D8)
        return d3dFormat != 0;
    return false;
}

int TextureNative::LevelWidth(int level) const
{
    // Each level halves the side, rounding down, and never goes below 1. The shift is capped at 30
    // so a large level number never shifts an int by 32 or more. Width 100 gives 100, 50, 25, 12,
    // 6, 3, 1, 1.
    return std::max(1, width >> std::min(level, 30));
}

int TextureNative::LevelHeight(int level) const
{
    return std::max(1, height >> std::min(level, 30));
}

qint64 TextureNative::LevelBytesNeeded(int level) const
{
    const qint64 w = LevelWidth(level);
    const qint64 h = LevelHeight(level);
    // DXT stores 4x4 blocks with partial blocks rounded up. A 10x6 level is 3x2 = 6 blocks: 48
    // bytes as DXT1, 96 as DXT3 or DXT5.
    const qint64 blocks = ((w + 3) / 4) * ((h + 3) / 4);
    switch (Format()) {
    case TextureFormat::Dxt1:
        return blocks * 8;
    case TextureFormat::Dxt3:
    case TextureFormat::Dxt5:
        return blocks * 16;
    case TextureFormat::Bgra8888:
        return w * h * 4;
    case TextureFormat::Bgr888:
        // A depth of 24 means 3 bytes a pixel and any other depth 4, as DecodeDirect steps through
        // them.
        return w * h * (depth == 24 ? 3 : 4);
    case TextureFormat::Argb1555:
    case TextureFormat::Rgb565:
    case TextureFormat::Argb4444:
    case TextureFormat::Rgb555:
        return w * h * 2;
    case TextureFormat::Lum8:
    case TextureFormat::Pal8:
        return w * h;
    case TextureFormat::Pal4:
        // A 5x3 PAL4 level needs 3 bytes a row, 9 in all.
        return ((w + 1) / 2) * h; // packed; one index per byte needs more, and is told by the size
    case TextureFormat::Unknown:
        break;
    }
    // A value of -1 marks an unknown format, for which LevelShortfall reports nothing.
    return -1;
}

QString TextureNative::Label() const
{
    return RwText::tr("贴图 '%1'").arg(QString::fromUtf8(name));
}

QString TextureNative::LevelShortfall(int level) const
{
    // `level` must index `levels`, which is read without a bounds check. For example, a 64x64 DXT1
    // level 0 needs 16x16 blocks of 8 bytes, 2048, so one holding 2000 bytes gets the message.
    const qint64 needed = LevelBytesNeeded(level);
    if (needed < 0 || levels[size_t(level)].size >= needed)
        return QString();
    return RwText::tr("%1: 第 %2 级只有 %3 字节, %4x%5 %6 需要 %7 字节")
        .arg(Label())
        .arg(level)
        .arg(levels[size_t(level)].size)
        .arg(LevelWidth(level))
        .arg(LevelHeight(level))
        .arg(FormatName())
        .arg(needed);
}

bool TextureNative::Read(const char *data, const RwChunk &chunk, TextureNative &native, QString &error)
{
    // Reset first, so a reused native keeps no levels, names or palette from an earlier read.
    native = TextureNative();
    ChunkWalker children(data, chunk);
    RwChunk body;
    if (!FindStruct(data, chunk, children, body, error))
        return false;
    // FindStruct has ensured the struct holds at least these four bytes.
    native.platformId = ReadUInt32LE(data + body.body);
    native.platform = PlatformOf(native.platformId);
    // A PS2 native succeeds with only its platform and names. With no levels and an Unknown
    // format, the decoder refuses it.
    if (native.platform == Platform::PS2) {
        ReadPs2Names(data, children, native);
        return true;
    }
    // A non-PC struct too short for the shared header is accepted with only its platform known. A
    // PC one goes on and fails in ReadShared.
    if (body.header.size < kSharedHeaderBytes && !native.IsPc())
        return true;
    NativeStruct fields(data, chunk, body, native, error);
    if (!fields.ReadShared())
        return false;
    if (!native.IsPc())
        return true;
    // The stages short-circuit in this order: each reads from the `at` the one before left, and
    // ReadPalette needs the raster format ReadPcHeader set.
    return fields.ReadPcHeader() && fields.ReadPalette() && fields.ReadLevels();
}
