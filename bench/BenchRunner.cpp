/*
 * Benchmarks the archive engine, its window and its command-line tool against general tools doing
 * comparable work, on synthetic archives built in a work folder. Runner::Run calls Generate first,
 * which fixes the archive paths, summaries and import list that every later Measure step reads; it
 * then calls the Measure steps in a fixed order, and Report comes last. Each step runs one
 * operation several times in a child of this same program through Operation, which reads back the
 * times the child wrote to a result file. Each step also times a baseline tool with Spawn, reduces
 * every sample set to a median and appends Rows that may be judged against a ratio or a time
 * limit. Settle separates timed runs by flushing dirty pages and, at full scale only, waiting for
 * the disk's statistics to go still. The Rows end up as a Markdown table on stdout, an optional
 * results file and an optional tab-separated chart file.
 */
#include "bench/BenchRunner.h"

#include "archive/IMGClass.h"
#include "archive/format/IMGFormat.h"
#include "bench/SyntheticArchive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

namespace BenchRunner {

namespace {

using Clock = std::chrono::steady_clock;
// Used for MiB figures; 1024 * kMiB gives the GiB figure in the machine description.
constexpr double kMiB = 1024.0 * 1024.0;

// Sizes of one benchmark run. Runner's constructor picks kFull or kSmall once from options.full,
// and every Measure step reads only this copy.
struct Scale
{
    int bigEntries;  // the largest stock version 2 archive
    int v1Entries;   // the largest stock version 1 archive
    int hugeEntries; // open and the table
    int flat[3];     // import into archives of these entry counts
    int importFiles; // files per import
    int deleteCount; // entries per delete
    int runs;        // runs of every operation; the median is reported
};

// With five runs the median is the third sample after sorting; the small scale's three runs report
// the second.
const Scale kFull = {16316, 6043, 100000, {1000, 10000, 100000}, 1000, 1000, 5};
const Scale kSmall = {1600, 600, 10000, {1000, 3000, 10000}, 200, 100, 3};

// What one child process yields: wall time, exit status, peak memory and the key/value samples it
// reported.
struct Spawned
{
    double seconds = 0; // wall clock around the whole child
    long maxRssKiB = 0; // filled from the child's own report
    // The exit code, or 128 plus the signal number when the child was killed; it stays -1 when
    // fork or wait4 failed, which Operation reports as a failure.
    int status = -1;
    std::multimap<QString, double> values; // what the child measured itself
};

// Takes the vector by value so that sorting does not reorder the caller's samples. {3, 1, 2} gives
// 2; {4, 1, 3, 2} sorts to {1, 2, 3, 4} and gives (2 + 3) / 2 = 2.5. An empty set gives 0, which
// Duration prints as a dash.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Collects every sample the child reported under one key, in the order the lines were read, since
// multimap keeps equal keys in insertion order. A key that was never reported gives an empty
// vector, so Median of it is 0.
std::vector<double> Values(const Spawned &s, const QString &key)
{
    std::vector<double> out;
    const auto range = s.values.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        out.push_back(it->second);
    return out;
}

// Runs a program and waits for it; its peak memory comes from wait4.
Spawned Spawn(const QStringList &arguments, const QString &stdoutPath = QString())
{
    // argv points into these byte arrays, so they must outlive the exec. All of it is built before
    // fork, so the child only calls open, dup2, close, execvp and _exit.
    std::vector<QByteArray> encoded;
    for (const QString &a : arguments)
        encoded.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &a : encoded)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray out = QFile::encodeName(stdoutPath);

    Spawned result;
    // Flushes the parent's stdio buffers so that text already written through them comes out
    // before anything the child writes to the same destinations.
    std::fflush(nullptr);
    // The clock starts before fork, so the time includes creating the process and loading the
    // program, as a user running the tool would see.
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    // In the child, stdout goes to the given file when one is named. 127 marks a failure to open
    // the file, to redirect, or to start the program.
    if (pid == 0) {
        if (!out.isEmpty()) {
            const int fd = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0)
                ::_exit(127);
            ::close(fd);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    // On fork failure (pid < 0) nothing is waited for, and the result keeps zero time and status
    // -1.
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
        result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // On Linux ru_maxrss is in KiB. Operation overwrites this value with the child's own
        // report.
        result.maxRssKiB = usage.ru_maxrss;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return result;
}

// The block device's statistics file of the disk being measured (set once), or empty.
QString deviceStat;

// Flushes every dirty page before a run, so no run pays for the writes of the one
// before; then waits until the disk is idle: a file system mounted with `discard`
// trims the blocks of deleted files in the background after the flush.
void Settle()
{
    ::sync();
    // Without a device statistics file, which is the case at small scale or when the device was
    // not found, settling is just the sync.
    if (deviceStat.isEmpty())
        return;
    QByteArray last;
    int quiet = 0;
    // Polls every 50 ms, for at most 40 polls (2 s), until three polls in a row see nothing in
    // flight and no change in completed writes and discards. The first poll only sets last, so the
    // shortest wait is four polls, 200 ms.
    for (int i = 0; i < 40 && quiet < 3; ++i) {
        ::usleep(50 * 1000);
        QFile stat(deviceStat);
        if (!stat.open(QIODevice::ReadOnly))
            return;
        // Fields: 5 writes completed, 9 I/O in flight, 12 discards completed.
        const QList<QByteArray> f = stat.readAll().simplified().split(' ');
        // Joins writes completed and discards completed into one value. A change in either one
        // resets the quiet count.
        const QByteArray now = f.value(4) + ' ' + f.value(11);
        quiet = f.value(8) == "0" && now == last ? quiet + 1 : 0;
        last = now;
    }
}

// Copies a whole file in the kernel with copy_file_range, in chunks of up to 1 GiB, until it
// reports end of file (0). It returns false if either open fails, any chunk fails, or closing the
// destination fails.
bool CopyFile(const QString &from, const QString &to)
{
    // Removing the target first means the copy always lands in a new file rather than in the
    // truncated pages of the old one.
    QFile::remove(to);
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = in >= 0 && out >= 0;
    while (ok) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
    }
    if (in >= 0)
        ::close(in);
    // The destination's close result counts, since write errors can surface only there.
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    return ok;
}

// The first bytes of a file and its length: what an import or a delete changes.
struct Snapshot
{
    // Restore goes back to this path, so one Snapshot serves one archive.
    QString path;
    QByteArray head;
    qint64 size = 0;

    // headBytes is clamped to the file size, so a file shorter than the requested head is kept
    // whole.
    void Take(const QString &p, qint64 headBytes)
    {
        path = p;
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        size = f.size();
        head = f.read(std::min(headBytes, size));
    }
    // Puts the file back to its recorded length, cutting off anything an operation appended, then
    // rewrites the saved head from offset 0. Bytes past the head are taken as unchanged.
    bool Restore() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadWrite) && f.resize(size) && f.write(head) == head.size();
    }
};

// Only the fsync is timed. Opening and closing the file stay outside the measured span.
double FsyncSeconds(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    const auto start = Clock::now();
    ::fsync(fd);
    const double t = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return t;
}

