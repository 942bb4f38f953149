/*
 * Implements the check command. It runs either the strict check or the plain archive checker over
 * the entries, moving the progress bar as each reports an entry. It then looks at the files on
 * disk for a stopped replacement and prints one line per finding plus a count line. Plain checker
 * problems are wrapped as Archive-source findings, so both paths share one report loop. RenderWare
 * findings get the entry label followed by their own wording.
 */
#include "cli/CheckCommand.h"

#include "archive/ArchiveChecker.h"
#include "archive/StoppedReplacement.h"
#include "cli/Console.h"
#include "cli/EntryReport.h"
#include "cli/ProgressPrinter.h"
#include "renderware/StrictCheck.h"

CheckCommand::CheckCommand()
    : ArchiveCommand(
          QStringLiteral("check"), QStringLiteral("Report what is wrong with an archive, changing nothing."),
          QStringLiteral("Read every entry and report what is wrong, changing nothing: data past the end "
                         "of the data file, overlapping entries, a version 2 directory running into entry "
                         "data, duplicate names, names without a terminating zero or not UTF-8, "
                         "unreadable data; and files on disk that a stopped rebuild, convert or directory "
                         "write left other than the archive it leaves once completed. Exit status 1 when "
                         "problems are found."),
          {ArchivePositional()}, 1, 1, ArchiveSession::Access::Read, Progress::Bar)
    , strictOption(QStringLiteral("strict"),
                   QStringLiteral("Also report what a game may trip over: content that does not match the "
                                  "extension (.dff not a Clump, .txd not a Texture Dictionary, .col without "
                                  "a collision magic, .ifp without an animation magic), RenderWare chunks "
                                  "running past their entry, data out of directory order, gaps between "
                                  "entries, and what reading dictionaries and models finds: a texture native "
                                  "running past its chunk, a texture count that disagrees with the textures "
                                  "found, level data shorter than its size and format need, textures a .dff's "
                                  "materials use that the .txd of the same name lacks."))
{
    AddOption(strictOption);
    AddOption(QuietOption());
    notesUnfinishedReplacement = false; // said more precisely below
}

int CheckCommand::RunOn(ArchiveSession &session, ProgressPrinter &progress)
{
    StrictCheck strict(session.img);
    ArchiveChecker checker(session.img);
    // Shared by both checkers, so whichever one runs labels the bar with the current entry's name
    // and advances it by one step.
    const auto onEntry = [&progress](int, const QString &name) {
        progress.SetLabel(name);
        progress.Step();
    };
    strict.onEntry = onEntry;
    checker.onEntry = onEntry;
    progress.Start(int(session.img.directory.size()));
    std::vector<CheckFinding> findings;
    // The strict run replaces the plain check rather than adding to it; its findings are taken
    // whole, while each checker problem is wrapped with an empty RenderWare part.
    if (IsSet(strictOption)) {
        findings = strict.Run();
    } else {
        for (const ArchiveProblem &problem : checker.Check())
            findings.push_back({CheckFinding::Source::Archive, problem, {}});
    }
    progress.Finish();
    // A stopped replacement counts as exactly one problem, whatever number of files it lists;
    // leftovers alone count as none, since ReportStoppedReplacement still returns true for them.
    const int diskProblems = ReportStoppedReplacement() ? 0 : 1;

    const qint64 dataFileBytes = session.img.imgFile.size();
    // The types must come from the checker that actually ran; Problem falls back to a default
    // ContentType for any row past the vector's end.
    const std::vector<ContentType> &types = IsSet(strictOption) ? strict.ContentTypes() : checker.ContentTypes();
    QString text;
    for (const CheckFinding &finding : findings) {
        if (finding.source == CheckFinding::Source::Archive)
            text += EntryReport::Problem(finding.archive, session.img.directory, dataFileBytes, types);
        else
            text += EntryReport::EntryLabel(session.img.directory, finding.renderWare.entry) +
                    QStringLiteral(": ") + EntryReport::RenderWareFinding(finding.renderWare);
        text += QLatin1Char('\n');
    }
    const size_t entries = session.img.directory.size();
    // Example: 3 findings plus a stopped replacement give "4 problems found"; a one-entry archive
    // with nothing found prints "1 entry checked, 0 problems found", since only a count of exactly
    // 1 takes the singular.
    const size_t found = findings.size() + size_t(diskProblems);
    text += QStringLiteral("%1 %2 checked, %3 %4 found\n")
                .arg(entries)
                .arg(QLatin1String(entries == 1 ? "entry" : "entries"))
                .arg(found)
                .arg(QLatin1String(found == 1 ? "problem" : "problems"));
    Console::Out(text);
    // Any finding or a stopped replacement makes the exit status a failure; an archive with only
    // leftover files still passes.
    return found == 0 ? ExitOk : ExitFailed;
}

bool CheckCommand::ReportStoppedReplacement() const
{
    // The entries were read as completing a stopped replacement will leave them;
    // whoever reads the files directly sees them as they lie.
    const StoppedReplacement stopped = StoppedReplacement::Of(archivePath);
    // When the files are not yet the archive, each unfinished file is named together with the file
    // that is to replace it, all in one stderr message, and the check fails.
    if (!stopped.FilesAreTheArchive()) {
        QStringList pairs;
        for (const StoppedReplacement::Unfinished &file : stopped.unfinished)
            pairs << QStringLiteral("%1 is still to be replaced by %2").arg(file.file, file.pending);
        Console::Error(
            QStringLiteral("%1: the files on disk are not the archive: a rebuild, convert or directory "
                           "write was stopped half way (%2); run any changing command, such as "
                           "ostrevale-cli rebuild, or open it in the editor, to complete it")
                .arg(archivePath, pairs.join(QLatin1String(", "))));
        return false;
    }
    // Leftovers are mentioned on stderr but return true: the archive itself is whole, so they do
    // not count towards the problems found.
    if (!stopped.leftovers.isEmpty()) {
        Console::Error(QStringLiteral("%1: the archive on disk is whole; left over from a stopped rebuild or "
                                      "directory write, and no part of it: %2")
                           .arg(archivePath, stopped.leftovers.join(QLatin1String(", "))));
    }
    return true;
}
