// The modder's commands through the real binary: diff, convert, add --from,
// extract --duplicates, cat, list --long, info's type counts and check --strict,
// on fixtures of both versions, with exact messages and exit statuses.

#include "ArchiveFixtures.h"
#include "ArchiveHolder.h"
#include "CliRunner.h"
#include "ContentFixtures.h"
#include "FileLinks.h"
#include "ReadOnlyFolder.h"
#include "TestFolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Fixtures;

namespace {

// Runs the command-line binary as a child process inside a per-test folder, feeding it archives
// that WriteArchive builds and comparing its standard output, standard error and exit status
// exactly. init renews the folder before each run, and the _data functions repeat most tests over
// archive versions 1 and 2 or every pairing of them. Many tests take a FolderSnapshot before a
// command and compare it afterwards, showing that refused or read-only commands changed no file.
// Expected messages are built from kErr, the prefix of every error line, and UsageErr, which adds
// the help hint.
const QString kErr = QStringLiteral("ostrevale-cli: ");

// Puts a newline after each line, the form the binary prints: {"a", "b"} gives "a\nb\n". An empty
// list gives an empty string rather than a lone newline, so it can stand for no output at all.
QString Lines(const QStringList &lines)
{
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Builds a usage error from the prefixed message and a line pointing at the command's help.
// UsageErr("diff", "x") gives "ostrevale-cli: x", a newline, "Try 'ostrevale-cli diff --help'."
// and a final newline.
QString UsageErr(const QString &command, const QString &message)
{
    return kErr + message + QStringLiteral("\nTry 'ostrevale-cli %1 --help'.\n").arg(command);
}

// A RenderWare stream of `size` body bytes whose body is one zero-filled struct: well-formed
// for the reader as a Clump (no textures) and as a Texture Dictionary (a count of 0).
QByteArray WellFormedRw(quint32 type, quint32 size, quint32 libraryId)
{
    // Writes a 12-byte outer header (type, size, libraryId), then a body of exactly `size` bytes.
    // The body is a 12-byte struct header of type 0x01 declaring size - 12 bytes, followed by
    // those size - 12 zeros. With size 300 that makes 12 + 12 + 288 = 312 bytes. size must be at
    // least 12 so the struct header fits inside the body.
    return LE32(type) + LE32(size) + LE32(libraryId) + LE32(0x01) + LE32(size - 12) + LE32(libraryId) +
           QByteArray(int(size - 12), '\0');
}

// One of each content type; the RenderWare ones of three games and one other version.
std::vector<Item> TypedItems()
{
    // The order is fixed: listLongAndInfo matches each entry to its types list by index and
    // expects exactly ten entries. The two .txt items cover an entry with no bytes and one whose
    // bytes carry no known header.
    return {{"car.dff", WellFormedRw(0x10, 300, PackedLibraryId(0x36003))},
            {"car.txd", WellFormedRw(0x16, 300, PackedLibraryId(0x34003))},
            {"old.dff", WellFormedRw(0x10, 300, 0x0C02FFFF)},
            {"xbox.dff", WellFormedRw(0x10, 300, PackedLibraryId(0x35000))},
            {"uv.dat", RwChunk(0x2B, 300, 0x310)},
            {"world.col", Magic("COL3")},
            {"walk.ifp", Magic("ANP3")},
            {"city.ipl", Magic("bnry")},
            {"nothing.txt", QByteArray()},
            {"notes.txt", QByteArray("plain text, no header")}};
}

} // namespace

// Each slot with a _data twin is data-driven: QtTest runs it once per row added there, and the
// test reads the columns with QFETCH or compares against them with QTEST.
class TestCliToolkit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void diff_data();
    void diff();
    void diffErrors_data();
    void diffErrors();
    void diffAgainstOwnConvert_data();
    void diffAgainstOwnConvert();
    void convertErrors_data();
    void convertErrors();
    void killedConvertLeavesNoHalfArchive_data();
    void killedConvertLeavesNoHalfArchive();
    void addFrom_data();
    void addFrom();
    void addFromErrors_data();
    void addFromErrors();
    void addAs_data();
    void addAs();
    void extractNumbersDuplicates_data();
    void extractNumbersDuplicates();
    void cat_data();
    void cat();
    void listLongAndInfo_data();
    void listLongAndInfo();
    void checkStrict_data();
    void checkStrict();
    void sourcesOnReadOnlyMediaAreRead_data();
    void sourcesOnReadOnlyMediaAreRead();
    void heldArchivesAreReadNotReplaced();
    void symbolicLinks();
    void hardLinks();

private:
    // Resolves a name inside the current test folder. RunCli is given dir.path() as its working
    // directory, so relative arguments such as "a.img" reach the same files.
    QString path(const QString &name) const { return dir.filePath(name); }
    // Renewed by init before each run. diffAgainstOwnConvert relies on this: its convert to
    // new.img has no --force, so a leftover new.img would make it fail.
    TestFolder dir;
};

void TestCliToolkit::init()
{
    // Fails at the start if the folder cannot be renewed, rather than letting a command meet
    // leftovers.
    QVERIFY(dir.Renew());
}

void TestCliToolkit::diff_data()
{
    // Four rows, one for every pairing of versions 1 and 2.
    QTest::addColumn<int>("versionA");
    QTest::addColumn<int>("versionB");
    for (int a : {1, 2})
        for (int b : {1, 2})
            QTest::newRow(qPrintable(QStringLiteral("%1 against %2").arg(a).arg(b))) << a << b;
}

