#pragma once

#include "archive/ArchiveChecker.h"
#include "renderware/RenderWareCheck.h"

#include <QString>

#include <functional>
#include <vector>

class IMGClass;

// One finding of the strict check: a problem of the engine's checker or one the
// RenderWare reader found inside a dictionary or a model.
struct CheckFinding
{
    enum class Source { Archive, RenderWare };

    Source source = Source::Archive;
    ArchiveProblem archive{ArchiveProblem::Kind::DataPastEnd}; // when source is Archive
    RenderWareProblem renderWare;                              // when source is RenderWare

    int Entry() const { return source == Source::Archive ? archive.entry : renderWare.entry; }
};

// The strict check of an open archive, as every client runs it: the engine's
// checker (ArchiveChecker::CheckStrict) and then what the RenderWare reader finds,
// merged by entry, each entry's engine problems first.
class StrictCheck
{
public:
    explicit StrictCheck(IMGClass &img);

    // Called before each entry's data is read by the engine's checker.
    std::function<void(int entry, const QString &name)> onEntry;

    std::vector<CheckFinding> Run();
    // The content type of every entry, after Run.
    const std::vector<ContentType> &ContentTypes() const { return checker.ContentTypes(); }

private:
    IMGClass &img;
    ArchiveChecker checker;
};
