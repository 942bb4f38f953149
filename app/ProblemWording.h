#pragma once

#include "archive/format/ContentType.h"
#include "archive/format/IMGFormat.h"
#include "renderware/StrictCheck.h"

#include <QString>

#include <vector>

// What the strict check found, in the window's words (the command line has its own).
struct ProblemWording
{
    // What is wrong with the finding's entry; `types` are the check's content types.
    static QString Describe(const CheckFinding &finding, const std::vector<IMGDirectoryEntryWrap> &directory,
                            qint64 dataFileBytes, const std::vector<ContentType> &types);

private:
    static QString Archive(const ArchiveProblem &problem, const std::vector<IMGDirectoryEntryWrap> &directory,
                           qint64 dataFileBytes, const std::vector<ContentType> &types);
    static QString RenderWare(const RenderWareProblem &problem);
};