// Each difference between the two archives tests one rule. Names match with ASCII case ignored, so
// same.txd and SAME.TXD compare as unchanged even though b places it at sector 20: diff compares
// contents, not positions. Namesakes pair up in order. a's first twice.ifp (pattern 4) meets
// TWICE.IFP (pattern 4) and is equal, a's second (pattern 5) meets b's second (pattern 8) and is
// changed, and b's third is left over as added. Changed entries keep a's spelling.
void TestCliToolkit::diff()
{
    QFETCH(int, versionA);
    QFETCH(int, versionB);
    QVERIFY(WriteArchive(path("a.img"), versionA,
                         {{"gone.dff", Pattern(1, 100)},
                          {"same.txd", Pattern(2, 3000)},
                          {"Changed.col", Pattern(3, 100)},
                          {"twice.ifp", Pattern(4, 10)},
                          {"twice.ifp", Pattern(5, 10)}}));
    QVERIFY(WriteArchive(path("b.img"), versionB,
                         {{"new.dff", Pattern(6, 100)},
                          {"changed.COL", Pattern(7, 100)},
                          {"TWICE.IFP", Pattern(4, 10)},
                          {"twice.ifp", Pattern(8, 10)},
                          {"SAME.TXD", Pattern(2, 3000), 20},
                          {"twice.ifp", Pattern(9, 1)}}));
    const auto before = FolderSnapshot(dir.path());

    CliResult r = RunCli(dir.path(), {"diff", "a.img", "b.img"});
    QCOMPARE(r.err, QString());
    // Lines come grouped as removed, changed, then added, each with a one-character mark. Any
    // difference makes the exit status 1.
    QCOMPARE(r.out, Lines({"- gone.dff", "~ Changed.col", "~ twice.ifp", "+ new.dff", "+ twice.ifp"}));
    QCOMPARE(r.exitCode, 1);

    r = RunCli(dir.path(), {"diff", "--json", "a.img", "b.img"});
    QCOMPARE(r.exitCode, 1);
    const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(json.value("removed").toArray(), QJsonArray({"gone.dff"}));
    // The JSON form holds the same three groups as arrays, in the same order and spelling as the
    // text form.
    QCOMPARE(json.value("changed").toArray(), QJsonArray({"Changed.col", "twice.ifp"}));
    QCOMPARE(json.value("added").toArray(), QJsonArray({"new.dff", "twice.ifp"}));

    // An archive compared with itself prints nothing and exits 0. In the JSON form all three keys
    // are still present, with empty arrays.
    r = RunCli(dir.path(), {"diff", "a.img", "a.img"});
    QCOMPARE(r.out, QString());
    QCOMPARE(r.exitCode, 0);
    r = RunCli(dir.path(), {"diff", "--json", "b.img", "b.img"});
    QCOMPARE(QJsonDocument::fromJson(r.out.toUtf8()).object(),
             QJsonObject({{"removed", QJsonArray()}, {"added", QJsonArray()}, {"changed", QJsonArray()}}));
    QCOMPARE(r.exitCode, 0);
    // Both archives are only read.
    QCOMPARE(FolderSnapshot(dir.path()), before);
}

void TestCliToolkit::diffErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("err");
    // Every row exits 2 with nothing on standard output, whether the arguments are wrong or an
    // archive cannot be opened.
    QTest::newRow("one archive") << QStringList{"diff", "a.img"}
                                 << UsageErr("diff", "wrong number of arguments; usage: ostrevale-cli diff "
                                                     "[options] A.img B.img");
    // --long belongs to list, not diff. It is reported as unknown, with the dashes dropped from
    // its name.
    QTest::newRow("unknown option") << QStringList{"diff", "--long", "a.img", "b.img"}
                                    << UsageErr("diff", "Unknown option 'long'.");
    // a.img exists, so only the second name is reported.
    QTest::newRow("missing second archive")
        << QStringList{"diff", "a.img", "none.img"} << kErr + "none.img: no such archive\n";
    // text.img holds plain text: it has no version 2 header, and the version 1 form is ruled out
    // because no text.dir stands beside it.
    QTest::newRow("second is no archive")
        << QStringList{"diff", "a.img", "text.img"}
        << kErr + "text.img: not an IMG archive (no version 2 header, and no text.dir beside it)\n";
}

void TestCliToolkit::diffErrors()
{
    QFETCH(QStringList, args);
    // Every row runs against the same pair of files. The rows that name none.img rely on it never
    // being created.
    QVERIFY(WriteArchive(path("a.img"), 2, {{"a.dff", Pattern(1, 100)}}));
    QVERIFY(WriteFile(path("text.img"), "hello"));
    const auto before = FolderSnapshot(dir.path());
    const CliResult r = RunCli(dir.path(), args);
    QTEST(r.err, "err");
    QCOMPARE(r.out, QString());
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(FolderSnapshot(dir.path()), before);
}

void TestCliToolkit::diffAgainstOwnConvert_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // The rows include the same-version pairings, where convert still packs the untidy source.
    for (int from : {1, 2})
        for (int to : {1, 2})
            QTest::newRow(qPrintable(QStringLiteral("version %1 to %2").arg(from).arg(to))) << from << to;
}

void TestCliToolkit::diffAgainstOwnConvert()
{
    QFETCH(int, from);
    QFETCH(int, to);
    // Out of order, with gaps, namesakes, reserved values and a last sector cut short.
    std::vector<Record> records;
    // &records receives the directory records as written. They serve below as the expected names,
    // reserved values and sizes.
    QVERIFY(WriteArchive(path("a.img"), from,
                         {{"b.txd", Pattern(1, 5000), 30, 0, 7},
                          {"a.dff", Pattern(2, 2048), 12},
                          {"zero.col", QByteArray(), 12, 0},
                          {"A.DFF", Pattern(3, 100), 50, 4, 9},
                          {"last.ifp", Pattern(5, 700), 60}},
                         true, &records));
    // Kept to show that convert only reads its source: the bytes must match after the run.
    const QByteArray sourceImg = ReadFile(path("a.img"));
    CliResult r = RunCli(dir.path(), {"convert", "a.img", "new.img", "--version", QString::number(to)});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.out, QString());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(ReadFile(path("a.img")), sourceImg);
    // A version 1 target gets a separate new.dir beside new.img; a version 2 target must not.
    QCOMPARE(QFileInfo::exists(path("new.dir")), to == 1);

    // No output and status 0 mean that every entry's bytes survived the conversion.
    r = RunCli(dir.path(), {"diff", "a.img", "new.img"});
    QCOMPARE(r.out, QString());
    QCOMPARE(r.exitCode, 0);
    const std::vector<Record> converted = ReadRecords(path("new.img"), to);
    QCOMPARE(converted.size(), records.size());
    // Entries are packed in directory order with no gaps. The first starts at sector 0 for version
    // 1 and at sector 3 for version 2, and each next one starts where the previous one ends, by
    // its recorded size. If the first entry takes 3 sectors, the second starts at sector 3 or 6.
    quint32 next = to == 1 ? 0 : 3;
    for (size_t i = 0; i < records.size(); ++i) {
        QCOMPARE(converted[i].name, records[i].name);
        QCOMPARE(converted[i].reserved, records[i].reserved);
        QCOMPARE(converted[i].offset, next);
        next += records[i].size;
    }
    // A tidy copy: only the source's own namesakes remain to be found.
    r = RunCli(dir.path(), {"check", "new.img"});
    // Entries count from 0, so A.DFF is entry 3 and a.dff is entry 1. Their names differ only in
    // ASCII case. This one namesake pair is the only problem found, so the exit status is 1.
    QCOMPARE(r.out,
             Lines({"entry 3 (A.DFF): same name as entry 1 (a.dff)", "5 entries checked, 1 problem found"}));
    QCOMPARE(r.exitCode, 1);
}

