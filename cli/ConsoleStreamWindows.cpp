#include "cli/ConsoleStream.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <io.h>

#include <windows.h>

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace ConsoleStream {

namespace {

// WriteConsoleW gets at most this many UTF-16 units at once: older consoles refuse long writes.
constexpr int kConsoleChunk = 8192;

HANDLE HandleOf(std::FILE *stream)
{
    const int fd = _fileno(stream);
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// GetConsoleMode succeeds only on a console; a pipe, a file or NUL is none.
bool ConsoleMode(HANDLE handle, DWORD &mode)
{
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

// The console whose mode SetUp changed, and the mode it had, given back at exit.
HANDLE changedConsole = INVALID_HANDLE_VALUE;
DWORD originalMode = 0;

void RestoreConsoleMode()
{
    SetConsoleMode(changedConsole, originalMode);
}

// How many bytes at the end of `data` begin a character that `data` does not
// finish: they wait for the next write, so that the end of a writer's block
// never splits a character into two replacement characters.
std::size_t UnfinishedTail(const char *data, std::size_t size)
{
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const unsigned char c = static_cast<unsigned char>(data[size - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

void WriteConsoleText(HANDLE console, const QString &text)
{
    const wchar_t *units = reinterpret_cast<const wchar_t *>(text.utf16());
    int left = text.size();
    while (left > 0) {
        int n = left < kConsoleChunk ? left : kConsoleChunk;
        if (n < left && QChar::isHighSurrogate(units[n - 1]))
            --n;
        DWORD written = 0;
        if (!WriteConsoleW(console, units, DWORD(n), &written, nullptr) || written == 0)
            return;
        units += written;
        left -= int(written);
    }
}

} // namespace

void SetUp()
{
    // A program started without standard streams has none to set (the descriptor is negative).
    for (std::FILE *stream : {stdout, stderr}) {
        if (_fileno(stream) >= 0)
            _setmode(_fileno(stream), _O_BINARY);
    }
    // The progress bar clears its line with an escape sequence, which a console
    // (Windows 10 on) understands once asked to.
    const HANDLE err = HandleOf(stderr);
    DWORD mode = 0;
    if (ConsoleMode(err, mode) && !(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
        SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        changedConsole = err;
        originalMode = mode;
        std::atexit(RestoreConsoleMode);
    }
}

void Write(std::FILE *stream, const char *data, std::size_t size)
{
    // What the C library still holds (bytes QFile wrote, say) goes out first.
    std::fflush(stream);
    const HANDLE handle = HandleOf(stream);
    DWORD mode = 0;
    if (!ConsoleMode(handle, mode)) {
        if (size > 0)
            std::fwrite(data, 1, size, stream);
        std::fflush(stream);
        return;
    }
    static std::mutex mutex;
    static std::map<std::FILE *, QByteArray> held;
    const std::lock_guard<std::mutex> lock(mutex);
    QByteArray &text = held[stream];
    text.append(data, int(size));
    const int complete = text.size() - int(UnfinishedTail(text.constData(), std::size_t(text.size())));
    if (complete <= 0)
        return;
    WriteConsoleText(handle, QString::fromUtf8(text.constData(), complete));
    text.remove(0, complete);
}

bool IsTerminal(std::FILE *stream)
{
    DWORD mode = 0;
    return ConsoleMode(HandleOf(stream), mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

int Columns(std::FILE *stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(HandleOf(stream), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
    return 0;
}

} // namespace ConsoleStream
