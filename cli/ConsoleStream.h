#pragma once

#include <cstddef>
#include <cstdio>

// Where the program's bytes reach stdout and stderr. Every text is UTF-8; a
// console shows it as characters whatever its code page, and a pipe or a file
// gets the bytes unchanged, the same on every system. One implementation per
// system: ConsoleStreamPosix.cpp and ConsoleStreamWindows.cpp.
namespace ConsoleStream {

// Once, at start, before anything is written: on Windows, binary mode for
// stdout and stderr (no "\r\n" for "\n"), and escape sequences on a console.
void SetUp();

// Writes UTF-8 text (or an entry's raw bytes) to the stream and flushes it.
void Write(std::FILE *stream, const char *data, std::size_t size);

// Whether the stream is a terminal or console that can redraw a line in place.
bool IsTerminal(std::FILE *stream);

// The width in columns of the terminal behind the stream, or 0 when unknown.
int Columns(std::FILE *stream);

} // namespace ConsoleStream