void TestCliToolkit::convertErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    // Usage errors exit 2, while a refused target or a missing source exits 1.
    QTest::newRow("no version") << QStringList{"convert", "a.img", "b.img"} << 2
                                << UsageErr("convert", "convert needs --version 1 or --version 2");
    QTest::newRow("version 3") << QStringList{"convert", "a.img", "b.img", "--version", "3"} << 2
                               << UsageErr("convert", "--version must be 1 or 2, not '3'");
    QTest::newRow("no target") << QStringList{"convert", "a.img", "--version", "1"} << 2
                               << UsageErr("convert", "wrong number of arguments; usage: ostrevale-cli "
                                                      "convert [options] ARCHIVE.img NEW.img");
    QTest::newRow("existing data file") << QStringList{"convert", "a.img", "old.img", "--version", "2"} << 1
                                        << kErr + "file old.img already exists\n";
    // lone.img itself is absent, but a version 1 target also needs lone.dir, which exists, so the
    // target is refused all the same.
    QTest::newRow("existing directory of a version 1 target")
        << QStringList{"convert", "a.img", "lone.img", "--version", "1"} << 1
        << kErr + "file lone.dir already exists\n";
    // ./a.img names the source under another spelling. It is refused even with --force, so convert
    // cannot overwrite its own source.
    QTest::newRow("the source itself, even forced")
        << QStringList{"convert", "a.img", "./a.img", "--version", "1", "--force"} << 1
        << kErr + "target ./a.img is the source IMG file\n";
    QTest::newRow("missing source") << QStringList{"convert", "none.img", "b.img", "--version", "1"} << 1
                                    << kErr + "none.img: no such archive\n";
}

void TestCliToolkit::convertErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    // The same fixtures stand in every row. The snapshot proves that each refusal left old.img,
    // lone.dir and a.img as they were.
    QVERIFY(WriteArchive(path("a.img"), 1, {{"a.dff", Pattern(1, 100)}}));
    QVERIFY(WriteFile(path("old.img"), "keep"));
    QVERIFY(WriteFile(path("lone.dir"), "keep"));
    const auto before = FolderSnapshot(dir.path());
    const CliResult r = RunCli(dir.path(), args);
    QTEST(r.err, "err");
    QCOMPARE(r.exitCode, status);
    QCOMPARE(FolderSnapshot(dir.path()), before);

    // --force replaces what stood there.
    if (args.contains("old.img") || args.contains("lone.img")) {
        const CliResult forced = RunCli(dir.path(), args + QStringList{"--force"});
        QCOMPARE(forced.err, QString());
        QCOMPARE(forced.exitCode, 0);
        const QString target = args.contains("old.img") ? "old.img" : "lone.img";
        QCOMPARE(RunCli(dir.path(), {"diff", "a.img", target}).exitCode, 0);
    }
}

void TestCliToolkit::killedConvertLeavesNoHalfArchive_data()
{
    QTest::addColumn<int>("to");
    QTest::newRow("to version 1") << 1;
    QTest::newRow("to version 2") << 2;
}

// Runs only in a fault-injection build, where OSTREVALE_CRASH_AFTER_STEP makes the binary stop
// with status 86 after the given step; other builds skip the test.
void TestCliToolkit::killedConvertLeavesNoHalfArchive()
{
#ifndef OSTREVALE_FAULT_INJECTION
    QSKIP("needs a build with OSTREVALE_FAULT_INJECTION");
#else
    QFETCH(int, to);
    // The source is of the other version (3 - to), so every row changes the format.
    QVERIFY(
        WriteArchive(path("a.img"), 3 - to, {{"a.dff", Pattern(1, 5000)}, {"b.txd", Pattern(2, 100), 9}}));
    bool finished = false;
    // Crashes the binary after step 1, then step 2, and so on, until a run gets through with
    // status 0. At most 49 attempts are made before the final QVERIFY fails.
    for (int k = 1; !finished && k < 50; ++k) {
        // Each attempt starts with no target and no .rebuilding leftovers, so whatever is found
        // afterwards comes from this run alone.
        for (const QString &f : QStringList{"b.img", "b.dir", "b.img.rebuilding", "b.dir.rebuilding"})
            QFile::remove(path(f));
        QProcess process;
        process.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("OSTREVALE_CRASH_AFTER_STEP", QString::number(k));
        process.setProcessEnvironment(env);
        // Uses QProcess rather than RunCli because the environment variable must be set for this
        // child alone.
        process.start(QStringLiteral(OSTREVALE_CLI_PATH),
                      {"convert", "a.img", "b.img", "--version", QString::number(to)});
        QVERIFY(process.waitForFinished(60000));
        finished = process.exitCode() == 0;
        // Any status other than success or the injected 86 fails the test and prints that status.
        QVERIFY2(finished || process.exitCode() == 86, qPrintable(QString::number(process.exitCode())));
        // Nothing at the target, or the whole archive (a version 1 one whose
        // directory still waits beside it is finished by opening it).
        if (!QFileInfo::exists(path("b.img"))) {
            // A missing target is acceptable only after an interrupted run. A b.dir without b.img
            // would be half an archive.
            QVERIFY(!finished);
            QVERIFY(!QFileInfo::exists(path("b.dir")));
            continue;
        }
        // A target that exists must read as equal to the source, whichever step the crash hit. On
        // failure the step and diff's error are printed.
        const CliResult same = RunCli(dir.path(), {"diff", "a.img", "b.img"});
        QVERIFY2(same.exitCode == 0, qPrintable(QStringLiteral("after step %1: %2").arg(k).arg(same.err)));
    }
    QVERIFY(finished);
#endif
}