// The baseline for opening an archive: the bare cost of reading its directory bytes. The open call
// is inside the timed span, as it is for the operation it is compared with. The loop stops early
// at end of file or on an error.
double RawReadSeconds(const QString &path, qint64 offset, qint64 bytes)
{
    QByteArray buffer(int(bytes), Qt::Uninitialized);
    const auto start = Clock::now();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    qint64 done = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(fd, buffer.data() + done, size_t(bytes - done), off_t(offset + done));
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a command line through sh -c and waits up to 10 s. It returns the trimmed stdout, which is
// empty when the command prints nothing or fails, and callers treat empty as unknown.
QString Shell(const QString &command)
{
    QProcess p;
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Inserts a comma every three digits from the right: 1234567 gets one at index 4 ("1234,567") and
// then at index 1, giving "1,234,567".
QString Grouped(qint64 n)
{
    QString s = QString::number(n);
    for (int i = s.size() - 3; i > 0; i -= 3)
        s.insert(i, QLatin1Char(','));
    return s;
}

QString Duration(double seconds)
{
    if (seconds <= 0)
        return QStringLiteral("—");
    if (seconds < 1e-3)
        return QStringLiteral("%1 µs").arg(seconds * 1e6, 0, 'f', 0);
    if (seconds < 1)
        return QStringLiteral("%1 ms").arg(seconds * 1e3, 0, 'f', seconds < 0.01 ? 2 : 1);
    return QStringLiteral("%1 s").arg(seconds, 0, 'f', 3);
}

// One line of the results table. It is also the input to the chart and to the count of judged and
// missed targets.
struct Row
{
    // The defaults make an unjudged row without a baseline. JudgeRatio or JudgeTime, called after
    // construction, fill in target, verdict and limit.
    Row(const QString &operation, qint64 entries, qint64 bytes, double seconds,
        const QString &baseline = QString(), double baselineSeconds = 0, long rssKiB = 0,
        const QString &target = QString())
        : operation(operation)
        , entries(entries)
        , bytes(bytes)
        , seconds(seconds)
        , baseline(baseline)
        , baselineSeconds(baselineSeconds)
        , rssKiB(rssKiB)
        , target(target)
    {
    }

    QString operation;
    qint64 entries = 0;
    qint64 bytes = 0;
    double seconds = 0;
    QString baseline;
    double baselineSeconds = 0;
    long rssKiB = 0;
    QString target; // e.g. "≤ 1.30 ×" or "≤ 50 ms"
    // Starts with "met" or "**missed**". MeasureTable may add a worst-run suffix, which is why the
    // readers test prefixes and substrings.
    QString verdict;
    // For the chart: the limit as a ratio to the baseline, or as seconds when
    // the target is a time (then the chart shows the time ÷ the limit).
    double limit = 0;
    bool limitIsTime = false;
    // Cleared for rows whose bytes are not moved per second of the time shown, so Table leaves
    // their MB/s cell empty.
    bool showRate = true;
};

// Holds all state of one benchmark: the paths and summaries from Generate, the collected rows, and
// the failure flag that decides Run's exit code.
class Runner
{
public:
    // The work folder must already exist. Every generated file, result file and scratch folder is
    // created inside it.
    explicit Runner(const Options &options)
        : options(options)
        , scale(options.full ? kFull : kSmall)
        , work(options.workFolder)
    {
    }

    int Run();

private:
    QString Path(const QString &name) const { return work.filePath(name); }
    // One child run of an operation; aborts the whole benchmark when it fails.
    Spawned Operation(const QString &name, const QStringList &args);
    void Fail(const QString &what);
    void Log(const QString &text);
    // Judges a row against a ratio to its baseline, or against a time.
    static void JudgeRatio(Row &row, double limit);
    static void JudgeTime(Row &row, double limitSeconds);
    // The same measurement shown next to a further baseline, not judged.
    static Row AlsoAgainst(const Row &row, const QString &baseline, double baselineSeconds);

    void Generate();
    void MeasureOpen();
    void MeasureImport();
    void MeasureImportScaling();
    void MeasureExport();
    void MeasureDelete();
    void MeasureHistory();
    void MeasureWindowEditing();
    void MeasureRebuild();
    void MeasureToolkit();
    void MeasureTable();
    void MeasureWindowAgainstCli();
    void MeasureCliListing();
    void WriteChartData() const;

    QString Table() const;
    QString Machine() const;
    void Report();

    const Options options;
    const Scale scale;
    QDir work;
    std::vector<Row> rows;
    std::vector<QString> notes;
    // Set by Fail and never cleared. Measuring continues after a failure, but Run then returns 1.
    bool failed = false;
    // The memory limit in KiB, computed in Generate and checked against the highest row RSS in
    // Run.
    long peakLimitKiB = 0;
    long memoryWorstKiB = 0;
    QString memoryWorst;

    // Entry counts and byte sizes of the three generated archives. Rows take their entries and
    // bytes columns from these.
    SyntheticArchive::Summary big, v1, huge;
    // The masters are never modified after Generate. The work copies are refreshed from them with
    // CopyFile or put back with a Snapshot before timed runs.
    QString bigMaster, bigWork, v1Master, v1Work, hugePath, importList;
    qint64 importBytes = 0;
    // The generated import files in order. It stays empty if generation failed, and Run stops
    // before any step divides by its size.
    std::vector<std::string> importFiles;
};

// The row meets the target when its time is at most limit times the baseline time. With limit 1.2,
// a baseline of 10 ms and 11.5 ms measured, 11.5 ≤ 12 is met.
void Runner::JudgeRatio(Row &row, double limit)
{
    row.target = QStringLiteral("≤ %1 ×").arg(limit, 0, 'f', 2);
    row.limit = limit;
    row.limitIsTime = false;
    row.verdict =
        row.seconds <= limit * row.baselineSeconds ? QStringLiteral("met") : QStringLiteral("**missed**");
}

// Compares the median time directly with the limit and records the limit in seconds, so the chart
// plots time ÷ limit against 1.
void Runner::JudgeTime(Row &row, double limitSeconds)
{
    row.target = QStringLiteral("≤ %1").arg(Duration(limitSeconds));
    row.limit = limitSeconds;
    row.limitIsTime = true;
    row.verdict = row.seconds <= limitSeconds ? QStringLiteral("met") : QStringLiteral("**missed**");
}

// A copy that shows a second baseline for the same measurement. Clearing the verdict keeps it out
// of the judged count, and a zero limit keeps it out of the chart.
Row Runner::AlsoAgainst(const Row &row, const QString &baseline, double baselineSeconds)
{
    Row other = row;
    other.baseline = baseline;
    other.baselineSeconds = baselineSeconds;
    other.target.clear();
    other.verdict.clear();
    other.limit = 0;
    return other;
}

void Runner::Log(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Only logs and flags. The caller carries on, so a broken step still leaves rows for the others.
void Runner::Fail(const QString &what)
{
    Log(QStringLiteral("FAILED: ") + what);
    failed = true;
}

Spawned Runner::Operation(const QString &name, const QStringList &args)
{
    // The same result file serves every child. It is removed first, so a child that writes nothing
    // cannot pass off the previous child's values.
    const QString resultFile = Path(QStringLiteral("result.txt"));
    QFile::remove(resultFile);
    // Runs this program again in its op mode: name, result file, then the operation's own
    // arguments.
    Spawned s = Spawn(QStringList{options.self, QStringLiteral("op"), name, resultFile} + args);
    if (s.status != 0)
        Fail(QStringLiteral("%1 %2 exited with %3").arg(name, args.join(QLatin1Char(' '))).arg(s.status));
    QFile file(resultFile);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!file.atEnd()) {
            // Each line is "key value". Lines with any other shape are skipped, and repeated keys
            // pile up as separate samples.
            const QList<QByteArray> parts = file.readLine().trimmed().split(' ');
            if (parts.size() == 2)
                s.values.emplace(QString::fromUtf8(parts[0]), parts[1].toDouble());
        }
    }
    if (s.values.empty())
        Fail(QStringLiteral("%1 measured nothing").arg(name));
    // wait4's maximum would include the pages this process had when it forked.
    const auto peak = s.values.find(QStringLiteral("peak_kib"));
    // If the child did not report peak_kib, the row's memory stays 0 and Table leaves the cell
    // empty.
    s.maxRssKiB = peak != s.values.end() ? long(peak->second) : 0;
    return s;
}

// Builds everything the later steps read: the two stock-sized masters (version 2 and version 1),
// the sparse huge archive, the import files with their list, the memory limit and, at full scale,
// the device to settle on.
void Runner::Generate()
{
    const auto start = Clock::now();
    bigMaster = Path(QStringLiteral("big-master.img"));
    bigWork = Path(QStringLiteral("big.img"));
    v1Master = Path(QStringLiteral("v1-master.img"));
    v1Work = Path(QStringLiteral("v1.img"));
    hugePath = Path(QStringLiteral("huge.img"));
    if (!SyntheticArchive::Write(bigMaster, {2, scale.bigEntries, 16316, false}, &big) ||
        !SyntheticArchive::Write(v1Master, {1, scale.v1Entries, 6043, false}, &v1) ||
        !SyntheticArchive::Write(hugePath, {2, scale.hugeEntries, 100000, true}, &huge))
        Fail(QStringLiteral("generating the archives"));
    const QString folder = Path(QStringLiteral("import"));
    work.mkpath(QStringLiteral("import"));
    importFiles = SyntheticArchive::WriteImportFiles(folder, scale.importFiles, 1000, &importBytes);
    importList = Path(QStringLiteral("import.txt"));
    QFile list(importList);
    // The list holds one path per line and is handed to the import operations, so they read the
    // same files as the cat baseline.
    list.open(QIODevice::WriteOnly | QIODevice::Text);
    for (const std::string &p : importFiles)
        list.write(QByteArray::fromStdString(p + "\n"));
    list.close();
    if (importFiles.empty())
        Fail(QStringLiteral("generating the import files"));
    Settle();
    const double t = std::chrono::duration<double>(Clock::now() - start).count();
    Log(QStringLiteral("generated %1 + %2 + %3 entries, %4 MiB of data and %5 import files in %6 s")
            .arg(big.entries)
            .arg(v1.entries)
            .arg(huge.entries)
            .arg((big.dataBytes + v1.dataBytes + importBytes) / kMiB, 0, 'f', 0)
            .arg(importFiles.size())
            .arg(t, 0, 'f', 2));
    // The limit is the largest synthetic entry plus 64 MiB, converted from bytes to KiB.
    peakLimitKiB = long((SyntheticArchive::kLargestEntryBytes + 64 * kMiB) / 1024);
    // Names the block device holding the work folder; a source such as /dev/sda2 becomes sda2,
    // whose statistics file Settle reads.
    const QString device = Shell(
        QStringLiteral("basename \"$(findmnt -no SOURCE -T '%1' | head -1)\"").arg(work.absolutePath()));
    // Only the full scale waits for an idle disk (at most 2 s a run); the smoke run does not.
    if (options.full && !device.isEmpty() &&
        QFileInfo::exists(QStringLiteral("/sys/class/block/%1/stat").arg(device)))
        deviceStat = QStringLiteral("/sys/class/block/%1/stat").arg(device);
}

// Times opening each generated archive against a raw read of its directory bytes. Only the huge
// archive is judged, at ≤ 2× the raw read.
void Runner::MeasureOpen()
{
    struct Case
    {
        QString label;
        QString path;
        const SyntheticArchive::Summary *summary;
        qint64 dirOffset;
        bool huge;
    };
    // A version 1 archive keeps its directory in a separate file: the last three characters are
    // swapped, so "v1-master.img" becomes "v1-master.dir".
    const QString v1Dir = v1Master.left(v1Master.size() - 3) + QStringLiteral("dir");
    const std::vector<Case> cases = {
        {QStringLiteral("open, version 2"), bigMaster, &big, 0, false},
        {QStringLiteral("open, version 1"), v1Master, &v1, 0, false},
        {QStringLiteral("open, version 2"), hugePath, &huge, 0, true},
    };
    for (const Case &c : cases) {
        std::vector<double> times, raw;
        long rss = 0;
        // The raw read comes from the directory file for version 1 and from the archive itself for
        // version 2, always from offset 0.
        const QString dirPath = c.summary == &v1 ? v1Dir : c.path;
        for (int r = 0; r < scale.runs; ++r) {
            // Each run reads the raw bytes and then opens the archive, so both see the same cache
            // state.
            raw.push_back(RawReadSeconds(dirPath, c.dirOffset, c.summary->directoryBytes));
            const Spawned s = Operation(QStringLiteral("open"), {c.path});
            times.push_back(Median(Values(s, QStringLiteral("time"))));
            rss = std::max(rss, s.maxRssKiB);
        }
        // The child may report several open times per run. Their median becomes one run's sample,
        // and the median of those becomes the row's time.
        Row row{c.label,
                c.summary->entries,
                c.summary->directoryBytes,
                Median(times),
                QStringLiteral("raw read of the directory bytes"),
                Median(raw),
                rss};
        if (c.huge)
            JudgeRatio(row, 2.0);
        rows.push_back(row);
        Log(QStringLiteral("%1 %2: %3").arg(c.label).arg(c.summary->entries).arg(Duration(row.seconds)));
    }
}

// Times importing the files into the stock-sized version 2 archive, against cat writing the same
// files into one file. This row is not judged.
void Runner::MeasureImport()
{
    Snapshot snapshot;
    CopyFile(bigMaster, bigWork);
    // Keeps the directory plus 32 MiB, so a restore undoes every change the import makes inside
    // that span and cuts away whatever it appended.
    snapshot.Take(bigWork, big.directoryBytes + 32 * 1024 * 1024);
    std::vector<double> times, cats;
    long rss = 0;
    QStringList catArgs{QStringLiteral("cat")};
    for (const std::string &p : importFiles)
        catArgs << QString::fromStdString(p);
    const QString catOut = Path(QStringLiteral("cat.out"));
    // In each run cat goes first, then the archive is reset from the snapshot, so every import
    // starts from the same bytes as the first one.
    for (int r = 0; r < scale.runs; ++r) {
        QFile::remove(catOut);
        Settle();
        cats.push_back(Spawn(catArgs, catOut).seconds);
        snapshot.Restore();
        Settle();
        const Spawned s = Operation(QStringLiteral("import"), {bigWork, importList});
        times.push_back(Median(Values(s, QStringLiteral("time"))));
        rss = std::max(rss, s.maxRssKiB);
    }
    QFile::remove(catOut);
    // Leaves the work copy as the master was.
    snapshot.Restore();
    Row row{QStringLiteral("import %1 files, version 2").arg(importFiles.size()),
            big.entries,
            importBytes,
            Median(times),
            QStringLiteral("one `cat` of the files into one file"),
            Median(cats),
            rss};
    rows.push_back(row);
    Log(QStringLiteral("import: %1 (cat %2)").arg(Duration(row.seconds), Duration(row.baselineSeconds)));
}

// Checks that the cost per imported file stays flat as the archive grows. Each entry count's
// per-file time is compared with that of the smallest count.
void Runner::MeasureImportScaling()
{
    double firstPerFile = 0;
    for (int i = 0; i < 3; ++i) {
        const int n = scale.flat[i];
        const QString path = Path(QStringLiteral("flat%1.img").arg(n));
        SyntheticArchive::Summary summary;
        std::vector<double> times;
        long rss = 0;
        for (int r = 0; r < scale.runs; ++r) {
            // The archive is written anew before every run, since the import grows it and the next
            // run must start at exactly n entries.
            SyntheticArchive::Write(path, {2, n, quint64(n), true}, &summary);
            Settle();
            const Spawned s = Operation(QStringLiteral("import"), {path, importList});
            times.push_back(Median(Values(s, QStringLiteral("time"))));
            rss = std::max(rss, s.maxRssKiB);
        }
        QFile::remove(path);
        // At full scale 1,000 files are imported. A median of 0.5 s gives 0.5 ms per file, and the
        // 100,000-entry row is then met at up to 0.6 ms.
        const double perFile = Median(times) / double(importFiles.size());
        if (i == 0)
            firstPerFile = perFile;
        Row row{QStringLiteral("import %1 files, per file (sparse archive)").arg(importFiles.size()),
                n,
                importBytes / qint64(importFiles.size()),
                perFile,
                i == 0 ? QString() : QStringLiteral("per file into %1 entries").arg(Grouped(scale.flat[0])),
                i == 0 ? 0.0 : firstPerFile,
                rss};
        // The first count is the baseline itself, so it is shown without a target.
        if (i > 0)
            JudgeRatio(row, 1.2);
        rows.push_back(row);
        Log(QStringLiteral("import into %1: %2 per file").arg(n).arg(Duration(perFile)));
    }
}

// Reads a file once from start to end, so that its pages are in the page cache.
void ReadWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Reads in 1 MiB pieces and throws the bytes away. Only the page-cache side effect matters.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (file.read(buffer.data(), buffer.size()) > 0) {
    }
}

