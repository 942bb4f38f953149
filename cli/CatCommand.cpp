/*
 * Implements the cat command. It finds the entries whose name matches the second argument and
 * copies the bytes of the first match straight to standard output's descriptor. The exit status is
 * failure when nothing matches, when the output cannot be opened, when the copy fails, or when the
 * session recorded errors.
 */
#include "cli/CatCommand.h"

#include "cli/Console.h"
#include "cli/EntrySelection.h"

#include <QFile>

#include <cstdio>

CatCommand::CatCommand()
    : ArchiveCommand(
          QStringLiteral("cat"), QStringLiteral("Write an entry's bytes to standard output."),
          QStringLiteral("Write the bytes of the named entry to standard output, for pipes: what extract "
                         "writes for it. Of several entries with that name, the first."),
          {ArchivePositional(),
           {QStringLiteral("NAME"), QStringLiteral("Name of the entry (ASCII case ignored)."),
            Completion::EntryName}},
          2, 2, ArchiveSession::Access::Read, Progress::None)
{
}

int CatCommand::RunOn(ArchiveSession &session, ProgressPrinter &)
{
    // Exactly two positionals are accepted, so args.at(1) is always NAME; Named gives every
    // matching row, and only the first is written.
    const std::vector<int> rows = EntrySelection(session.img).Named(args.at(1));
    if (rows.empty()) {
        Console::Error(QStringLiteral("no entry named '%1'").arg(args.at(1)));
        return ExitFailed;
    }
    // Pushes out whatever the stream still buffers before bytes go to the descriptor directly, so
    // earlier output stays ahead of the entry's bytes.
    std::fflush(stdout);
    // Through the descriptor, not the stream: the stream's buffer would keep a full
    // device's refusal until after the entry was reported as written.
    QFile out;
    if (!out.open(fileno(stdout), QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        Console::Error(QStringLiteral("standard output cannot be written"));
        return ExitFailed;
    }
    const bool written = session.img.WriteEntryTo(rows.front(), out, QStringLiteral("standard output"));
    return written && !session.Errors() ? ExitOk : ExitFailed;
}