void TestCliToolkit::addFrom_data()
{
    QTest::addColumn<int>("versionA");
    QTest::addColumn<int>("versionB");
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QStringList>("names"); // of A afterwards
    const QStringList kept = {"a.dff", "b.txd"};
    for (int a : {1, 2}) {
        for (int b : {1, 2}) {
            const QString v = QStringLiteral("%1 from %2, ").arg(a).arg(b);
            // When everything is copied, A.DFF replaces a.dff in place and takes the source's
            // spelling. The new names are appended after b.txd, in the source's order.
            QTest::newRow(qPrintable(v + "all"))
                << a << b << QStringList() << QStringList{"A.DFF", "b.txd", "new.col", "x..y.ifp"};
            // A name given on the command line is looked up with case ignored, and the entry is
            // added under the source's spelling, new.col.
            QTest::newRow(qPrintable(v + "named"))
                << a << b << QStringList{"NEW.COL"} << QStringList{"a.dff", "b.txd", "new.col"};
            // The pattern picks A.DFF and x..y.ifp but not new.col. A.DFF again replaces a.dff in
            // place.
            QTest::newRow(qPrintable(v + "matching"))
                << a << b << QStringList{"--regex", "DFF$|ifp$"} << QStringList{"A.DFF", "b.txd", "x..y.ifp"};
        }
    }
}

void TestCliToolkit::addFrom()
{
    QFETCH(int, versionA);
    QFETCH(int, versionB);
    QFETCH(QStringList, selection);
    QVERIFY(WriteArchive(path("a.img"), versionA, {{"a.dff", Pattern(1, 3000)}, {"b.txd", Pattern(2, 100)}}));
    // Dots inside a name are an entry name like any other (a path is refused: addFromErrors).
    QVERIFY(WriteArchive(
        path("b.img"), versionB,
        {{"A.DFF", Pattern(3, 5000)}, {"new.col", Pattern(4, 10)}, {"x..y.ifp", Pattern(5, 10)}}));
    const QByteArray source = ReadFile(path("b.img"));
    // selection goes after the fixed arguments: nothing, entry names, or --regex with its pattern.
    const CliResult r = RunCli(dir.path(), QStringList{"add", "a.img", "--from", "b.img"} + selection);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.out, QString());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(ReadFile(path("b.img")), source);
    QStringList names;
    for (const Record &rec : ReadRecords(path("a.img"), versionA))
        names << QString::fromUtf8(rec.name);
    QTEST(names, "names");
    // A passing check shows that each replacement made no namesake beside the old entry.
    QCOMPARE(RunCli(dir.path(), {"check", "a.img"}).exitCode, 0);
    // Only the copy-everything rows go on to compare bytes.
    if (!selection.isEmpty())
        return;
    // The copied entries hold the source's bytes.
    const CliResult again = RunCli(dir.path(), {"diff", "b.img", "a.img"});
    for (const QString &line : again.out.split('\n', Qt::SkipEmptyParts))
        QVERIFY2(!line.startsWith("~"), qPrintable(line));
}

void TestCliToolkit::addFromErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    // good.dff is in b.img but nope.txd is not. The whole command fails and good.dff is not copied
    // either.
    QTest::newRow("named entry the source lacks")
        << QStringList{"add", "a.img", "--from", "b.img", "good.dff", "nope.txd"} << 1
        << kErr + "no entry named 'nope.txd'\n";
    // hostile.img holds a 24-character name. The error quotes the name and rejects it as too long.
    QTest::newRow("unterminated name in the source")
        << QStringList{"add", "a.img", "--from", "hostile.img"} << 1
        << kErr + "file name abcdefghijklmnopqrstuvwx is too long\n";
    // An empty name leaves two spaces in the message where the name would go.
    QTest::newRow("empty name in the source")
        << QStringList{"add", "a.img", "--from", "empty.img"} << 1 << kErr + "file name  is not valid\n";
    QTest::newRow("path as a name in the source") << QStringList{"add", "a.img", "--from", "path.img"} << 1
                                                  << kErr + "file name x/../y.ifp is not valid\n";
    // ./a.img is a.img under another spelling, so it is refused as a source for itself.
    QTest::newRow("the archive itself") << QStringList{"add", "a.img", "--from", "./a.img"} << 1
                                        << kErr + "source IMG file ./a.img is the same as the target\n";
    QTest::newRow("missing source") << QStringList{"add", "a.img", "--from", "none.img"} << 1
                                    << kErr + "none.img: no such archive\n";
    // These last rows are usage errors and exit 2.
    QTest::newRow("names and --regex") << QStringList{"add", "a.img", "--from", "b.img", "x", "--regex", "y"}
                                       << 2 << UsageErr("add", "give entry names or --regex, not both");
    QTest::newRow("--regex without --from") << QStringList{"add", "a.img", "--regex", "y"} << 2
                                            << UsageErr("add", "--regex selects entries of --from OTHER.img");
    QTest::newRow("neither paths nor --from")
        << QStringList{"add", "a.img"} << 2 << UsageErr("add", "add needs PATH... or --from OTHER.img");
}

