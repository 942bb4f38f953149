/*
 * Keeps one process-wide plan of which ArchiveIO step fails, tears a write or ends the process.
 * CurrentPlan loads the plan from the environment on first use, and the setters that tests call
 * change it afterwards. BeforeStep counts every step per kind and, except for opens, in a shared
 * total. AfterStep compares that total with the crash point, and TornLength compares the count of
 * writes with the tear point. Note appends each event to an in-memory trace and, when a trace file
 * is named, to that file.
 */
#include "archive/io/FaultInjection.h"

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace FaultInjection {
namespace {

struct Plan
{
    bool loaded = false;
    Step failKind = Step::Any;
    int failAt = 0;     // 0: never
    int crashAfter = 0; // 0: never
    // Changing steps of any kind; opens never add to this.
    int steps = 0;
    // One counter per Step value, indexed by the enum's integer value; the six entries match its
    // six members.
    int stepsOfKind[6] = {};
    int tearAt = 0; // the n-th write, 0: never
    qint64 tearBytes = 0;
    bool tracing = false;
    QStringList trace;
    QString traceFile;
};

Plan &CurrentPlan()
{
    static Plan plan;
    if (!plan.loaded) {
        plan.loaded = true;
        const QByteArray fail = qgetenv("OSTREVALE_FAIL_STEP");
        const int colon = fail.indexOf(':');
        // colon > 0 needs a kind before the colon; an unknown kind such as "foo:3" falls through
        // to Any, so the third changing step of any kind fails.
        if (colon > 0) {
            const QByteArray kind = fail.left(colon);
            plan.failAt = fail.mid(colon + 1).toInt();
            plan.failKind = kind == "write"    ? Step::Write
                            : kind == "resize" ? Step::Resize
                            : kind == "rename" ? Step::Rename
                            : kind == "remove" ? Step::Remove
                            : kind == "open"   ? Step::Open
                                               : Step::Any;
        }
        plan.crashAfter = qgetenv("OSTREVALE_CRASH_AFTER_STEP").toInt();
        const QByteArray tear = qgetenv("OSTREVALE_TEAR_WRITE");
        const int tearColon = tear.indexOf(':');
        if (tearColon > 0) {
            plan.tearAt = tear.left(tearColon).toInt();
            plan.tearBytes = tear.mid(tearColon + 1).toLongLong();
        }
        plan.traceFile = qEnvironmentVariable("OSTREVALE_TRACE_FILE");
        plan.tracing = !plan.traceFile.isEmpty();
    }
    return plan;
}

} // namespace

void Reset()
{
    CurrentPlan() = Plan();
    // Marked loaded so that the environment is not read again after a Reset.
    CurrentPlan().loaded = true;
}

void TearWrite(int n, qint64 bytes)
{
    CurrentPlan().tearAt = n;
    CurrentPlan().tearBytes = bytes;
}

void StartTrace()
{
    CurrentPlan().tracing = true;
    CurrentPlan().trace.clear();
}

QStringList Trace()
{
    return CurrentPlan().trace;
}

void Note(const QString &event)
{
    Plan &plan = CurrentPlan();
    if (!plan.tracing)
        return;
    plan.trace << event;
    // Each event reopens the file in append mode, so lines already written survive an EndNow right
    // after.
    if (!plan.traceFile.isEmpty()) {
        QFile file(plan.traceFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write((event + QLatin1Char('\n')).toUtf8());
    }
}

qint64 TornLength(qint64 size)
{
    const Plan &plan = CurrentPlan();
    if (plan.tearAt <= 0 || plan.stepsOfKind[int(Step::Write)] != plan.tearAt)
        return -1;
    // Example: tearBytes 100 and a 40-byte write give 40; a negative tearBytes gives 0.
    return qBound<qint64>(0, plan.tearBytes, size);
}

void EndNow()
{
    // Flushes C stdio buffers first, since _Exit discards them.
    std::fflush(nullptr);
    std::_Exit(kCrashExitCode); // no destructors run, as in a killed process
}

void FailAt(Step kind, int n)
{
    Plan &plan = CurrentPlan();
    plan.failKind = kind;
    plan.failAt = n;
}

void CrashAfter(int n)
{
    CurrentPlan().crashAfter = n;
}

int StepsTaken()
{
    return CurrentPlan().steps;
}

bool BeforeStep(Step kind)
{
    Plan &plan = CurrentPlan();
    const int ofKind = ++plan.stepsOfKind[int(kind)];
    // Returns before steps is touched, so an open never counts toward an any-kind failure or a
    // crash.
    if (kind == Step::Open)
        return !(plan.failKind == Step::Open && ofKind == plan.failAt);
    ++plan.steps;
    if (plan.failAt > 0) {
        // For Any the shared total is compared, else this kind's own count: FailAt(Write, 2) fails
        // the second write even with resizes in between.
        const int n = plan.failKind == Step::Any ? plan.steps : ofKind;
        if ((plan.failKind == Step::Any || plan.failKind == kind) && n == plan.failAt)
            return false;
    }
    return true;
}

void AfterStep()
{
    const Plan &plan = CurrentPlan();
    // Compared with >=, so the first AfterStep at or past the planned count ends the process.
    if (plan.crashAfter > 0 && plan.steps >= plan.crashAfter)
        EndNow();
}

} // namespace FaultInjection
