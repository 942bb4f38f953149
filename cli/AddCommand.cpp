/*
 * Implements the add command. The constructor declares its positionals and options. CheckArguments
 * rejects conflicting options and, for plain paths or --as, turns the paths into the file list
 * before the archive is changed. RunOn then takes one of three paths: copy entries from another
 * archive (--from), put one file into a named entry (--as), or import the listed files. Each path
 * starts the progress display with its count, makes one IMGClass call, and fails if the session
 * counted any error meanwhile.
 */
#include "cli/AddCommand.h"

#include "archive/FolderFiles.h"
#include "cli/Console.h"
#include "cli/EntrySelection.h"
#include "cli/ProgressPrinter.h"

#include <QDir>
#include <QFileInfo>

AddCommand::AddCommand()
    : ArchiveCommand(
          QStringLiteral("add"),
          QStringLiteral("Import files, the files of folders, or another archive's entries."),
          QStringLiteral("Import files, or with --from the entries of another archive (all, the named "
                         "ones, or those matching --regex). A file or entry whose name an entry already has "
                         "(ASCII case ignored) replaces that entry; the others are added at the end. Entries "
                         "are copied file to file, inside the kernel where the system can; the other archive "
                         "is only read. A file given with its entry's NAME (--as) goes into that entry, which keeps its own "
                         "name, letter case and place whatever the file is called."),
          {ArchivePositional(),
           {QStringLiteral("PATH..."),
            QStringLiteral("Files to import; a folder stands for the plain files directly inside it (no "
                           "hidden files, no subfolders), in name order ignoring case. With --from: names "
                           "of entries of the other archive (ASCII case ignored)."),
            Completion::Paths}},
          1, -1, ArchiveSession::Access::Change, Progress::Bar)
    , fromOption(QStringLiteral("from"), QStringLiteral("Copy entries of this archive instead of files."),
                 QStringLiteral("OTHER.img"))
    , asOption(QStringLiteral("as"),
               QStringLiteral("Put the one file given into the entry NAME (ASCII case ignored), which keeps "
                              "its own name, letter case and place; NAME must be an entry's, or (--new) a new one."),
               QStringLiteral("NAME"))
    , newOption(QStringLiteral("new"),
                QStringLiteral("A NAME (--as) that no entry has is added under that name."))
{
    // Registers the command's three options and the shared --regex and quiet options.
    AddOption(fromOption);
    AddOption(asOption);
    AddOption(newOption);
    AddOption(RegexOption());
    AddOption(QuietOption());
}

int AddCommand::CheckArguments()
{
    // --new only has a meaning as the partner of --as.
    if (IsSet(newOption) && !IsSet(asOption))
        return UsageError(QStringLiteral("--new goes with --as NAME"));
    if (IsSet(asOption)) {
        if (IsSet(fromOption) || IsSet(RegexOption()))
            return UsageError(QStringLiteral("--as takes one file, not --from or --regex"));
        // args[0] is the archive, so one FILE makes two arguments.
        if (args.size() != 2)
            return UsageError(QStringLiteral("--as NAME takes exactly one FILE"));
        // A missing file, or a folder, is a plain failure rather than a usage error.
        if (!QFileInfo(args.at(1)).isFile()) {
            Console::Error(QStringLiteral("%1: no such file").arg(args.at(1)));
            return ExitFailed;
        }
        files << args.at(1);
        return ExitOk;
    }
    if (IsSet(fromOption)) {
        // Entry names and --regex exclude each other; with neither, every entry is copied.
        if (args.size() > 1 && IsSet(RegexOption()))
            return UsageError(QStringLiteral("give entry names or --regex, not both"));
        int status = ExitOk;
        // status stays ExitOk unless ParseRegex changes it.
        ParseRegex(pattern, status);
        return status;
    }
    if (IsSet(RegexOption()))
        return UsageError(QStringLiteral("--regex selects entries of --from OTHER.img"));
    if (args.size() < 2)
        return UsageError(QStringLiteral("add needs PATH... or --from OTHER.img"));
    QStringList missing;
    // Each folder expands in place to its files, so the order given is kept. Every missing path is
    // gathered, so that all of them are reported before failing.
    for (const QString &path : args.mid(1)) {
        const QFileInfo info(path);
        if (info.isDir())
            files << CollectFolderFiles(QDir(path));
        else if (info.exists())
            files << path;
        else
            missing << path;
    }
    for (const QString &path : missing)
        Console::Error(QStringLiteral("%1: no such file or folder").arg(path));
    if (!missing.isEmpty())
        return ExitFailed;
    // Reached when, for example, every path given is an empty folder.
    if (files.isEmpty()) {
        Console::Error(QStringLiteral("no files to import"));
        return ExitFailed;
    }
    return ExitOk;
}

int AddCommand::RunOn(ArchiveSession &session, ProgressPrinter &progress)
{
    if (IsSet(fromOption))
        return AddFromArchive(session, progress);
    if (IsSet(asOption))
        return AddAs(session, progress);
    progress.Start(files.size());
    // Per-file errors come from IMGClass as signals, which the session counts; the exit status
    // depends only on that count.
    session.img.ImportFiles(files);
    progress.Finish();
    return session.Errors() ? ExitFailed : ExitOk;
}

int AddCommand::AddFromArchive(ArchiveSession &session, ProgressPrinter &progress)
{
    // The other archive gets its own session, opened read-only, so its errors are counted apart
    // from the target's.
    ArchiveSession source(Silent());
    if (!source.Open(Value(fromOption), ArchiveSession::Access::Read))
        return ExitFailed;
    const EntrySelection selection(source.img);
    std::vector<int> rows;
    // Every named entry must be there before anything changes.
    if (args.size() > 1) {
        if (!SelectNamed(selection, args.mid(1), rows))
            return ExitFailed;
    } else {
        // With no names, either the entries matching the regex or all of them.
        rows = IsSet(RegexOption()) ? selection.Matching(pattern) : selection.All();
    }
    progress.Start(int(rows.size()));
    session.img.ImportEntriesFrom(source.img, rows);
    progress.Finish();
    // An error in either archive makes the command fail.
    return session.Errors() || source.Errors() ? ExitFailed : ExitOk;
}

int AddCommand::AddAs(ArchiveSession &session, ProgressPrinter &progress)
{
    const QString name = Value(asOption);
    // A negative row means that no entry has this name.
    const int row = session.img.FindEntry(name.toUtf8());
    if (row < 0 && !IsSet(newOption)) {
        Console::Error(QStringLiteral("no entry named '%1' (--new adds it)").arg(name));
        return ExitFailed;
    }
    progress.Start(1);
    // An existing entry is replaced in place; otherwise, with --new, the file is added under NAME.
    if (row >= 0)
        session.img.ReplaceEntry(row, files.first());
    else
        session.img.ImportFileAs(files.first(), name);
    progress.Finish();
    return session.Errors() ? ExitFailed : ExitOk;
}