// The number of files in a folder and their bytes.
std::pair<qint64, qint64> FolderFiles(const QString &folder)
{
    qint64 files = 0, bytes = 0;
    // Counts plain files, hidden ones included, in the folder itself only. Export results are
    // compared by this pair of counts.
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        ++files;
        bytes += f.size();
    }
    return {files, bytes};
}

// Extracting every entry, against the best general tools making the same files
// from the same bytes on the same file system: `cp -r` of a folder already
// holding them (it copies inside the kernel, as the engine does, but opens two
// files per entry) and GNU `tar -xf` of a tar of them. The three alternate, in
// an order that turns with every run, each after an idle disk; every run writes
// into a folder of its own and all are removed at the end, since creating files
// right after deleting as many costs this file system more.
void Runner::MeasureExport()
{
    struct Case
    {
        QString label;
        QString master;
        const SyntheticArchive::Summary *summary;
        QString tag;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("export all, version 2"), bigMaster, &big, QStringLiteral("v2")},
        {QStringLiteral("export all, version 1"), v1Master, &v1, QStringLiteral("v1")}};
    for (const Case &c : cases) {
        // The reference files are the engine's own export, so every tool makes the
        // same files (a version 1 archive's duplicate names leave one file each).
        const QString reference = Path(QStringLiteral("reference-") + c.tag);
        const QString tarFile = reference + QStringLiteral(".tar");
        work.mkpath(QFileInfo(reference).fileName());
        // The engine's own export produces the reference files. cp -r and tar then rebuild the
        // same set, so all three produce identical folders.
        Operation(QStringLiteral("export"), {c.master, reference});
        if (Spawn({QStringLiteral("tar"), QStringLiteral("-cf"), tarFile, QStringLiteral("-C"), reference,
                   QStringLiteral(".")})
                .status != 0)
            Fail(QStringLiteral("tar -cf of the reference files"));
        // The reference file count and byte total. Every run's three output folders must match it,
        // and the row's bytes column comes from it.
        const std::pair<qint64, qint64> files = FolderFiles(reference);
        // The reference files and the tar were just written and are in memory; so
        // must the archive be, whatever the runs before pushed out of the page cache.
        ReadWhole(c.master);
        if (c.summary == &v1)
            ReadWhole(DirPathFor(c.master));

        std::vector<double> times, cps, tars;
        long rss = 0;
        QStringList made;
        for (int r = 0; r < scale.runs; ++r) {
            // The tag and run number make every output folder unique, so no run writes where
            // another one deleted.
            const QString suffix = QStringLiteral("-%1-%2").arg(c.tag).arg(r);
            const QString out = Path(QStringLiteral("export") + suffix);
            // cp -r creates this folder itself. If it already existed, the copy would land one
            // level deeper.
            const QString cpOut = Path(QStringLiteral("cp") + suffix); // made by cp -r itself
            const QString tarOut = Path(QStringLiteral("tar") + suffix);
            work.mkpath(QFileInfo(out).fileName());
            work.mkpath(QFileInfo(tarOut).fileName());
            made << out << cpOut << tarOut;
            for (int step = 0; step < 3; ++step) {
                Settle();
                // The start rotates with the run: run 0 goes export, cp, tar; run 1 goes cp, tar,
                // export; run 2 goes tar, export, cp. No tool always comes first after the settle.
                switch ((step + r) % 3) {
                case 0: {
                    const Spawned s = Operation(QStringLiteral("export"), {c.master, out});
                    times.push_back(Median(Values(s, QStringLiteral("time"))));
                    rss = std::max(rss, s.maxRssKiB);
                    break;
                }
                case 1:
                    cps.push_back(
                        Spawn({QStringLiteral("cp"), QStringLiteral("-r"), reference, cpOut}).seconds);
                    break;
                default:
                    tars.push_back(Spawn({QStringLiteral("tar"), QStringLiteral("-xf"), tarFile,
                                          QStringLiteral("-C"), tarOut})
                                       .seconds);
                    break;
                }
            }
            // Any count or byte mismatch marks the comparison as unfair, and the whole benchmark
            // fails.
            if (FolderFiles(out) != files || FolderFiles(cpOut) != files || FolderFiles(tarOut) != files)
                Fail(QStringLiteral("%1: the export, cp -r and tar -xf made different files").arg(c.label));
        }
        // Removal waits until all runs are done. The settle after it keeps the trims of these
        // deletions out of the next step's runs.
        for (const QString &folder : made)
            QDir(folder).removeRecursively();
        QDir(reference).removeRecursively();
        QFile::remove(tarFile);
        Settle();
        Row row(c.label, c.summary->entries, files.second, Median(times),
                QStringLiteral("`cp -r` of a folder holding the same %1 files").arg(Grouped(files.first)),
                Median(cps), rss);
        // Export must take at most 0.9 of cp -r's time. The tar row is shown beside it without a
        // verdict.
        JudgeRatio(row, 0.9);
        const Row tar = AlsoAgainst(row, QStringLiteral("GNU `tar -xf` of a tar of them"), Median(tars));
        rows.push_back(row);
        rows.push_back(tar);
        Log(QStringLiteral("%1: %2 (cp -r %3, tar -xf %4)")
                .arg(c.label, Duration(row.seconds), Duration(row.baselineSeconds),
                     Duration(tar.baselineSeconds)));
    }
}