void TestCliToolkit::addFromErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    // b.img is version 1 and a.img is version 2, so the named-entry row also copies across
    // versions.
    QVERIFY(WriteArchive(path("a.img"), 2, {{"a.dff", Pattern(1, 100)}}));
    QVERIFY(WriteArchive(path("b.img"), 1, {{"good.dff", Pattern(2, 100)}}));
    // A good entry first: nothing at all is copied when a later one is refused.
    QVERIFY(WriteArchive(path("hostile.img"), 2,
                         {{"good.dff", Pattern(2, 100)}, {"abcdefghijklmnopqrstuvwx", Pattern(3, 10)}}));
    QVERIFY(WriteArchive(path("empty.img"), 1, {{"good.dff", Pattern(2, 100)}, {"", Pattern(3, 10)}}));
    QVERIFY(
        WriteArchive(path("path.img"), 2, {{"good.dff", Pattern(2, 100)}, {"x/../y.ifp", Pattern(3, 10)}}));
    // The snapshot covers a.img too: no refused row may leave any entry copied into it.
    const auto before = FolderSnapshot(dir.path());
    const CliResult r = RunCli(dir.path(), args);
    QTEST(r.err, "err");
    QCOMPARE(r.exitCode, status);
    QCOMPARE(FolderSnapshot(dir.path()), before);
}

void TestCliToolkit::addAs_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QStringList>("names"); // of a.img afterwards
    QTest::addColumn<int>("replaced");      // the entry holding tuned.bin's bytes, or -1
    // The names a.img holds before the run. Every row except the one adding a new entry expects
    // them unchanged, in order and spelling.
    const QStringList old = {"infernus.dff", "Generic.TXD"};
    for (int v : {1, 2}) {
        const QString tag = QStringLiteral("version %1, ").arg(v);
        QTest::newRow(qPrintable(tag + "an entry, its own name kept"))
            << v << QStringList{"add", "a.img", "tuned.bin", "--as", "infernus.dff"} << 0 << "" << old << 0;
        // generic.txd finds Generic.TXD with ASCII case ignored, and the entry keeps its own
        // spelling.
        QTest::newRow(qPrintable(tag + "ASCII case ignored, the entry's case kept"))
            << v << QStringList{"add", "a.img", "tuned.bin", "--as", "generic.txd"} << 0 << "" << old << 1;
        // With --new, an existing name is still replaced in place rather than added a second time.
        QTest::newRow(qPrintable(tag + "--new, an entry of that name"))
            << v << QStringList{"add", "a.img", "tuned.bin", "--as", "INFERNUS.DFF", "--new"} << 0 << "" << old
            << 0;
        // Only --new with an unknown name appends an entry, which lands at index 2.
        QTest::newRow(qPrintable(tag + "--new, a new entry"))
            << v << QStringList{"add", "a.img", "tuned.bin", "--as", "new.dff", "--new"} << 0 << ""
            << old + QStringList{"new.dff"} << 2;
        // Without --new, an unknown name is refused with a hint and status 1, and nothing is
        // replaced.
        QTest::newRow(qPrintable(tag + "no such entry"))
            << v << QStringList{"add", "a.img", "tuned.bin", "--as", "new.dff"} << 1
            << kErr + "no entry named 'new.dff' (--new adds it)\n" << old << -1;
    }
    // The usage errors do not depend on the version, so they run once, on version 2.
    QTest::newRow("two files") << 2 << QStringList{"add", "a.img", "tuned.bin", "tuned.bin", "--as", "x"} << 2
                               << UsageErr("add", "--as NAME takes exactly one FILE") << old << -1;
    QTest::newRow("--as with --from") << 2 << QStringList{"add", "a.img", "--from", "a.img", "--as", "x"} << 2
                                      << UsageErr("add", "--as takes one file, not --from or --regex") << old
                                      << -1;
    QTest::newRow("--new without --as") << 2 << QStringList{"add", "a.img", "tuned.bin", "--new"} << 2
                                        << UsageErr("add", "--new goes with --as NAME") << old << -1;
    // A folder is not a file: "." is reported as no such file, with status 1 and a.img unchanged.
    QTest::newRow("a folder") << 2 << QStringList{"add", "a.img", ".", "--as", "infernus.dff"} << 1
                              << kErr + ".: no such file\n" << old << -1;
}

// add FILE --as NAME: one file into one entry, whatever the file is called.
void TestCliToolkit::addAs()
{
    QFETCH(int, version);
    QFETCH(QStringList, args);
    QFETCH(int, replaced);
    QVERIFY(WriteArchive(path("a.img"), version,
                         {{"infernus.dff", Pattern(1, 3000)}, {"Generic.TXD", Pattern(2, 100)}}));
    // 5000 bytes need 3 sectors, where infernus.dff's 3000 bytes held 2, so replacing it must make
    // the entry grow.
    QVERIFY(WriteFile(path("tuned.bin"), Pattern(9, 5000)));
    const CliResult r = RunCli(dir.path(), args);
    QTEST(r.err, "err");
    QTEST(r.exitCode, "status");
    QStringList names;
    const std::vector<Record> records = ReadRecords(path("a.img"), version);
    for (const Record &rec : records)
        names << QString::fromUtf8(rec.name);
    QTEST(names, "names");
    const QByteArray img = ReadFile(path("a.img"));
    // Exactly the entry at index `replaced` must begin with the file's bytes. With -1, no entry
    // may.
    for (int i = 0; i < int(records.size()); ++i)
        QCOMPARE(EntryData(img, records[size_t(i)]).startsWith(Pattern(9, 5000)), i == replaced);
    // The archive must stay valid after every row, including the refused ones.
    QCOMPARE(RunCli(dir.path(), {"check", "a.img"}).exitCode, 0);
}

void TestCliToolkit::extractNumbersDuplicates_data()
{
    AddVersionRows();
}

