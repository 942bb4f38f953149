/*
 * Gathers bytes in a fixed block and hands the block to ConsoleStream when it is full, on Flush,
 * or when the writer is destroyed. Number formats integers straight into that block.
 */
#include "cli/OutputWriter.h"

#include "cli/ConsoleStream.h"

#include <algorithm>
#include <cstring>

OutputWriter::OutputWriter(std::FILE *stream)
    : stream(stream)
{
}

OutputWriter::~OutputWriter()
{
    Flush();
}

void OutputWriter::Write(const char *data, size_t size)
{
    // A write bigger than the free space is split across blocks. For example, 100,000 bytes into
    // an empty block copy 65,536, flush them, then copy 34,464.
    while (size > 0) {
        if (used == kBlock)
            Flush();
        const size_t n = std::min(size, kBlock - used);
        std::memcpy(block + used, data, n);
        used += n;
        data += n;
        size -= n;
    }
}

void OutputWriter::Number(qint64 value)
{
    char digits[24];
    int n = 0;
    // Negating through unsigned keeps the lowest qint64 in range: its magnitude
    // 9223372036854775808 fits in quint64.
    quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        Write('-');
    while (n > 0)
        Write(digits[--n]);
}

void OutputWriter::Flush()
{
    ConsoleStream::Write(stream, block, used);
    used = 0;
}
