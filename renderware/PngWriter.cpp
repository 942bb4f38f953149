/*
 * Encodes an RGBA buffer with 8 bits per channel as a PNG through libpng into a QIODevice. libpng
 * sends its output through WriteBytes and its fatal errors to OnError, which longjmps back to the
 * setjmp in Write. Sink records whether the device refused bytes, so the message can tell a write
 * failure from an encoder error.
 */
#include "renderware/PngWriter.h"

#include "renderware/RwText.h"

#include <QIODevice>

#include <png.h>

#include <csetjmp>

namespace {

struct Sink
{
    QIODevice *out;
    bool failed = false;
};

void WriteBytes(png_structp png, png_bytep bytes, png_size_t size)
{
    auto *sink = static_cast<Sink *>(png_get_io_ptr(png));
    if (sink->out->write(reinterpret_cast<const char *>(bytes), qint64(size)) != qint64(size)) {
        sink->failed = true;
        // png_error reaches OnError, which jumps back to Write's setjmp, so this call does not
        // return.
        png_error(png, "write failed");
    }
}

void Flush(png_structp)
{
}

void OnError(png_structp png, png_const_charp message)
{
    // The error pointer is the QString given to png_create_write_struct. The message is saved into
    // it before the jump leaves libpng.
    auto *text = static_cast<QString *>(png_get_error_ptr(png));
    *text = QString::fromUtf8(message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp)
{
}

} // namespace

bool PngWriter::Write(QIODevice &out, int width, int height, const std::vector<quint8> &rgba, QString &error)
{
    // The buffer must hold exactly width*height*4 bytes, for example 32 for a 4x2 image.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
        error = RwText::tr("没有可写的像素");
        return false;
    }
    QString pngError;
    Sink sink{&out};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &pngError, OnError, OnWarning);
    if (!png) {
        error = RwText::tr("libpng 无法启动");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Nothing with a destructor lives between setjmp and the calls that may jump back.
    if (!info || setjmp(png_jmpbuf(png))) {
        // info may be null when its creation failed, and then only the write struct is freed.
        png_destroy_write_struct(&png, info ? &info : nullptr);
        error = sink.failed ? RwText::tr("写入失败") : QStringLiteral("libpng: %1").arg(pngError);
        return false;
    }
    png_set_write_fn(png, &sink, WriteBytes, Flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = size_t(width) * 4;
    // Rows are written top to bottom, row y starting y*stride bytes into the buffer.
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba.data() + size_t(y) * stride));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