void TestCliToolkit::extractNumbersDuplicates()
{
    QFETCH(int, version);
    std::vector<Record> records;
    // The entries are 0 tex.txd, 1 TEX.TXD, 2 tex~2.txd, 3 tex.txd, 4 readme and 5 README. The
    // first of each group of names that match with case ignored keeps its name; later ones are
    // numbered.
    QVERIFY(WriteArchive(path("a.img"), version,
                         {{"tex.txd", Pattern(1, 100)},
                          {"TEX.TXD", Pattern(2, 100)},
                          {"tex~2.txd", Pattern(3, 100)},
                          {"tex.txd", Pattern(4, 100)},
                          {"readme", Pattern(5, 100)},
                          {"README", Pattern(6, 100)}},
                         false, &records));
    QVERIFY(QDir(dir.path()).mkdir("out"));
    // A file already on disk, which the numbering has to step over and leave alone.
    QVERIFY(WriteFile(path("out/tex~3.txd"), "mine"));

    CliResult r = RunCli(dir.path(), {"extract", "a.img", "-o", "out", "--duplicates", "number"});
    QCOMPARE(r.err, QString());
    // Numbering starts at ~2 and skips taken names, with case ignored. For entry 1, TEX~2.TXD is
    // taken by entry 2's tex~2.txd and TEX~3.TXD by the existing tex~3.txd, so it gets TEX~4.TXD;
    // entry 3 then gets tex~5.txd. The number goes before the extension and keeps the entry's
    // case, and README, which has no extension, becomes README~2.
    QCOMPARE(r.out, Lines({"TEX.TXD -> TEX~4.TXD", "tex.txd -> tex~5.txd", "README -> README~2"}));
    QCOMPARE(r.exitCode, 0);
    // QDir::Name without IgnoreCase sorts case-sensitively, which puts the upper-case names first.
    QCOMPARE(
        QDir(path("out")).entryList(QDir::Files, QDir::Name),
        QStringList({"README~2", "TEX~4.TXD", "readme", "tex.txd", "tex~2.txd", "tex~3.txd", "tex~5.txd"}));
    QCOMPARE(ReadFile(path("out/tex~3.txd")), QByteArray("mine"));
    const QByteArray img = ReadFile(path("a.img"));
    // records[1] is TEX.TXD and records[3] is the second tex.txd; each must land in its numbered
    // file.
    QCOMPARE(ReadFile(path("out/TEX~4.TXD")), EntryData(img, records[1]));
    QCOMPARE(ReadFile(path("out/tex~5.txd")), EntryData(img, records[3]));

    // Today's behaviour stays the default.
    r = RunCli(dir.path(), {"extract", "a.img", "-o", "out", "tex.txd"});
    // Asking for tex.txd by name takes all three namesakes. Without --duplicates, the later two
    // are refused, each message naming the entry it clashes with, and the status is 1.
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, Lines({kErr + "entry 1 (TEX.TXD) not extracted: same name as entry 0 (tex.txd)",
                           kErr + "entry 3 (tex.txd) not extracted: same name as entry 0 (tex.txd)"}));
    r = RunCli(dir.path(), {"extract", "a.img", "-o", "out", "--duplicates", "all"});
    // Only first and number are accepted values.
    QCOMPARE(r.err, UsageErr("extract", "--duplicates must be first or number, not 'all'"));
    QCOMPARE(r.exitCode, 2);
}

void TestCliToolkit::cat_data()
{
    AddVersionRows();
}

void TestCliToolkit::cat()
{
    QFETCH(int, version);
    QVERIFY(WriteArchive(path("a.img"), version, {{"a.dff", Pattern(1, 5000)}, {"Last.txd", Pattern(2, 100)}},
                         true));
    QVERIFY(QDir(dir.path()).mkdir("out"));
    // extract's output is the reference, so cat must print exactly the bytes that extract writes.
    QCOMPARE(RunCli(dir.path(), {"extract", "a.img", "-o", "out"}).exitCode, 0);
    for (const QString &name : QStringList{"a.dff", "Last.txd"}) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        // The name is requested in upper case, so the lookup must ignore case. QProcess is used so
        // that standard output is compared as raw bytes rather than as the QString in CliResult.
        process.start(QStringLiteral(OSTREVALE_CLI_PATH), {"cat", "a.img", name.toUpper()});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardError(), QByteArray());
        QCOMPARE(process.readAllStandardOutput(), ReadFile(path("out/" + name)));
    }
    // An unknown name prints only the error, with status 1.
    const CliResult r = RunCli(dir.path(), {"cat", "a.img", "none.dff"});
    QCOMPARE(r.err, kErr + "no entry named 'none.dff'\n");
    QCOMPARE(r.out, QString());
    QCOMPARE(r.exitCode, 1);

    // A full device takes nothing: the failure is said, never taken for success.
    if (!QFileInfo::exists("/dev/full"))
        return;
    QProcess full;
    full.setWorkingDirectory(dir.path());
    // Every write to /dev/full fails for lack of space.
    full.setStandardOutputFile("/dev/full");
    // One sector: less than a stream buffers, so only a write of its own meets the refusal.
    full.start(QStringLiteral(OSTREVALE_CLI_PATH), {"cat", "a.img", "Last.txd"});
    QVERIFY(full.waitForFinished(60000));
    // The failure must show in both the status and the message.
    QCOMPARE(full.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(full.readAllStandardError()), kErr + "writing standard output failed\n");
}

void TestCliToolkit::listLongAndInfo_data()
{
    AddVersionRows();
}

