#pragma once

#include "cli/ArchiveCommand.h"

// ostrevale-cli check: reports what is wrong with an archive, changing nothing.
class CheckCommand final : public ArchiveCommand
{
public:
    CheckCommand();

private:
    const QCommandLineOption strictOption;
    int RunOn(ArchiveSession &session, ProgressPrinter &progress) override;
    // Says on stderr what a stopped replacement left; false when the files on disk are not the archive.
    bool ReportStoppedReplacement() const;
};
