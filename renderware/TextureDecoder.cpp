#include "renderware/TextureDecoder.h"

#include "renderware/RwText.h"

#include <squish.h>

namespace {

quint16 Word(const quint8 *p)
{
    return quint16(p[0] | p[1] << 8);
}

// An n-bit channel widened to 8 bits, its top bits repeated below: 5 bits abcde
// become abcdeabc, 6 bits abcdefab, 4 bits abcdabcd.
quint8 Expand(unsigned value, int bits)
{
    value &= (1u << bits) - 1;
    switch (bits) {
    case 1:
        return value ? 0xFF : 0x00;
    case 4:
        return quint8(value << 4 | value);
    case 5:
        return quint8(value << 3 | value >> 2);
    case 6:
        return quint8(value << 2 | value >> 4);
    default:
        return quint8(value);
    }
}

// Why level `level` of `texture` cannot be decoded; empty when it can.
QString Undecodable(const TextureNative &texture, int level)
{
    if (!texture.IsPc())
        return RwText::tr("%1 是 %2 平台的, 无法解码")
            .arg(texture.Label(), texture.PlatformName());
    if (texture.Format() == TextureFormat::Unknown)
        return RwText::tr("%1 的格式是 %2, 无法解码")
            .arg(texture.Label(), texture.FormatName());
    if (texture.levels.empty())
        return RwText::tr("%1 没有任何级别").arg(texture.Label());
    if (level < 0 || level >= int(texture.levels.size()))
        return RwText::tr("%1 没有第 %2 级").arg(texture.Label()).arg(level);
    return texture.LevelShortfall(level);
}

// Calls `convert(in, out)` for each pixel, `in` stepping by `inBytes`, `out` by four.
template <typename Convert>
void EachPixel(const quint8 *in, size_t inBytes, quint8 *out, size_t pixels, Convert convert)
{
    for (size_t i = 0; i < pixels; ++i, in += inBytes, out += 4)
        convert(in, out);
}

// Calls `convert(word, out)` for each 16-bit little-endian pixel.
template <typename Convert> void EachWord(const quint8 *in, quint8 *out, size_t pixels, Convert convert)
{
    EachPixel(in, 2, out, pixels, [&](const quint8 *p, quint8 *o) { convert(unsigned(Word(p)), o); });
}

// The formats whose pixels stand each in its own bytes, with no palette.
void DecodeDirect(const TextureNative &texture, const quint8 *in, quint8 *out, size_t pixels)
{
    switch (texture.Format()) {
    case TextureFormat::Bgra8888:
        EachPixel(in, 4, out, pixels, [](const quint8 *p, quint8 *o) {
            o[0] = p[2];
            o[1] = p[1];
            o[2] = p[0];
            o[3] = p[3];
        });
        break;
    case TextureFormat::Bgr888:
        EachPixel(in, texture.depth == 24 ? 3 : 4, out, pixels, [](const quint8 *p, quint8 *o) {
            o[0] = p[2];
            o[1] = p[1];
            o[2] = p[0];
            o[3] = 0xFF;
        });
        break;
    case TextureFormat::Argb1555:
    case TextureFormat::Rgb555: {
        const bool alpha = texture.Format() == TextureFormat::Argb1555;
        EachWord(in, out, pixels, [alpha](unsigned w, quint8 *o) {
            o[0] = Expand(w >> 10, 5);
            o[1] = Expand(w >> 5, 5);
            o[2] = Expand(w, 5);
            o[3] = alpha ? Expand(w >> 15, 1) : 0xFF;
        });
        break;
    }
    case TextureFormat::Rgb565:
        EachWord(in, out, pixels, [](unsigned w, quint8 *o) {
            o[0] = Expand(w >> 11, 5);
            o[1] = Expand(w >> 5, 6);
            o[2] = Expand(w, 5);
            o[3] = 0xFF;
        });
        break;
    case TextureFormat::Argb4444:
        EachWord(in, out, pixels, [](unsigned w, quint8 *o) {
            o[0] = Expand(w >> 8, 4);
            o[1] = Expand(w >> 4, 4);
            o[2] = Expand(w, 4);
            o[3] = Expand(w >> 12, 4);
        });
        break;
    case TextureFormat::Lum8:
        EachPixel(in, 1, out, pixels, [](const quint8 *p, quint8 *o) {
            o[0] = o[1] = o[2] = *p;
            o[3] = 0xFF;
        });
        break;
    default:
        break;
    }
}

// PAL8 and PAL4: each index of level `level` looked up in the palette; false, with `error`, at an index past it.
bool DecodePalette(const char *data, const TextureNative &texture, int level, const quint8 *in, quint8 *out,
                   QString &error)
{
    const int width = texture.LevelWidth(level);
    const int height = texture.LevelHeight(level);
    const quint8 *palette = reinterpret_cast<const quint8 *>(data + texture.paletteOffset);
    const unsigned colours = unsigned(texture.paletteColours);
    // A 4-bit level that holds a byte per pixel stores one index per byte;
    // otherwise two per byte, the first pixel in the low four bits.
    const qint64 pixels = qint64(width) * height;
    const bool packed = texture.Format() == TextureFormat::Pal4 && texture.levels[size_t(level)].size < pixels;
    const size_t rowBytes = packed ? size_t(width + 1) / 2 : size_t(width);
    for (int y = 0; y < height; ++y) {
        const quint8 *row = in + size_t(y) * rowBytes;
        for (int x = 0; x < width; ++x, out += 4) {
            const unsigned index = packed ? (row[x / 2] >> ((x & 1) * 4)) & 0x0F : row[x];
            if (index >= colours) {
                error = RwText::tr("%1: 像素 %2,%3 使用调色板索引 %4, 而调色板只有 %5 种颜色")
                            .arg(texture.Label())
                            .arg(x)
                            .arg(y)
                            .arg(index)
                            .arg(colours);
                return false;
            }
            const quint8 *colour = palette + 4 * index;
            out[0] = colour[0];
            out[1] = colour[1];
            out[2] = colour[2];
            out[3] = colour[3];
        }
    }
    return true;
}

} // namespace

