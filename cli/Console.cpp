/*
 * Each output helper encodes its text as UTF-8 and hands the bytes to ConsoleStream::Write; Error
 * also prefixes the program name and ends the line.
 */
#include "cli/Console.h"

#include "cli/ConsoleStream.h"

#include <cstdio>

namespace Console {

namespace {

void Write(std::FILE *stream, const QByteArray &bytes)
{
    ConsoleStream::Write(stream, bytes.constData(), size_t(bytes.size()));
}

} // namespace

void Out(const QString &text)
{
    Write(stdout, text.toUtf8());
}

void OutBytes(const QByteArray &bytes)
{
    Write(stdout, bytes);
}

void Err(const QString &text)
{
    Write(stderr, text.toUtf8());
}

void Error(const QString &message)
{
    Err(QLatin1String(kProgramName) + QStringLiteral(": ") + message + QLatin1Char('\n'));
}

} // namespace Console