void TestCliToolkit::listLongAndInfo()
{
    QFETCH(int, version);
    std::vector<Record> records;
    QVERIFY(WriteArchive(path("a.img"), version, TypedItems(), false, &records));
    // Indexed like TypedItems: the type, then a tab and the RenderWare version, or - for content
    // that is not RenderWare.
    const QStringList types = {"Clump\tSA",
                               "Texture Dictionary\tVC",
                               "Clump\tIII",
                               "Clump\t3.5.0.0",
                               "chunk 0x2B\t3.1.0.0",
                               "COL3\t-",
                               "ANP3\t-",
                               "bnry\t-",
                               "empty\t-",
                               "data\t-"};
    QStringList expected;
    // Each line is name, size, index, offset and type, separated by tabs. Records count in
    // sectors, and the line shows the size doubled and the offset times 2048, so an entry of 1
    // sector at sector 5 shows 2 and 10240.
    for (size_t i = 0; i < records.size(); ++i)
        expected << QStringLiteral("%1\t%2\t%3\t%4\t%5")
                        .arg(QString::fromUtf8(records[i].name))
                        .arg(records[i].size * 2)
                        .arg(i)
                        .arg(qint64(records[i].offset) * 2048)
                        .arg(types[int(i)]);
    CliResult r = RunCli(dir.path(), {"list", "--long", "a.img"});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.out, Lines(expected));
    QCOMPARE(r.exitCode, 0);

    r = RunCli(dir.path(), {"list", "--long", "--json", "a.img"});
    const QJsonArray array = QJsonDocument::fromJson(r.out.toUtf8()).array();
    QCOMPARE(array.size(), 10);
    // With --long, the JSON form adds type and rwVersion. rwVersion is the dotted version even
    // where the text form shows SA or III, and it is null for non-RenderWare content such as the
    // COL3 entry.
    QCOMPARE(array[0].toObject().value("type").toString(), QStringLiteral("Clump"));
    QCOMPARE(array[0].toObject().value("rwVersion").toString(), QStringLiteral("3.6.0.3"));
    QCOMPARE(array[2].toObject().value("rwVersion").toString(), QStringLiteral("3.3.0.2"));
    QCOMPARE(array[5].toObject().value("type").toString(), QStringLiteral("COL3"));
    QVERIFY(array[5].toObject().value("rwVersion").isNull());
    // Without --long, no new fields.
    r = RunCli(dir.path(), {"list", "--json", "a.img"});
    QVERIFY(!QJsonDocument::fromJson(r.out.toUtf8()).array()[0].toObject().contains("type"));

    // Plain info reads the directory alone; --types reads every entry's first bytes.
    r = RunCli(dir.path(), {"info", "a.img"});
    QCOMPARE(r.exitCode, 0);
    // Plain info must print neither kind of line that --types adds.
    QVERIFY2(!r.out.contains("type ") && !r.out.contains("RenderWare version"), qPrintable(r.out));
    r = RunCli(dir.path(), {"info", "a.img", "--types"});
    QCOMPARE(r.exitCode, 0);
    // The counts close the output, sorted by code point so that upper-case names come first.
    // Clump: 3 covers car.dff, old.dff and xbox.dff, each of a different version.
    QVERIFY2(r.out.endsWith(Lines({"type ANP3: 1", "type COL3: 1", "type Clump: 3",
                                   "type Texture Dictionary: 1", "type bnry: 1", "type chunk 0x2B: 1",
                                   "type data: 1", "type empty: 1", "RenderWare version 3.1.0.0: 1",
                                   "RenderWare version 3.5.0.0: 1", "RenderWare version III: 1",
                                   "RenderWare version SA: 1", "RenderWare version VC: 1"})),
             qPrintable(r.out));
}

void TestCliToolkit::checkStrict_data()
{
    AddVersionRows();
}

void TestCliToolkit::checkStrict()
{
    QFETCH(int, version);
    const quint32 sa = PackedLibraryId(0x36003);
    // The first data sector: 0 for version 1 and 1 for version 2 here. Every offset below is
    // counted from it.
    const quint32 first = version == 1 ? 0 : 1;
    // The layout is ok.dff at +0, car.dff at +1, map.col at +2, big.dff at +3, early.ifp at +4 and
    // late.txd at +6. Sector +5 stays empty, and late.txd, listed before early.ifp, lies after it.
    QVERIFY(WriteArchive(path("a.img"), version,
                         {{"ok.dff", WellFormedRw(0x10, 100, sa), first},
                          {"car.dff", WellFormedRw(0x16, 100, sa), first + 1},
                          {"map.col", Magic("ANPK"), first + 2},
                          {"big.dff", RwChunk(0x10, 4000, sa, 100), first + 3},
                          {"late.txd", WellFormedRw(0x16, 100, sa), first + 6},
                          {"early.ifp", Magic("ANP3"), first + 4}}));
    CliResult r = RunCli(dir.path(), {"check", "--strict", "a.img"});
    QCOMPARE(r.err, QString());
    // ok.dff raises nothing. car.dff holds a Texture Dictionary under a .dff name. big.dff's chunk
    // declares 4000 body bytes, 4012 with its 12-byte header, beyond its single 2048-byte sector.
    // The gap and the wrong order are each reported once, naming the entry on the other side.
    QCOMPARE(r.out,
             Lines({"entry 1 (car.dff): holds Texture Dictionary, not what its extension says",
                    "entry 2 (map.col): holds ANPK, not what its extension says",
                    "entry 3 (big.dff): its RenderWare chunk of 4012 bytes runs past the end of the "
                    "entry (2048 bytes)",
                    "entry 4 (late.txd): unused sectors lie between the data of entry 5 (early.ifp) and "
                    "its own",
                    "entry 5 (early.ifp): its data lies before the data of entry 4 (late.txd), listed "
                    "before it",
                    "6 entries checked, 5 problems found"}));
    QCOMPARE(r.exitCode, 1);
    // Plain check does not look at any of this.
    r = RunCli(dir.path(), {"check", "a.img"});
    // All five findings come only with --strict, so plain check finds none and exits 0.
    QCOMPARE(r.out, QStringLiteral("6 entries checked, 0 problems found\n"));
    QCOMPARE(r.exitCode, 0);
}

void TestCliToolkit::sourcesOnReadOnlyMediaAreRead_data()
{
    AddVersionRows();
}

void TestCliToolkit::sourcesOnReadOnlyMediaAreRead()
{
    QFETCH(int, version);
    QVERIFY(QDir(dir.path()).mkpath("disk"));
    QVERIFY(WriteArchive(path("disk/a.img"), version, TypedItems()));
    // b.img is of the other version. t.img, outside disk, is the writable target of add.
    QVERIFY(WriteArchive(path("disk/b.img"), 3 - version, {{"car.dff", Pattern(1, 100)}}));
    QVERIFY(WriteArchive(path("t.img"), version, {{"x.dat", Pattern(2, 100)}}));
    // Makes disk readable at ro without write access. The test is skipped where that cannot be
    // done.
    const ReadOnlyFolder readOnly(path("disk"), path("ro"));
    if (!readOnly.made)
        QSKIP(ReadOnlyFolder::kCannotMake);
    // Commands name the archives relative to the working folder, as ro/a.img and so on.
    const QString ro = QFileInfo(readOnly.path()).fileName();
    const auto files = FolderSnapshot(path("disk"));
    // Uses each command once with a read-only archive as its source. convert and extract write
    // into the working folder, and add writes into t.img.
    const QList<QStringList> commands = {
        {"diff", ro + "/a.img", ro + "/b.img"},       {"convert", ro + "/a.img", "new.img", "--version", "1"},
        {"add", "t.img", "--from", ro + "/b.img"},    {"cat", ro + "/a.img", "car.dff"},
        {"list", "--long", ro + "/a.img"},            {"check", "--strict", ro + "/a.img"},
        {"extract", ro + "/a.img", "-o", ".", "--duplicates", "number"}};
    for (const QStringList &args : commands) {
        const CliResult r = RunCli(dir.path(), args);
        QCOMPARE(r.err, QString());
        // Every command must succeed without a message. diff exits 1 because the two archives
        // differ.
        QVERIFY2(r.exitCode == (args.first() == "diff" ? 1 : 0),
                 qPrintable(args.join(' ')));
    }
    // The conversion from the read-only source must be complete.
    QCOMPARE(RunCli(dir.path(), {"diff", ro + "/a.img", "new.img"}).exitCode, 0);
    // The files under disk must be unchanged.
    QCOMPARE(FolderSnapshot(path("disk")), files);
}

