/*
 * Runs the engine's strict check and then the RenderWare check over the content types it found.
 * Both kinds of finding are put into one list ordered by entry.
 */
#include "renderware/StrictCheck.h"

#include <algorithm>

StrictCheck::StrictCheck(IMGClass &img)
    : img(img)
    , checker(img)
{
}

std::vector<CheckFinding> StrictCheck::Run()
{
    // The callback is copied on each Run, so one set after construction still reaches the checker.
    checker.onEntry = onEntry;
    std::vector<CheckFinding> findings;
    for (const ArchiveProblem &problem : checker.CheckStrict()) {
        CheckFinding finding;
        finding.archive = problem;
        findings.push_back(finding);
    }
    for (const RenderWareProblem &problem : RenderWareCheck(img).Check(checker.ContentTypes())) {
        CheckFinding finding;
        finding.source = CheckFinding::Source::RenderWare;
        finding.renderWare = problem;
        findings.push_back(finding);
    }
    // A stable sort keeps each entry's engine findings ahead of its RenderWare ones, because they
    // were pushed first.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const CheckFinding &a, const CheckFinding &b) { return a.Entry() < b.Entry(); });
    return findings;
}