// Times deleting a fixed number of entries from the stock-sized version 2 archive. The row is not
// judged.
void Runner::MeasureDelete()
{
    Snapshot snapshot;
    CopyFile(bigMaster, bigWork);
    // Keeps the directory plus 2 KiB, and the file's length, to undo each delete before the next
    // run.
    snapshot.Take(bigWork, big.directoryBytes + 2048);
    std::vector<double> times;
    long rss = 0;
    for (int r = 0; r < scale.runs; ++r) {
        snapshot.Restore();
        Settle();
        const Spawned s = Operation(QStringLiteral("delete"), {bigWork, QString::number(scale.deleteCount)});
        times.push_back(Median(Values(s, QStringLiteral("time"))));
        rss = std::max(rss, s.maxRssKiB);
    }
    snapshot.Restore();
    Row row{QStringLiteral("delete %1 entries, version 2").arg(scale.deleteCount),
            big.entries,
            big.directoryBytes,
            Median(times),
            QString(),
            0,
            rss};
    // A delete's time does not depend on moving the bytes counted here, so no MB/s is shown.
    row.showRate = false;
    rows.push_back(row);
}

// Rename, undo and redo of one-entry changes at 100,000 entries, and what the
// history of 1,000 one-entry changes holds. Only the directory changes: the
// first bytes of the archive are put back after each run.
void Runner::MeasureHistory()
{
    Snapshot snapshot;
    snapshot.Take(hugePath, huge.directoryBytes + 2048);
    std::vector<double> renames, undos, redos, bytes;
    long rss = 0;
    for (int r = 0; r < scale.runs; ++r) {
        snapshot.Restore();
        Settle();
        const Spawned s = Operation(QStringLiteral("history"), {hugePath});
        // The child reports several samples per key. Each run contributes the median of its
        // samples, and the row takes the median across runs.
        renames.push_back(Median(Values(s, QStringLiteral("rename"))));
        undos.push_back(Median(Values(s, QStringLiteral("undo"))));
        redos.push_back(Median(Values(s, QStringLiteral("redo"))));
        bytes.push_back(Median(Values(s, QStringLiteral("history"))));
        rss = std::max(rss, s.maxRssKiB);
    }
    snapshot.Restore();
    // Each timed history row is judged against 30 ms. The row's bytes figure is the directory size
    // of the huge archive.
    const auto add = [&](const QString &label, const std::vector<double> &times) {
        Row row{label, huge.entries, huge.directoryBytes, Median(times), QString(), 0, rss};
        row.showRate = false;
        JudgeTime(row, 0.030);
        rows.push_back(row);
    };
    add(QStringLiteral("rename one entry, version 2"), renames);
    add(QStringLiteral("undo of a one-entry change, version 2"), undos);
    add(QStringLiteral("redo of a one-entry change, version 2"), redos);
    const double mib = Median(bytes) / (1024.0 * 1024.0);
    // Its time is 0, so the table shows a dash and the chart skips it. 700,000 bytes would read
    // "683.6 KiB" and meet the limit, being 0.67 MiB.
    Row memory{QStringLiteral("history after 1,000 one-entry changes: %1 KiB").arg(Median(bytes) / 1024.0, 0, 'f', 1),
               huge.entries, qint64(Median(bytes)), 0, QString(), 0, rss};
    memory.showRate = false;
    memory.target = QStringLiteral("≤ 1 MiB");
    memory.verdict = mib <= 1.0 ? QStringLiteral("met") : QStringLiteral("**missed**");
    rows.push_back(memory);
    Log(QStringLiteral("history: rename %1, undo %2, redo %3, %4 bytes kept")
            .arg(Duration(Median(renames)), Duration(Median(undos)), Duration(Median(redos)))
            .arg(Median(bytes)));
}

