/*
 * POSIX side of ConsoleStream: setup does nothing, writes go through stdio and are flushed at
 * once, and terminal questions are asked of the stream's descriptor.
 */
#include "cli/ConsoleStream.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace ConsoleStream {

void SetUp()
{
}

void Write(std::FILE *stream, const char *data, std::size_t size)
{
    if (size > 0)
        std::fwrite(data, 1, size, stream);
    std::fflush(stream);
}

bool IsTerminal(std::FILE *stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

int Columns(std::FILE *stream)
{
    winsize size{};
    // The ioctl fails on a pipe or file, which gives 0, the unknown width.
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0)
        return size.ws_col;
    return 0;
}

} // namespace ConsoleStream