void TestCliToolkit::heldArchivesAreReadNotReplaced()
{
    QVERIFY(WriteArchive(path("a.img"), 2, {{"a.dff", Pattern(1, 100)}}));
    QVERIFY(WriteArchive(path("held.img"), 1, {{"b.dff", Pattern(2, 100)}}));
    ArchiveHolder holder;
    // Start must succeed before the snapshot, so the refusals below meet held.img while it is
    // held.
    QVERIFY(holder.Start(path("held.img")));
    const auto before = FolderSnapshot(dir.path());
    // Another writer has it open: it is not replaced under it, nor changed.
    CliResult r = RunCli(dir.path(), {"convert", "a.img", "held.img", "--version", "1", "--force"});
    // The target is refused even with --force, with status 1.
    QCOMPARE(r.err, kErr + "IMG file held.img is in use by another program\n");
    QCOMPARE(r.exitCode, 1);
    // Used as the target of add, the held archive is refused in the same way.
    r = RunCli(dir.path(), {"add", "held.img", "--from", "a.img"});
    QCOMPARE(r.err, kErr + "IMG file held.img is in use by another program\n");
    QCOMPARE(r.exitCode, 1);
    // Neither refusal touched any file.
    QCOMPARE(FolderSnapshot(dir.path()), before);
    // As a source it is only read, which takes no lock.
    r = RunCli(dir.path(), {"diff", "held.img", "a.img"});
    // b.dff exists only in held.img and a.dff only in a.img.
    QCOMPARE(r.out, Lines({"- b.dff", "+ a.dff"}));
    QCOMPARE(r.exitCode, 1);
    r = RunCli(dir.path(), {"add", "a.img", "--from", "held.img"});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    // A convert from the held archive succeeds, and the copy must equal it.
    r = RunCli(dir.path(), {"convert", "held.img", "copy.img", "--version", "2"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(RunCli(dir.path(), {"diff", "held.img", "copy.img"}).exitCode, 0);
}

void TestCliToolkit::symbolicLinks()
{
    QVERIFY(WriteArchive(path("a.img"), 2, {{"a.dff", Pattern(1, 100)}}));
    QVERIFY(QDir(dir.path()).mkpath("real"));
    QVERIFY(WriteArchive(path("real/old.img"), 2, {{"old.dff", Pattern(2, 100)}}));
    // Checked in the test folder itself, after the fixtures exist, so the skip depends on the
    // folder's own filesystem.
    if (!FileLinks::SymbolicLinksWork(dir.path()))
        QSKIP(FileLinks::kNoSymbolicLinks);
    QVERIFY(FileLinks::MakeSymbolicLink(path("real/old.img"), path("link.img")));

    // A forced convert onto a link writes into the link's target; the link stays.
    const CliResult r = RunCli(dir.path(), {"convert", "a.img", "link.img", "--version", "2", "--force"});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    // link.img must still be a symbolic link, and real/old.img must now hold a.img's content.
    QVERIFY(QFileInfo(path("link.img")).isSymLink());
    QCOMPARE(RunCli(dir.path(), {"diff", "a.img", "real/old.img"}).exitCode, 0);
}

void TestCliToolkit::hardLinks()
{
    QVERIFY(WriteArchive(path("a.img"), 2, {{"a.dff", Pattern(1, 100)}}));
    // hard.img becomes a second name for a.img's file.
    QVERIFY(FileLinks::MakeHardLink(path("a.img"), path("hard.img")));
    const QByteArray source = ReadFile(path("a.img"));

    // A target with a further name keeps it: both names show the new archive.
    QVERIFY(WriteArchive(path("target.img"), 1, {{"old.dff", Pattern(3, 100)}}));
    // other.img becomes a second name for target.img's file.
    QVERIFY(FileLinks::MakeHardLink(path("target.img"), path("other.img")));
    CliResult r = RunCli(dir.path(), {"convert", "a.img", "target.img", "--version", "2", "--force"});
    QCOMPARE(r.err, QString());
    // other.img must show the converted archive. This proves the forced convert wrote into the
    // shared file instead of putting a new file under target.img alone.
    QCOMPARE(RunCli(dir.path(), {"diff", "a.img", "other.img"}).exitCode, 0);
    // Another name of the source is the source.
    r = RunCli(dir.path(), {"convert", "a.img", "hard.img", "--version", "2", "--force"});
    // hard.img is recognised as the source file even though the names differ, and the refusal
    // holds with --force.
    QCOMPARE(r.err, kErr + "target hard.img is the source IMG file\n");
    QCOMPARE(r.exitCode, 1);
    r = RunCli(dir.path(), {"add", "a.img", "--from", "hard.img"});
    // The same file under another name is refused as a --from source.
    QCOMPARE(r.err, kErr + "source IMG file hard.img is the same as the target\n");
    QCOMPARE(r.exitCode, 1);
    // None of these runs may alter a.img.
    QCOMPARE(ReadFile(path("a.img")), source);
}

int main(int argc, char *argv[])
{
    int holderExit = 0;
    // When HoldArchiveIfAsked reports that it handled the run, main returns the status it set
    // straight away, before QCoreApplication is made or any test runs.
    if (HoldArchiveIfAsked(&holderExit))
        return holderExit;
    QCoreApplication app(argc, argv);
    TestCliToolkit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cli_toolkit.moc"