// The window's editing at 100,000 entries: a rename through the table's editor, the
// status bar's figures after a change, and a drag of 1,000 entries ready against
// `cp -r` of the same files. The renames' directory is put back after each run.
void Runner::MeasureWindowEditing()
{
    std::vector<double> renames, sortedRenames, figures, drags, copies;
    long rssRename = 0, rssFigures = 0, rssDrag = 0;
    const QString scratch = work.filePath(QStringLiteral("drag-copy"));
    Snapshot snapshot;
    snapshot.Take(hugePath, huge.directoryBytes + 2048);
    for (int r = 0; r < scale.runs; ++r) {
        Settle();
        Spawned s = Operation(QStringLiteral("window-rename"), {hugePath});
        // A rename writes the archive, so the snapshot is put back right after each rename run,
        // before anything else reads the file.
        snapshot.Restore();
        renames.push_back(Median(Values(s, QStringLiteral("time"))));
        rssRename = std::max(rssRename, s.maxRssKiB);
        Settle();
        s = Operation(QStringLiteral("window-rename"), {hugePath, QStringLiteral("sorted")});
        snapshot.Restore();
        sortedRenames.push_back(Median(Values(s, QStringLiteral("time"))));
        Settle();
        s = Operation(QStringLiteral("window-figures"), {hugePath});
        figures.push_back(Median(Values(s, QStringLiteral("time"))));
        rssFigures = std::max(rssFigures, s.maxRssKiB);
        // The drag writes its files into the scratch folder, which is emptied before each run so
        // every drag writes into an empty folder.
        QDir(scratch).removeRecursively();
        Settle();
        s = Operation(QStringLiteral("window-drag"), {hugePath, QStringLiteral("1000"), scratch});
        drags.push_back(Median(Values(s, QStringLiteral("time"))));
        // The child times its own cp -r of the same files, which serves as the drag's baseline.
        copies.push_back(Median(Values(s, QStringLiteral("cp"))));
        rssDrag = std::max(rssDrag, s.maxRssKiB);
    }
    QDir(scratch).removeRecursively();
    Row rename{QStringLiteral("window: rename in the table, selection kept"), huge.entries, huge.directoryBytes,
               Median(renames), QString(), 0, rssRename};
    rename.showRate = false;
    JudgeTime(rename, 0.030);
    rows.push_back(rename);
    // Without a target: the model's reset sorts every row again.
    Row sortedRename{QStringLiteral("window: rename in the table sorted by name, selection kept"), huge.entries,
                     huge.directoryBytes, Median(sortedRenames), QString(), 0, rssRename};
    sortedRename.showRate = false;
    rows.push_back(sortedRename);
    Row status{QStringLiteral("window: status bar figures after a change"), huge.entries, huge.directoryBytes,
               Median(figures), QString(), 0, rssFigures};
    status.showRate = false;
    JudgeTime(status, 0.010);
    rows.push_back(status);
    // The row has no bytes, so neither the bytes nor the MB/s cell is filled.
    Row drag{QStringLiteral("window: drag of 1,000 entries ready"), 1000, 0, Median(drags),
             QStringLiteral("cp -r"), Median(copies), rssDrag};
    drag.showRate = false;
    // The drag must be ready in at most three quarters of the copy's time.
    JudgeRatio(drag, 0.75);
    rows.push_back(drag);
    Log(QStringLiteral("window editing: rename %1 (sorted by name %2), figures %3, drag %4 against cp -r %5")
            .arg(Duration(Median(renames)), Duration(Median(sortedRenames)), Duration(Median(figures)),
                 Duration(Median(drags)), Duration(Median(copies))));
}

// Times rebuilding each stock-sized archive against three cp baselines. It is judged only against
// cp followed by fsync of the copy.
void Runner::MeasureRebuild()
{
    struct Case
    {
        QString label;
        QString master;
        QString working;
        const SyntheticArchive::Summary *summary;
    };
    const std::vector<Case> cases = {{QStringLiteral("rebuild, version 2"), bigMaster, bigWork, &big},
                                     {QStringLiteral("rebuild, version 1"), v1Master, v1Work, &v1}};
    const QString cpOut = Path(QStringLiteral("cp.img"));
    for (const Case &c : cases) {
        std::vector<double> times, cps, cpSyncs, cpSyncRemoves;
        long rss = 0;
        for (int r = 0; r < scale.runs; ++r) {
            QFile::remove(cpOut);
            Settle();
            // The three baselines come from one copy per run: plain cp, then cp plus fsync, then
            // cp plus fsync plus the time to delete the copy.
            const double cp = Spawn({QStringLiteral("cp"), c.master, cpOut}).seconds;
            cps.push_back(cp);
            const double cpSync = cp + FsyncSeconds(cpOut);
            cpSyncs.push_back(cpSync);
            // The rebuild also lets go of the file it replaces; so does this baseline.
            const auto removing = Clock::now();
            QFile::remove(cpOut);
            cpSyncRemoves.push_back(cpSync + std::chrono::duration<double>(Clock::now() - removing).count());
            // The rebuild rewrites the working archive, so before each run it is copied fresh from
            // the master, with the separate directory file for version 1.
            CopyFile(c.master, c.working);
            if (c.summary == &v1)
                CopyFile(DirPathFor(c.master), DirPathFor(c.working));
            Settle();
            const Spawned s = Operation(QStringLiteral("rebuild"), {c.working});
            times.push_back(Median(Values(s, QStringLiteral("time"))));
            rss = std::max(rss, s.maxRssKiB);
        }
        Row fair{c.label,
                 c.summary->entries,
                 c.summary->dataBytes,
                 Median(times),
                 QStringLiteral("`cp` + fsync of the copy"),
                 Median(cpSyncs),
                 rss};
        JudgeRatio(fair, 1.1);
        const Row plain = AlsoAgainst(fair, QStringLiteral("plain `cp` (no fsync)"), Median(cps));
        const Row replacing =
            AlsoAgainst(fair, QStringLiteral("`cp` + fsync + deleting a file as large"), Median(cpSyncRemoves));
        rows.push_back(fair);
        rows.push_back(plain);
        rows.push_back(replacing);
        Log(QStringLiteral("%1: %2 (cp %3, cp + fsync %4)")
                .arg(c.label, Duration(fair.seconds), Duration(plain.baselineSeconds),
                     Duration(fair.baselineSeconds)));
    }
    QFile::remove(cpOut);
}