bool TextureDecoder::DecodeFirstLevel(const char *data, const TextureNative &texture,
                                      std::vector<quint8> &rgba, QString &error)
{
    return DecodeLevel(data, texture, 0, rgba, error);
}

int TextureDecoder::SmallestLevelAtLeast(const TextureNative &texture, int side)
{
    int chosen = 0;
    for (int level = 1; level < int(texture.levels.size()); ++level) {
        if (texture.LevelWidth(level) < side || texture.LevelHeight(level) < side)
            break;
        if (texture.LevelShortfall(level).isEmpty())
            chosen = level;
    }
    return chosen;
}

bool TextureDecoder::DecodeLevel(const char *data, const TextureNative &texture, int level,
                                 std::vector<quint8> &rgba, QString &error)
{
    const QString reason = Undecodable(texture, level);
    if (!reason.isEmpty()) {
        error = reason;
        return false;
    }
    // The level's bytes are present and hold at least one byte per two pixels,
    // so the pixels take at most eight times the bytes the entry has.
    const int width = texture.LevelWidth(level);
    const int height = texture.LevelHeight(level);
    const size_t pixels = size_t(width) * size_t(height);
    // Every pixel is written below; a buffer reused for a texture of the same size is not cleared first.
    rgba.resize(pixels * 4);
    const quint8 *in = reinterpret_cast<const quint8 *>(data + texture.levels[size_t(level)].offset);
    const TextureFormat format = texture.Format();
    switch (format) {
    case TextureFormat::Dxt1:
    case TextureFormat::Dxt3:
    case TextureFormat::Dxt5: {
        const int flags = format == TextureFormat::Dxt1   ? squish::kDxt1
                          : format == TextureFormat::Dxt3 ? squish::kDxt3
                                                          : squish::kDxt5;
        squish::DecompressImage(rgba.data(), width, height, in, flags);
        return true;
    }
    case TextureFormat::Pal8:
    case TextureFormat::Pal4:
        if (DecodePalette(data, texture, level, in, rgba.data(), error))
            return true;
        rgba.clear();
        return false;
    default:
        DecodeDirect(texture, in, rgba.data(), pixels);
        return true;
    }
}