// ostrevale-cli's diff, convert and add --from on the stock-sized version 2
// archive (in process, as the other command-line rows), each next to the tool
// that does the same reading and writing.
void Runner::MeasureToolkit()
{
    // A twin of the archive with one byte changed in every hundredth entry: `cmp -l`
    // reads both files to their ends and has almost nothing to print. (Its output
    // goes to a file: GNU cmp stops at the first difference when it writes to /dev/null.)
    const QString twin = Path(QStringLiteral("twin.img"));
    // Starts from a plain copy of the master, then changes one byte per chosen entry.
    CopyFile(bigMaster, twin);
    int differing = 0;
    {
        IMGClass archive;
        QFile data(twin);
        if (!archive.OpenArchive(bigMaster) || !data.open(QIODevice::ReadWrite))
            Fail(QStringLiteral("preparing the twin archive"));
        // Every hundredth entry, starting with the first, is changed. At full scale 16,316 entries
        // give 0, 100, … 16,300, which is 164 changed.
        for (size_t i = 0; i < archive.directory.size(); i += 100, ++differing) {
            const IMGDirectoryEntry &e = archive.directory[i].entry;
            // The middle of the entry: an entry at sector 10 with size 4 sectors is changed at
            // byte (10 + 2) × SECTOR_SIZE.
            const qint64 at = SectorToBytes(e.offset) + qint64(e.size) * SECTOR_SIZE / 2;
            data.seek(at);
            char byte = 0;
            data.getChar(&byte);
            data.seek(at);
            // XOR with a nonzero mask always changes the byte.
            data.putChar(char(byte ^ 0x5A));
        }
    }
    std::vector<double> diffs, cmps;
    long rss = 0;
    for (int r = 0; r < scale.runs; ++r) {
        Settle();
        cmps.push_back(Spawn({QStringLiteral("cmp"), QStringLiteral("-l"), bigMaster, twin},
                             Path(QStringLiteral("cmp.out")))
                           .seconds);
        Settle();
        const Spawned s = Operation(QStringLiteral("cli-diff"), {bigMaster, twin});
        diffs.push_back(Median(Values(s, QStringLiteral("time"))));
        rss = std::max(rss, s.maxRssKiB);
    }
    // Both files are read in full, so the bytes column counts the data twice.
    Row diff{QStringLiteral("ostrevale-cli diff, version 2, %1 of %2 entries changed")
                 .arg(differing)
                 .arg(big.entries),
             big.entries,
             2 * big.dataBytes,
             Median(diffs),
             QStringLiteral("`cmp -l` of the two data files"),
             Median(cmps),
             rss};
    JudgeRatio(diff, 1.2);
    rows.push_back(diff);

    const QString converted = Path(QStringLiteral("converted.img"));
    const QString cpOut = Path(QStringLiteral("cp.img"));
    std::vector<double> converts, cpSyncs;
    rss = 0;
    for (int r = 0; r < scale.runs; ++r) {
        QFile::remove(cpOut);
        Settle();
        cpSyncs.push_back(Spawn({QStringLiteral("cp"), bigMaster, cpOut}).seconds + FsyncSeconds(cpOut));
        QFile::remove(cpOut);
        // The converted output is removed before each run, along with its separate directory file,
        // since a version 1 output has one. Every conversion then writes new files.
        QFile::remove(converted);
        QFile::remove(DirPathFor(converted));
        Settle();
        const Spawned s =
            Operation(QStringLiteral("cli-convert"), {bigMaster, converted, QStringLiteral("1")});
        converts.push_back(Median(Values(s, QStringLiteral("time"))));
        rss = std::max(rss, s.maxRssKiB);
    }
    QFile::remove(converted);
    QFile::remove(DirPathFor(converted));
    Row convert{QStringLiteral("ostrevale-cli convert, version 2 to 1"),
                big.entries,
                big.dataBytes,
                Median(converts),
                QStringLiteral("`cp` + fsync of the data file"),
                Median(cpSyncs),
                rss};
    JudgeRatio(convert, 1.1);
    rows.push_back(convert);

    // The import files as entries of an archive of their own.
    const QString source = Path(QStringLiteral("from.img"));
    {
        // The scope ends before timing, so the archive object built here is released first.
        IMGClass from;
        QStringList files;
        for (const std::string &p : importFiles)
            files << QString::fromStdString(p);
        if (!from.CreateArchive(source, 2) || !from.OpenArchive(source))
            Fail(QStringLiteral("creating the source archive"));
        // The source archive holds the same files the plain import reads, so the two paths do the
        // same work.
        from.ImportFiles(files);
    }
    Snapshot snapshot;
    CopyFile(bigMaster, bigWork);
    // One snapshot restores the work copy before both the plain import and add --from in each run.
    snapshot.Take(bigWork, big.directoryBytes + 32 * 1024 * 1024);
    std::vector<double> adds, imports;
    rss = 0;
    for (int r = 0; r < scale.runs; ++r) {
        snapshot.Restore();
        Settle();
        imports.push_back(Median(
            Values(Operation(QStringLiteral("cli-import"), {bigWork, importList}), QStringLiteral("time"))));
        snapshot.Restore();
        Settle();
        const Spawned s = Operation(QStringLiteral("cli-add-from"), {bigWork, source});
        adds.push_back(Median(Values(s, QStringLiteral("time"))));
        rss = std::max(rss, s.maxRssKiB);
    }
    snapshot.Restore();
    QFile::remove(source);
    QFile::remove(twin);
    QFile::remove(Path(QStringLiteral("cmp.out")));
    Row add{QStringLiteral("ostrevale-cli add --from, %1 entries, version 2").arg(importFiles.size()),
            big.entries,
            importBytes,
            Median(adds),
            QStringLiteral("ostrevale-cli add of the same files"),
            Median(imports),
            rss};
    // Adding from another archive may take at most 1.1 times the plain import of the same files.
    JudgeRatio(add, 1.1);
    rows.push_back(add);
    Log(QStringLiteral("diff %1 (cmp %2); convert %3 (cp + fsync %4); add --from %5 (import %6)")
            .arg(Duration(diff.seconds), Duration(diff.baselineSeconds), Duration(convert.seconds),
                 Duration(convert.baselineSeconds), Duration(add.seconds), Duration(add.baselineSeconds)));
}

// Runs the same import and the same rebuild through the window and through the command-line path,
// and judges the window at ≤ 1.25× the command line.
void Runner::MeasureWindowAgainstCli()
{
    Snapshot snapshot;
    CopyFile(bigMaster, bigWork);
    snapshot.Take(bigWork, big.directoryBytes + 32 * 1024 * 1024);
    std::vector<double> windowImport, cliImport, windowRebuild, cliRebuild;
    long rssWindowImport = 0, rssCliImport = 0, rssWindowRebuild = 0, rssCliRebuild = 0;
    // In each run the command line goes first, then the window, each from the same restored bytes.
    for (int r = 0; r < scale.runs; ++r) {
        snapshot.Restore();
        Settle();
        Spawned s = Operation(QStringLiteral("cli-import"), {bigWork, importList});
        cliImport.push_back(Median(Values(s, QStringLiteral("time"))));
        rssCliImport = std::max(rssCliImport, s.maxRssKiB);
        snapshot.Restore();
        Settle();
        s = Operation(QStringLiteral("window-import"), {bigWork, importList});
        windowImport.push_back(Median(Values(s, QStringLiteral("time"))));
        rssWindowImport = std::max(rssWindowImport, s.maxRssKiB);
    }
    for (int r = 0; r < scale.runs; ++r) {
        // A rebuild rewrites the whole file, so a fresh copy of the master precedes each rebuild
        // rather than a snapshot restore.
        CopyFile(bigMaster, bigWork);
        Settle();
        Spawned s = Operation(QStringLiteral("cli-rebuild"), {bigWork});
        cliRebuild.push_back(Median(Values(s, QStringLiteral("time"))));
        rssCliRebuild = std::max(rssCliRebuild, s.maxRssKiB);
        CopyFile(bigMaster, bigWork);
        Settle();
        s = Operation(QStringLiteral("window-rebuild"), {bigWork});
        windowRebuild.push_back(Median(Values(s, QStringLiteral("time"))));
        rssWindowRebuild = std::max(rssWindowRebuild, s.maxRssKiB);
    }
    const QString files = QString::number(importFiles.size());
    // The command-line rows carry no baseline or target. They show the reference that the window
    // rows are judged against.
    rows.push_back({QStringLiteral("ostrevale-cli add %1 files (open + import)").arg(files), big.entries,
                    importBytes, Median(cliImport), QString(), 0, rssCliImport});
    Row window{QStringLiteral("window: import %1 files (open + import)").arg(files),
               big.entries,
               importBytes,
               Median(windowImport),
               QStringLiteral("ostrevale-cli add, same work"),
               Median(cliImport),
               rssWindowImport};
    JudgeRatio(window, 1.25);
    rows.push_back(window);
    rows.push_back({QStringLiteral("ostrevale-cli rebuild (open + rebuild + reopen)"), big.entries,
                    big.dataBytes, Median(cliRebuild), QString(), 0, rssCliRebuild});
    window = {QStringLiteral("window: rebuild (open + rebuild + reopen)"),
              big.entries,
              big.dataBytes,
              Median(windowRebuild),
              QStringLiteral("ostrevale-cli rebuild, same work"),
              Median(cliRebuild),
              rssWindowRebuild};
    JudgeRatio(window, 1.25);
    rows.push_back(window);
    Log(QStringLiteral("window import %1 vs cli %2; window rebuild %3 vs cli %4")
            .arg(Duration(Median(windowImport)), Duration(Median(cliImport)), Duration(Median(windowRebuild)),
                 Duration(Median(cliRebuild))));
}

void Runner::MeasureTable()
{
    // One child times the table on the huge archive, taking at least five samples of each action.
    // The filter typed is "gang1".
    const Spawned s =
        Operation(QStringLiteral("window-table"),
                  {hugePath, QString::number(std::max(scale.runs, 5)), QStringLiteral("gang1")});
    // Judged on the median, as every other row; the worst run is named when far off.
    const auto add = [&](const QString &label, const QString &key, double limitSeconds) {
        // Bytes are 0, since these rows time table work rather than data moved.
        Row row{label, huge.entries, 0, Median(Values(s, key)), QString(), 0, s.maxRssKiB};
        row.showRate = false;
        // A positive limit judges the row. Every call here passes one.
        if (limitSeconds > 0) {
            JudgeTime(row, limitSeconds);
            const std::vector<double> v = Values(s, key);
            const double worst = v.empty() ? 0 : *std::max_element(v.begin(), v.end());
            // With a 100 ms median and a 160 ms worst run, 160 > 150, so " (worst 160.0 ms)" is
            // appended. The verdict still starts with "met" or "**missed**".
            if (worst > row.seconds * 1.5)
                row.verdict += QStringLiteral(" (worst %1)").arg(Duration(worst));
        }
        rows.push_back(row);
    };
    add(QStringLiteral("window: open, table fed all entries"), QStringLiteral("feed"), 0.050);
    // The position in this array is the column number in the child's keys: sort0 is name and sort3
    // is offset.
    const char *const names[] = {"name", "size", "number", "offset"};
    for (int c = 0; c < 4; ++c) {
        // Sorting by name is allowed 120 ms. The other columns are allowed 200 ms.
        const double limit = c == 0 ? 0.120 : 0.200;
        add(QStringLiteral("table: sort by %1, ascending").arg(QLatin1String(names[c])),
            QStringLiteral("sort%1").arg(c), limit);
        add(QStringLiteral("table: sort by %1, descending").arg(QLatin1String(names[c])),
            QStringLiteral("sortdesc%1").arg(c), limit);
    }
    add(QStringLiteral("table: filter keystroke, typing \"gang1\""), QStringLiteral("type"), 0.200);
    add(QStringLiteral("table: filter keystroke, erasing"), QStringLiteral("erase"), 0.200);
    add(QStringLiteral("table: filter cleared (all rows back)"), QStringLiteral("clear"), 0.150);
}

// `ostrevale-cli info` and `list` as the user runs them (whole processes, output
// into a file), on the 100,000-entry archive and on a 1-entry one: the
// difference is what the entries cost above starting the program.
void Runner::MeasureCliListing()
{
    // The tool is looked up relative to this program's folder, at ../cli.
    const QString cli =
        QFileInfo(options.self).absoluteDir().filePath(QStringLiteral("../cli/ostrevale-cli"));
    if (!QFileInfo(cli).isExecutable()) {
        Fail(QStringLiteral("no ostrevale-cli beside the benchmark (%1)").arg(cli));
        return;
    }
    // A one-entry archive: its run time is the cost of starting the tool with almost no entries to
    // handle.
    const QString one = Path(QStringLiteral("one.img"));
    SyntheticArchive::Summary oneSummary;
    if (!SyntheticArchive::Write(one, {2, 1, 1, true}, &oneSummary)) {
        Fail(QStringLiteral("generating the 1-entry archive"));
        return;
    }
    const QString out = Path(QStringLiteral("cli.out"));
    struct Case
    {
        QString label;
        QStringList arguments; // after the archive
    };
    const std::vector<Case> cases = {
        {QStringLiteral("`ostrevale-cli info`"), {}},
        {QStringLiteral("`ostrevale-cli list`"), {}},
        {QStringLiteral("`ostrevale-cli list --json`"), {QStringLiteral("--json")}}};
    // Runs parallel to cases: the third case is list again, with --json added.
    const QString commands[] = {QStringLiteral("info"), QStringLiteral("list"), QStringLiteral("list")};
    for (size_t k = 0; k < cases.size(); ++k) {
        // These vectors shadow the member named big, so in this function the entry counts come
        // from huge.
        std::vector<double> big, small;
        for (int r = 0; r < std::max(scale.runs, 5); ++r) {
            // Each run times the huge archive and then the one-entry archive, so both see the same
            // state of the machine.
            for (const QString &archive : {hugePath, one}) {
                // Emptying the last run's output (megabytes for a listing) would trim
                // its blocks inside the timed child: it goes before the disk settles.
                QFile::remove(out);
                Settle();
                const Spawned s = Spawn(QStringList{cli, commands[k], archive} + cases[k].arguments, out);
                if (s.status != 0)
                    Fail(QStringLiteral("ostrevale-cli %1 %2 exited with %3")
                             .arg(commands[k], archive)
                             .arg(s.status));
                (archive == one ? small : big).push_back(s.seconds);
            }
        }
        QFile::remove(out);
        // list --json is judged on its whole time, 150 ms on the huge archive.
        if (k == 2) {
            Row row{cases[k].label, huge.entries, 0, Median(big)};
            row.showRate = false;
            JudgeTime(row, 0.150);
            rows.push_back(row);
        } else {
            // info is allowed 25 ms and list 75 ms above the one-entry run. For example, info
            // taking 40 ms on the huge archive and 15 ms on one entry gives 25 ms, which is met.
            Row row{cases[k].label + QStringLiteral(", above the same on 1 entry"),
                    huge.entries,
                    0,
                    Median(big) - Median(small),
                    QStringLiteral("the same command on 1 entry"),
                    Median(small)};
            row.showRate = false;
            // A time above the 1-entry run: judged as a time, the ratio column is not meaningful.
            row.baselineSeconds = 0;
            row.baseline = QStringLiteral("1 entry: %1").arg(Duration(Median(small)));
            JudgeTime(row, k == 0 ? 0.025 : 0.075);
            rows.push_back(row);
        }
        Log(QStringLiteral("%1: %2 (1 entry %3)")
                .arg(cases[k].label, Duration(Median(big)), Duration(Median(small))));
    }
    QFile::remove(one);
}

// Renders every row as a Markdown table. Cells without a meaning for the row stay empty.
QString Runner::Table() const
{
    QString t;
    QTextStream out(&t);
    out << "| operation | entries | bytes | time (median) | MB/s | baseline | baseline time | ratio | peak "
           "RSS | "
           "target | result |\n";
    out << "|---|--:|--:|--:|--:|---|--:|--:|--:|---|---|\n";
    for (const Row &r : rows) {
        // MB/s is bytes ÷ seconds ÷ 10⁶: 50,000,000 bytes in 0.25 s show 200. The ratio cell
        // appears only with a positive baseline time.
        const bool rate = r.showRate && r.bytes > 0 && r.seconds > 0;
        out << "| " << r.operation << " | " << Grouped(r.entries) << " | "
            << (r.bytes ? Grouped(r.bytes) : "") << " | " << Duration(r.seconds) << " | "
            << (rate ? QString::number(r.bytes / r.seconds / 1e6, 'f', 0) : QString()) << " | " << r.baseline
            << " | " << (r.baselineSeconds > 0 ? Duration(r.baselineSeconds) : QString()) << " | "
            << (r.baselineSeconds > 0 ? QStringLiteral("%1 ×").arg(r.seconds / r.baselineSeconds, 0, 'f', 2)
                                      : QString())
            << " | " << (r.rssKiB > 0 ? QStringLiteral("%1 MiB").arg(r.rssKiB / 1024.0, 0, 'f', 1) : QString())
            << " | " << r.target
            << " | " << r.verdict << " |\n";
    }
    return t;
}

// Describes the machine as Markdown bullets. Each shell probe that finds nothing leaves its part
// empty or marked unknown.
QString Runner::Machine() const
{
    struct sysinfo info = {};
    ::sysinfo(&info);
    const QString cpu = Shell(QStringLiteral("grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-"));
    const QString fs =
        Shell(QStringLiteral("findmnt -no SOURCE,FSTYPE,OPTIONS -T '%1' | head -1").arg(work.absolutePath()));
    const QString device =
        Shell(QStringLiteral("lsblk -dno NAME,SIZE,ROTA,MODEL \"$(findmnt -no SOURCE -T '%1' "
                             "| head -1)\" 2>/dev/null")
                  .arg(work.absolutePath()));
    QString m;
    QTextStream out(&m);
    out << "- CPU: " << (cpu.isEmpty() ? QStringLiteral("unknown") : cpu) << ", "
        << ::sysconf(_SC_NPROCESSORS_ONLN) << " cores online\n";
    // Total RAM is totalram times mem_unit bytes, divided by 1024 × kMiB to give GiB.
    out << "- RAM: " << QString::number(double(info.totalram) * info.mem_unit / (1024.0 * kMiB), 'f', 1)
        << " GiB\n";
    out << "- Disk and filesystem of the work folder: " << fs
        << (device.isEmpty() ? QString() : QStringLiteral(" — ")) << device
        << " (lsblk: NAME SIZE ROTA MODEL)\n";
    out << "- Kernel: " << QSysInfo::kernelType() << " " << QSysInfo::kernelVersion() << "; "
        << QSysInfo::prettyProductName() << "\n";
#ifdef __clang__
    out << "- Compiler: Clang " << __VERSION__;
#else
    out << "- Compiler: GCC " << __VERSION__;
#endif
    out << ", Release build (-O3 -DNDEBUG)\n";
    out << "- Qt: " << qVersion() << ", platform plugin `offscreen` for the window\n";
    out << "- Load at start (1/5/15 min): " << Shell(QStringLiteral("cut -d' ' -f1-3 /proc/loadavg"))
        << QStringLiteral(" — the machine is shared with other work\n");
    out << "- Cache state: **warm**. Every archive was just written or copied and is in the page cache; "
           "before each timed run every dirty page is flushed (`sync`, not timed) and, at the full scale, "
           "the runner waits until the disk has no I/O in flight and no new discards (the file system "
           "trims deleted files in the background), so no run pays for "
           "the writes of another. Caches are not dropped (that would disturb the other work on the "
           "machine); reads therefore come from memory for the operation and its baseline alike.\n";
    return m;
}

// One line per judged row for bench/results.gp: label, value, target, met.
void Runner::WriteChartData() const
{
    // Without a chart path no data file is written. A file that cannot be opened is skipped
    // without a failure.
    if (options.chartPath.isEmpty())
        return;
    QString path = options.chartPath;
    // The data goes beside the chart, with the chart's extension replaced: "bench/results.svg"
    // becomes "bench/results.tsv".
    path = path.left(path.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".tsv");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    for (const Row &r : rows) {
        // Skips rows without a limit (unjudged ones, AlsoAgainst copies and the history memory
        // row), rows with no time, and ratio rows without a baseline.
        if (r.limit <= 0 || r.seconds <= 0 || (!r.limitIsTime && r.baselineSeconds <= 0))
            continue;
        // Both kinds are plotted on one scale. A 21 ms time against a 30 ms limit gives 0.7 with
        // target 1, and a 1.05 ratio gives 1.05 with its own limit as target.
        const double value = r.limitIsTime ? r.seconds / r.limit : r.seconds / r.baselineSeconds;
        const double target = r.limitIsTime ? 1.0 : r.limit;
        QString label = QStringLiteral("%1, %2").arg(r.operation, Grouped(r.entries));
        label += r.limitIsTime ? QStringLiteral(" (÷ %1)").arg(Duration(r.limit))
                               : QStringLiteral(" (÷ baseline)");
        // Removes the backticks and double quotes that the table labels use.
        label.remove(QLatin1Char('`'));
        label.replace(QLatin1Char('"'), QLatin1Char('\''));
        out << label << '\t' << QString::number(value, 'f', 4) << '\t' << QString::number(target, 'f', 4)
            << '\t' << (r.verdict.startsWith(QLatin1String("met")) ? 1 : 0) << '\n';
    }
}

void Runner::Report()
{
    // The chart data is written even when no results file is requested.
    WriteChartData();
    const QString table = Table();
    std::printf("\n%s\n", qPrintable(table));
    for (const QString &note : notes)
        std::printf("%s\n", qPrintable(note));
    // The table and notes always go to stdout. The Markdown results file is written only when a
    // path is given.
    if (options.resultsPath.isEmpty())
        return;
    QString text;
    QTextStream out(&text);
    out << "# Benchmark results\n\n";
    out << "Written by `bench/run.sh --scale " << (options.full ? "full" : "small") << "` on "
        << QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
        << " UTC. Every time is "
        << "the median of " << scale.runs
        << QStringLiteral(" runs; MB/s is 10⁶ bytes per second; ratio is time ÷ baseline ")
        << "time, both measured in this run on the same bytes.\n\n";
    out << "## Machine\n\n" << Machine() << "\n";
    out << "## Results\n\n" << table << "\n";
    if (!options.chartPath.isEmpty())
        out << "![Each judged operation: its ratio to its baseline, or to its time limit, against the "
               "target]("
            << QFileInfo(options.resultsPath).absoluteDir().relativeFilePath(options.chartPath) << ")\n\n";
    QStringList missed;
    // Only rows with a verdict count: AlsoAgainst copies and rows without a target are left out.
    int judged = 0;
    for (const Row &r : rows) {
        if (r.verdict.isEmpty())
            continue;
        ++judged;
        if (r.verdict.contains(QLatin1String("missed"))) {
            // A missed row is listed with its ratio when it has a baseline, and with its plain
            // time otherwise.
            const QString value = r.baselineSeconds > 0
                                      ? QStringLiteral("%1 ×").arg(r.seconds / r.baselineSeconds, 0, 'f', 2)
                                      : Duration(r.seconds);
            missed << QStringLiteral("- %1 (%2 entries): %3, target %4")
                          .arg(r.operation, Grouped(r.entries), value, r.target);
        }
    }
    out << "Targets judged in this run: " << judged << ", missed: " << missed.size()
        << (missed.isEmpty() ? "." : " (the notes below say why):") << "\n\n";
    for (const QString &line : missed)
        out << line << "\n";
    if (!missed.isEmpty())
        out << "\n";
    for (const QString &note : notes)
        out << note << "\n";
    // The notes file is copied verbatim at the end of the results. A file that cannot be opened
    // just adds nothing.
    if (!options.notesPath.isEmpty()) {
        QFile notesFile(options.notesPath);
        if (notesFile.open(QIODevice::ReadOnly | QIODevice::Text))
            out << "\n" << QString::fromUtf8(notesFile.readAll());
    }
    QFile file(options.resultsPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        file.write(text.toUtf8());
}

// Generate must succeed, since every step reads its paths and summaries. After that every step
// runs even if an earlier one failed.
int Runner::Run()
{
    Generate();
    if (failed)
        return 1;
    MeasureOpen();
    MeasureImport();
    MeasureImportScaling();
    MeasureExport();
    MeasureDelete();
    MeasureHistory();
    MeasureWindowEditing();
    MeasureRebuild();
    MeasureToolkit();
    MeasureWindowAgainstCli();
    MeasureCliListing();
    MeasureTable();

    // Peak memory of every archive operation against the largest entry plus 64 MiB.
    long worst = 0;
    QString worstName;
    // Finds the single highest peak across all rows. Ties keep the first row, and AlsoAgainst
    // copies repeat their row's value, so they never change the result.
    for (const Row &r : rows) {
        if (r.rssKiB > worst) {
            worst = r.rssKiB;
            worstName = r.operation;
        }
    }
    // The memory verdict becomes a note rather than a row, so it is neither in the chart nor in
    // the judged count.
    notes.push_back(
        QStringLiteral("Peak memory: the largest of all runs of each operation (maximum resident set "
                       "of its process, whole process). Limit: largest entry (%1 MB) + 64 MiB = "
                       "%2 MiB; highest: %3 MiB (%4) — %5.")
            .arg(SyntheticArchive::kLargestEntryBytes / 1e6, 0, 'f', 1)
            .arg(peakLimitKiB / 1024.0, 0, 'f', 1)
            .arg(worst / 1024.0, 0, 'f', 1)
            .arg(worstName)
            .arg(worst <= peakLimitKiB ? QStringLiteral("met") : QStringLiteral("**missed**")));
    Report();
    // Any Fail during measuring makes the exit code 1, even though the report was written.
    return failed ? 1 : 0;
}

} // namespace

// Runs one complete benchmark with a fresh Runner and returns its exit code: 0, or 1 if anything
// failed.
int Run(const Options &options)
{
    return Runner(options).Run();
}

} // namespace BenchRunner
