/*
 * Runs the command-line tool as a separate process against archives and files laid out in one
 * temporary folder, and compares its exit status, both output streams and the resulting bytes on
 * disk with expected values. Each test slot is data-driven: its _data companion adds rows, and the
 * slot fetches a row, resets the shared folder through EmptyFolder or Prepare, runs the tool
 * through RunCli, then checks the result. Changes on disk are checked either by comparing
 * FolderSnapshot taken before and after the run, or by reading the directory back with ReadRecords
 * and VerifyContents. Every row starts from a freshly emptied folder, so rows never see each
 * other's leftovers, and a snapshot must always be taken after Prepare and before the run it
 * guards.
 */
#include "ArchiveFixtures.h"
#include "CliRunner.h"
#include "HiddenFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Fixtures;
using Records = std::vector<Record>;
// Registers the record vector with the meta-type system, so QTest::addColumn<Records> and
// QFETCH(Records, …) can carry whole archive layouts in extract and check rows.
Q_DECLARE_METATYPE(Records)

namespace {

// Entry 1 lies behind a gap of two sectors, so a rebuild moves it; entry 2 has
// size 0 and shares its offset with entry 3, as in stock archives.
const Records kRecords = {
    {1, 2, "gang01.DFF"}, {5, 1, "Generic.txd", 0xBEEF}, {6, 0, "empty.col"}, {6, 1, "树木.dff"}};

// 5000 bytes need three 2048-byte sectors (4096 < 5000 ≤ 6144), which is why new.bin appears with
// size 3 in the expected directories; the first argument 51 differs from the entry numbers 0–3
// that VerifyArchive passes to Pattern.
const QByteArray kNewBin = Pattern(51, 5000);
// 100 bytes fit in one sector, so an imported GENERIC.TXD shows size 1 wherever it lands.
const QByteArray kGenericTxd = Pattern(50, 100);
// Used by the add row that expects exit status 1 and a "too long" message, with the folder left
// byte for byte unchanged.
const char *const kLongName = "abcdefghijklmnopqrstuvwx.bin"; // 28 bytes

// An empty list yields an empty string rather than a lone newline, matching a tool that prints
// nothing at all; otherwise every line, the last included, ends in a newline.
QString Lines(const QStringList &lines)
{
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The table as `list` prints it for kRecords, in the given order of entries.
QString Listing(const QList<int> &order)
{
    // Built in the order given, so the caller's index list is the expected output order of the
    // tool.
    QStringList lines;
    for (int i : order) {
        const Record &r = kRecords[size_t(i)];
        // Columns are name, size at two per 2048-byte sector, the entry's directory index and the
        // byte offset; for Generic.txd {5, 1} this gives "Generic.txd\t2\t1\t10240". The qint64
        // cast keeps offset × 2048 from overflowing int for large sector numbers.
        lines << QStringLiteral("%1\t%2\t%3\t%4")
                     .arg(QString::fromUtf8(r.name))
                     .arg(r.size * 2)
                     .arg(i)
                     .arg(qint64(r.offset) * 2048);
    }
    // A listing with no rows therefore compares equal to empty standard output.
    return Lines(lines);
}

// Expected `info` output for the four kRecords entries. The data file is 7 sectors (14336 bytes),
// because the last entry ends at sector 6 + 1. Referenced bytes are 4 sectors (2 + 1 + 0 + 1) =
// 8192.
QString Info(int version, bool types)
{
    // Four 32-byte records give 128 bytes; version 2 adds an 8-byte header before them, giving
    // 136.
    const qint64 directory = version == 1 ? 4 * 32 : 8 + 4 * 32;
    // Unused: version 1 sector 0; version 2 the header sector behind the records; both the gap.
    const qint64 unused = (version == 1 ? 2048 : 2048 - directory) + 2 * 2048;
    QString text = QStringLiteral("version: %1\nentries: 4\ndata file bytes: 14336\ndirectory bytes: %2\n"
                                  "bytes referenced by entries: 8192\nbytes not referenced: %3\n")
                       .arg(version)
                       .arg(directory)
                       .arg(unused);
    // Only version 2 reports free slots: (2048 − 8) / 32 = 63 records fit in the first sector, and
    // 4 are in use, leaving 59.
    if (version == 2)
        text += QStringLiteral("free directory slots: 59\n");
    // The fixture's entries hold patterns, and empty.col nothing.
    return types ? text + QStringLiteral("type data: 3\ntype empty: 1\n") : text;
}

} // namespace

// Each private slot with a _data twin runs once per row added there, in the shared dir. The
// helpers below rebuild that folder before each run.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void create_data();
    void create();
    void extract_data();
    void extract();
    void helpForEveryCommand_data();
    void helpForEveryCommand();
    void entriesSharingAName_data();
    void entriesSharingAName();
    void checkFindsProblems_data();
    void checkFindsProblems();
    void listJson_data();
    void listJson();
    void listShowsNamesAsStored();
    void roundTrip_data();
    void roundTrip();
    void pathsBeyondTheCodePage_data();
    void pathsBeyondTheCodePage();
    void progressOnlyOnATerminal_data();
    void progressOnlyOnATerminal();

private:
    // Leaves dir existing but empty; every slot calls it first, directly or through Prepare.
    void EmptyFolder();
    // Version 0 lays out only the input folders and files; 1 or 2 also writes a.img from kRecords
    // in that format.
    void Prepare(int version);
    // The records on disk as "name offset size", and every entry's bytes as they should be.
    void VerifyArchive(int version, const QStringList &records);
    // Resolves a path relative to the temporary folder, the same folder the tool runs in, so
    // relative arguments in rows name the same files.
    QString path(const QString &name) const { return dir.filePath(name); }

    // One folder for every row; it is wiped and recreated rather than replaced, so QTemporaryDir
    // still removes it when the test object is destroyed.
    QTemporaryDir dir;
};

// Under Wine a program that has just ended may hold its working folder a moment
// longer (Windows refuses to remove a folder in use), so removal is tried again.
void TestCli::EmptyFolder()
{
    // A failed temporary-folder creation would make every later step meaningless, so the row stops
    // here.
    QVERIFY(dir.isValid());
    // Retries the removal for up to 5000 ms instead of failing on the first refusal.
    QTRY_VERIFY_WITH_TIMEOUT(QDir(dir.path()).removeRecursively(), 5000);
    // Recreates the same path, so dir.path() stays valid for path() and RunCli.
    QVERIFY(QDir().mkpath(dir.path()));
}

void TestCli::Prepare(int version)
{
    EmptyFolder();
    // The .img is written before the other files, so a snapshot taken after Prepare includes it.
    if (version > 0)
        QVERIFY(version == 1 ? WriteVer1(path("a.img"), kRecords) : WriteVer2(path("a.img"), kRecords));
    // "emptydir" backs the empty-folder add row, "long" holds the overlong name, and "out" is the
    // target most extract rows need to exist.
    for (const char *folder : {"in/sub", "long", "emptydir", "out"})
        QVERIFY(QDir(dir.path()).mkpath(folder));
    // Upper-case name on purpose: it matches Generic.txd with ASCII case ignored, so adding it
    // replaces that entry instead of appending a fifth one.
    QVERIFY(WriteFile(path("in/GENERIC.TXD"), kGenericTxd));
    QVERIFY(WriteFile(path("in/new.bin"), kNewBin));
    // The folder-import row expects this hidden file to be skipped; the expected directory
    // "imported" has no entry for it.
    QVERIFY(WriteHiddenFile(path("in/.hidden"), "hidden"));
    // Lies one level down; a folder import takes only the folder's own plain files, so deep.bin
    // never appears in "imported".
    QVERIFY(WriteFile(path("in/sub/deep.bin"), "deep"));
    QVERIFY(WriteFile(path("long/") + kLongName, "long"));
}

void TestCli::VerifyArchive(int version, const QStringList &records)
{
    QStringList actual;
    // Reads the directory back from disk and formats each record exactly as the rows spell it, so
    // a mismatch shows as a readable list difference.
    for (const Record &r : ReadRecords(path("a.img"), version))
        actual << QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(r.name)).arg(r.offset).arg(r.size);
    QCOMPARE(actual, records);

    // Maps every name a row may expect to the bytes its data should hold.
    QMap<QByteArray, QByteArray> content;
    // Entry i of kRecords was written as Pattern(i, …) over its whole sectors, so an untouched or
    // moved entry must still hold exactly that.
    for (size_t i = 0; i < kRecords.size(); ++i)
        content.insert(kRecords[i].name, Pattern(int(i), kRecords[i].size * SECTOR_SIZE));
    // A renamed entry keeps its data, so road.txd must hold what Generic.txd held.
    content.insert("road.txd", content.value("Generic.txd"));
    // Imported files hold what Prepare wrote into "in"; sector padding is left to VerifyContents
    // to judge.
    content.insert("GENERIC.TXD", kGenericTxd);
    content.insert("new.bin", kNewBin);
    Contents expected;
    for (const QString &line : records) {
        // The name is the first space-separated field and the size is the third, giving for
        // "new.bin 8 3" the name new.bin and size 3.
        const QByteArray name = line.section(' ', 0, 0).toUtf8();
        // Fails with the unexpected name as the message rather than comparing against empty
        // content.
        QVERIFY2(content.contains(name), name.constData());
        expected.push_back({name, quint16(line.section(' ', 2).toUInt()), content.value(name)});
    }
    // An empty string means every entry's bytes matched; any other text is the description of the
    // first mismatch.
    const QString problem = VerifyContents(path("a.img"), version, expected);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestCli::commands_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // The records afterwards as "name offset size"; empty: every file in the folder unchanged.
    QTest::addColumn<QStringList>("records");

    // Empty list: the row expects the whole folder, archive included, unchanged byte for byte.
    const QStringList same;
    for (int v : {1, 2}) {
        const QByteArray tag = "v" + QByteArray::number(v) + " ";
        const QStringList sorted = {"gang01.DFF 1 2", "Generic.txd 5 1", "empty.col 6 0", "树木.dff 6 1"};
        // A folder's files come in name order ignoring case: GENERIC.TXD before new.bin.
        const QStringList imported = {"gang01.DFF 1 2", "GENERIC.TXD 7 1", "empty.col 6 0", "树木.dff 6 1",
                                      "new.bin 8 3"};

        // The version 2 Info text additionally carries the free-slot line.
        QTest::newRow(tag + "info") << v << QStringList{"info", "a.img"} << 0 << Info(v, false) << "" << same;
        QTest::newRow(tag + "info --types")
            << v << QStringList{"info", "a.img", "--types"} << 0 << Info(v, true) << "" << same;
        // Without --sort, entries come in directory order.
        QTest::newRow(tag + "list") << v << QStringList{"list", "a.img"} << 0 << Listing({0, 1, 2, 3}) << ""
                                    << same;
        // Byte order puts upper-case "Generic" before "empty" and "gang01", and the UTF-8 Chinese
        // name last, giving entries 1, 2, 0, 3.
        QTest::newRow(tag + "list --sort name (case-sensitive)")
            << v << QStringList{"list", "a.img", "--sort", "name"} << 0 << Listing({1, 2, 0, 3}) << ""
            << same;
        // Sizes 2, 1, 0, 1 sort to empty.col (0), then Generic.txd and 树木.dff (both 1, kept in
        // directory order), then gang01.DFF (2).
        QTest::newRow(tag + "list --sort size, ties in directory order")
            << v << QStringList{"list", "--sort=size", "a.img"} << 0 << Listing({2, 1, 3, 0}) << "" << same;
        // The offsets 1, 5, 6, 6 are already ascending, and the two entries at 6 keep directory
        // order, so the listing equals the unsorted one.
        QTest::newRow(tag + "list --sort offset") << v << QStringList{"list", "a.img", "--sort", "offset"}
                                                  << 0 << Listing({0, 1, 2, 3}) << "" << same;
        // gang01.DFF drops out: it ends in upper-case DFF and starts with lower-case g, so neither
        // alternative matches when case counts.
        QTest::newRow(tag + "list --regex, case-sensitive")
            << v << QStringList{"list", "a.img", "--regex", "dff$|^G"} << 0 << Listing({1, 3}) << "" << same;
        QTest::newRow(tag + "check, clean")
            << v << QStringList{"check", "a.img"} << 0 << "4 entries checked, 0 problems found\n"
            << "" << same;

        // Files are imported in argument order: new.bin goes to sectors 7–9 behind the old data
        // end, then GENERIC.TXD goes to 10 while keeping Generic.txd's slot in the directory.
        QTest::newRow(tag + "add files")
            << v << QStringList{"add", "a.img", "in/new.bin", "in/GENERIC.TXD"} << 0 << ""
            << ""
            << QStringList{"gang01.DFF 1 2", "GENERIC.TXD 10 1", "empty.col 6 0", "树木.dff 6 1",
                           "new.bin 7 3"};
        // The hidden file and the subfolder's file are left out; GENERIC.TXD comes before new.bin,
        // so it takes sector 7.
        QTest::newRow(tag + "add a folder: its plain files in name order")
            << v << QStringList{"add", "a.img", "in"} << 0 << ""
            << "" << imported;
        QTest::newRow(tag + "add a name of 24 bytes")
            << v << QStringList{"add", "a.img", QString("long/") + kLongName} << 1 << ""
            << QStringLiteral("ostrevale-cli: file name %1 is too long\n").arg(kLongName) << same;
        // One bad path cancels the whole command, so the existing new.bin is not imported either
        // and the folder stays unchanged.
        QTest::newRow(tag + "add a missing file: nothing imported")
            << v << QStringList{"add", "a.img", "in/new.bin", "in/nope"} << 1 << ""
            << "ostrevale-cli: in/nope: no such file or folder\n"
            << same;
        // A folder with nothing importable is an error (exit status 1), not a silent success.
        QTest::newRow(tag + "add an empty folder") << v << QStringList{"add", "a.img", "emptydir"} << 1 << ""
                                                   << "ostrevale-cli: no files to import\n"
                                                   << same;

        // "树木.DFF" matches "树木.dff" because only the ASCII letters are compared without case; the
        // remaining entries keep their offsets, since delete does not compact.
        QTest::newRow(tag + "delete, ASCII case ignored")
            << v << QStringList{"delete", "a.img", "GANG01.dff", "树木.DFF"} << 0 << ""
            << "" << QStringList{"Generic.txd 5 1", "empty.col 6 0"};
        // Every unknown name gets its own line, and the known gang01.dff is kept too, because the
        // command is all or nothing.
        QTest::newRow(tag + "delete with an unknown name: nothing deleted")
            << v << QStringList{"delete", "a.img", "gang01.dff", "nope.txd", "other"} << 1 << ""
            << "ostrevale-cli: no entry named 'nope.txd'\nostrevale-cli: no entry named 'other'\n"
            << same;

        // The old name is matched without regard to ASCII case; the entry keeps offset 5 and size
        // 1 under its new name.
        QTest::newRow(tag + "rename")
            << v << QStringList{"rename", "a.img", "GENERIC.TXD", "road.txd"} << 0 << ""
            << "" << QStringList{"gang01.DFF 1 2", "road.txd 5 1", "empty.col 6 0", "树木.dff 6 1"};
        // The clash check ignores case as well: GANG01.dff collides with gang01.DFF.
        QTest::newRow(tag + "rename onto another entry's name")
            << v << QStringList{"rename", "a.img", "Generic.txd", "GANG01.dff"} << 1 << ""
            << "ostrevale-cli: file name GANG01.dff already exists\n"
            << same;
        // Eight three-byte UTF-8 characters make 24 bytes, which the tool rejects.
        QTest::newRow(tag + "rename to 24 bytes")
            << v << QStringList{"rename", "a.img", "empty.col", "树木树木树木树木"} << 1 << ""
            << "ostrevale-cli: file name 树木树木树木树木 is too long\n"
            << same;
        // Exit status 1 and the folder unchanged, like the unknown names in delete.
        QTest::newRow(tag + "rename an unknown entry")
            << v << QStringList{"rename", "a.img", "x", "y"} << 1 << ""
            << "ostrevale-cli: no entry named 'x'\n"
            << same;

        // Version 1 closes the two-sector gap by moving the later entries down to sector 3.
        // Version 2 instead moves gang01.DFF up to sector 3 and leaves the others in place. In
        // both layouts the empty entry still shares its offset with 树木.dff.
        QTest::newRow(tag + "rebuild")
            << v << QStringList{"rebuild", "a.img"} << 0 << ""
            << ""
            << (v == 1 ? QStringList{"gang01.DFF 1 2", "Generic.txd 3 1", "empty.col 4 0", "树木.dff 4 1"}
                       : QStringList{"gang01.DFF 3 2", "Generic.txd 5 1", "empty.col 6 0", "树木.dff 6 1"});

        // Wrong usage: exit status 2, and not a byte changes.
        const auto usage = [&](const char *name, const QStringList &args, const QString &err) {
            // Every misuse row expects exit status 2, empty standard output and an unchanged
            // folder.
            QTest::newRow(tag + "wrong usage: " + name) << v << args << 2 << "" << err << same;
        };
        // Misuse tied to one command points at that command's own help.
        const QString tryCommand = QStringLiteral("Try 'ostrevale-cli %1 --help'.\n");
        // "*" only requires the error text to start with the program prefix or "Usage: ", leaving
        // the exact wording free.
        usage("no command", {}, "*");
        usage("unknown command", {"frobnicate", "a.img"},
              "ostrevale-cli: unknown command 'frobnicate'\nTry 'ostrevale-cli --help'.\n");
        usage("unknown option", {"delete", "a.img", "gang01.DFF", "--frob"},
              "ostrevale-cli: Unknown option 'frob'.\n" + tryCommand.arg("delete"));
        usage("add without paths", {"add", "a.img"}, "*");
        usage("delete without names", {"delete", "a.img"}, "*");
        usage("rename without a new name", {"rename", "a.img", "gang01.DFF"}, "*");
        usage("info with an extra argument", {"info", "a.img", "more"}, "*");
        // --json belongs to list, so rebuild must refuse it instead of ignoring it.
        usage("option of another command", {"rebuild", "a.img", "--json"}, "*");
        usage("list --sort bad", {"list", "a.img", "--sort", "date"},
              "ostrevale-cli: --sort must be name, size, offset or number, not 'date'\n" +
                  tryCommand.arg("list"));
        usage("invalid --regex", {"list", "a.img", "--regex", "("}, "*");
        usage("extract without -o", {"extract", "a.img", "gang01.DFF"},
              "ostrevale-cli: extract needs -o FOLDER\n" + tryCommand.arg("extract"));
        usage("extract with names and --regex",
              {"extract", "a.img", "-o", "out", "--regex", "g", "gang01.DFF"}, "*");
        usage("create without --version", {"create", "new.img"}, "*");
        usage("create --version 3", {"create", "new.img", "--version", "3"}, "*");
        usage("add --quiet without paths", {"add", "--quiet", "a.img"}, "*");
    }

    // A missing archive is reported, never created.
    for (const char *command : {"info", "list", "check", "rebuild"})
        QTest::newRow(QByteArray("missing archive: ") + command)
            << 0 << QStringList{command, "missing.img"} << 1 << ""
            << "ostrevale-cli: missing.img: no such archive\n"
            << same;
    // Version 0 rows have no a.img at all. The add must not create the archive it was given.
    QTest::newRow("missing archive: add") << 0 << QStringList{"add", "missing.img", "in/new.bin"} << 1 << ""
                                          << "ostrevale-cli: missing.img: no such archive\n"
                                          << same;
    // The message names the companion file beside the given path that the tool looked for and did
    // not find.
    QTest::newRow("a file that is no archive") << 0 << QStringList{"list", "in/new.bin"} << 1 << ""
                                               << "ostrevale-cli: in/new.bin: not an IMG archive (no version "
                                                  "2 header, and no in/new.dir beside it)\n"
                                               << same;
#ifdef Q_OS_WIN
    // Windows has no bash to complete for: there the word is no command.
    QTest::newRow("no bash completion on Windows")
        << 0 << QStringList{"--completion", "bash"} << 2 << ""
        << "ostrevale-cli: unknown command '--completion'\nTry 'ostrevale-cli --help'.\n" << same;
#endif
}

// Runs one row of commands_data: run the tool, compare its exit status and output, then compare
// either the whole folder or the archive's directory and contents.
void TestCli::commands()
{
    QFETCH(int, version);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QStringList, records);

    Prepare(version);
    // Taken after Prepare so that only changes made by the tool itself can differ.
    const auto before = FolderSnapshot(dir.path());
    const CliResult result = RunCli(dir.path(), args);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.out, out);
    // "*" rows accept any message with one of the two prefixes; the failure message shows what was
    // actually printed.
    if (err != QLatin1String("*"))
        QCOMPARE(result.err, err);
    else
        QVERIFY2(result.err.startsWith(QStringLiteral("ostrevale-cli: ")) ||
                     result.err.startsWith(QStringLiteral("Usage: ")),
                 qPrintable(result.err));

    // Rows expecting no change compare every file and folder, hidden ones included, and end here.
    if (records.isEmpty()) {
        QCOMPARE(FolderSnapshot(dir.path()), before);
        return;
    }
    // A changed archive must have the listed records and bytes, and the tool's own check must then
    // find no problems in it.
    VerifyArchive(version, records);
    const CliResult check = RunCli(dir.path(), {"check", "a.img"});
    QCOMPARE(check.exitCode, 0);
}

// Rows for create, run in an otherwise empty folder.
void TestCli::create_data()
{
    QTest::addColumn<QStringList>("args");
    // Each pre-existing file holds the three bytes "old", hence the expected "new.img 3" or
    // "new.dir 3" when it survives.
    QTest::addColumn<QStringList>("existing"); // files there before, each holding "old"
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");
    // Listed in QMap key order, which is the snapshot's sorted relative path order.
    QTest::addColumn<QStringList>("files"); // every file afterwards, as "name size"

    // Version 1 produces two empty files, the archive and its .dir.
    QTest::newRow("version 1") << QStringList{"create", "new.img", "--version", "1"} << QStringList() << 0
                               << "" << QStringList{"new.dir 0", "new.img 0"};
    // Opened once after creating, as the window does: the header sector is on disk.
    QTest::newRow("version 2") << QStringList{"create", "--version=2", "new.img"} << QStringList() << 0 << ""
                               << QStringList{"new.img 2048"};
    QTest::newRow("an existing archive is left alone")
        << QStringList{"create", "new.img", "--version", "2"} << QStringList{"new.img"} << 1
        << "ostrevale-cli: new.img already exists; --force replaces it\n"
        << QStringList{"new.img 3"};
    QTest::newRow("version 1 leaves an existing .dir alone")
        << QStringList{"create", "new.img", "--version", "1"} << QStringList{"new.dir"} << 1
        << "ostrevale-cli: new.dir already exists; --force replaces it\n"
        << QStringList{"new.dir 3"};
    QTest::newRow("version 2 does not touch a .dir")
        << QStringList{"create", "new.img", "--version", "2"} << QStringList{"new.dir"} << 0 << ""
        << QStringList{"new.dir 3", "new.img 2048"};
    QTest::newRow("--force replaces")
        << QStringList{"create", "new.img", "--version", "1", "--force"} << QStringList{"new.img", "new.dir"}
        << 0 << "" << QStringList{"new.dir 0", "new.img 0"};
    // No folder is created on the way, so nothing at all exists afterwards.
    QTest::newRow("folder does not exist")
        << QStringList{"create", "nowhere/new.img", "--version", "2"} << QStringList() << 1
        << "ostrevale-cli: creating nowhere/new.img failed\n"
        << QStringList();
}

// Runs one row of create_data and compares every file in the folder, with its size, against the
// row.
void TestCli::create()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, existing);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    QFETCH(QStringList, files);

    // No Prepare here: only the row's pre-existing files may be present, so the listing of every
    // file stays exact.
    EmptyFolder();
    for (const QString &f : existing)
        QVERIFY(WriteFile(path(f), "old"));
    const CliResult result = RunCli(dir.path(), args);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.err, err);
    QStringList actual;
    const auto after = FolderSnapshot(dir.path());
    // Folders would appear as "name/ 0", so a stray folder also fails the comparison.
    for (auto it = after.begin(); it != after.end(); ++it)
        actual << QStringLiteral("%1 %2").arg(it.key()).arg(it.value().size());
    QCOMPARE(actual, files);
    // A fresh version 2 archive must start with the eight header bytes checked here.
    if (files.contains("new.img 2048"))
        QCOMPARE(ReadFile(path("new.img")).left(8), QByteArray("VER2\0\0\0\0", 8));
}

// Rows for extract: the archive is written from the row's own records, and "written" names each
// output file with the entry whose data it must hold.
void TestCli::extract_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<Records>("records");
    QTest::addColumn<QStringList>("args"); // after "extract a.img"
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QStringList>("written"); // "file=entry": out/file holds entry's data

    for (int v : {1, 2}) {
        const QByteArray tag = "v" + QByteArray::number(v) + " ";
        // Listed in the case-sensitive name order of the output folder listing, not in directory
        // order.
        QTest::newRow(tag + "all") << v << kRecords << QStringList{"-o", "out"} << 0 << ""
                                   << QStringList{"Generic.txd=1", "empty.col=2", "gang01.DFF=0",
                                                  "树木.dff=3"};
        // Files take the stored names, so the request GENERIC.txd yields Generic.txd.
        QTest::newRow(tag + "by name, ASCII case ignored")
            << v << kRecords << QStringList{"--output", "out", "GENERIC.txd", "树木.DFF"} << 0 << ""
            << QStringList{"Generic.txd=1", "树木.dff=3"};
        // "^[eg]" matches empty.col and gang01.DFF, but not Generic.txd, whose G is upper case.
        QTest::newRow(tag + "by --regex") << v << kRecords << QStringList{"-o", "out", "--regex", "^[eg]"}
                                          << 0 << "" << QStringList{"empty.col=2", "gang01.DFF=0"};
        // A single unknown name stops the whole extraction, so even gang01.DFF is not written.
        QTest::newRow(tag + "an unknown name: nothing written")
            << v << kRecords << QStringList{"-o", "out", "gang01.DFF", "nope"} << 1
            << "ostrevale-cli: no entry named 'nope'\n"
            << QStringList();
        QTest::newRow(tag + "the folder does not exist")
            << v << kRecords << QStringList{"-o", "nowhere"} << 1
            << "ostrevale-cli: the output folder cannot be accessed\n"
            << QStringList();
        // Duplicate names: the first is written, the others reported.
        const Records twins = {{1, 1, "tree.txd"}, {2, 1, "a.dff"}, {3, 1, "TREE.txd"}, {4, 1, "tree.txd"}};
        // Exit status 1 even though a.dff and the first tree.txd are written.
        QTest::newRow(tag + "entries of one name")
            << v << twins << QStringList{"-o", "out"} << 1
            << "ostrevale-cli: entry 2 (TREE.txd) not extracted: same name "
               "as entry 0 (tree.txd)\n"
               "ostrevale-cli: entry 3 (tree.txd) not extracted: same name "
               "as entry 0 (tree.txd)\n"
            << QStringList{"a.dff=1", "tree.txd=0"};
        // Naming the twins writes only entry 0; the error text is checked only for its prefix.
        QTest::newRow(tag + "one name given for twins")
            << v << twins << QStringList{"-o", "out", "Tree.TXD"} << 1 << "*" << QStringList{"tree.txd=0"};
    }
}

// Runs one extract row, then checks that the archive is untouched and that out holds exactly the
// listed files with the right bytes.
void TestCli::extract()
{
    QFETCH(int, version);
    QFETCH(Records, records);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    QFETCH(QStringList, written);

    // Version 0, so the row's records can replace kRecords in a.img.
    Prepare(0);
    QVERIFY(version == 1 ? WriteVer1(path("a.img"), records) : WriteVer2(path("a.img"), records));
    // Extraction must leave the archive byte for byte as it was.
    const auto archiveBefore = ReadFile(path("a.img"));
    const CliResult result = RunCli(dir.path(), QStringList{"extract", "a.img"} + args);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.out, QString());
    if (err != QLatin1String("*"))
        QCOMPARE(result.err, err);
    QCOMPARE(ReadFile(path("a.img")), archiveBefore);

    QStringList expectedFiles;
    for (const QString &w : written)
        expectedFiles << w.section('=', 0, 0);
    // Hidden files count too, so any extra file the tool left behind fails the comparison.
    QCOMPARE(QDir(path("out")).entryList(QDir::Files | QDir::Hidden, QDir::Name), expectedFiles);
    for (const QString &w : written) {
        const int entry = w.section('=', 1).toInt();
        const Record &r = records[size_t(entry)];
        // Each file must hold the entry's full sectors: for gang01.DFF (entry 0, 2 sectors) that
        // is Pattern(0, 4096).
        QCOMPARE(ReadFile(path("out/" + w.section('=', 0, 0))), Pattern(entry, r.size * SECTOR_SIZE));
    }
}

// First help line expected for each command, after the common "Usage: ostrevale-cli [options] "
// prefix.
void TestCli::helpForEveryCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("usage");
    QTest::newRow("create") << "create"
                            << "create ARCHIVE.img";
    QTest::newRow("info") << "info"
                          << "info ARCHIVE.img";
    QTest::newRow("list") << "list"
                          << "list ARCHIVE.img";
    QTest::newRow("add") << "add"
                         << "add ARCHIVE.img PATH...";
    QTest::newRow("extract") << "extract"
                             << "extract ARCHIVE.img [NAME...]";
    QTest::newRow("delete") << "delete"
                            << "delete ARCHIVE.img NAME...";
    QTest::newRow("rename") << "rename"
                            << "rename ARCHIVE.img OLD NEW";
    QTest::newRow("rebuild") << "rebuild"
                             << "rebuild ARCHIVE.img";
    QTest::newRow("check") << "check"
                           << "check ARCHIVE.img";
    QTest::newRow("diff") << "diff"
                          << "diff A.img B.img";
    QTest::newRow("convert") << "convert"
                             << "convert ARCHIVE.img NEW.img";
    QTest::newRow("cat") << "cat"
                         << "cat ARCHIVE.img NAME";
}

// Checks each command's own help and that the top-level help mentions the command.
void TestCli::helpForEveryCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, usage);
    Prepare(1);
    const auto before = FolderSnapshot(dir.path());
    // Help wins over everything else on the line, and touches nothing.
    const CliResult result = RunCli(dir.path(), {command, "a.img", "--help"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.out.section('\n', 0, 0), "Usage: ostrevale-cli [options] " + usage);
    QVERIFY(result.out.contains("-h, --help"));
    QCOMPARE(FolderSnapshot(dir.path()), before);

    // The overview lists each command on its own line, indented by two spaces.
    const CliResult overview = RunCli(dir.path(), {"--help"});
    QCOMPARE(overview.exitCode, 0);
    QVERIFY(overview.out.contains(QStringLiteral("\n  %1 ").arg(command)));
}

// Rows for deleting and renaming when several entries share one name, ignoring ASCII case.
void TestCli::entriesSharingAName_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("records"); // afterwards, as "name offset size"
    for (int v : {1, 2}) {
        const QByteArray tag = "v" + QByteArray::number(v) + " ";
        // All three tree entries go (entries 0, 2 and 3), and a.dff keeps its offset 2.
        QTest::newRow(tag + "delete removes every entry of the name")
            << v << QStringList{"delete", "a.img", "tree.TXD"} << QStringList{"a.dff 2 1"};
        // Only entry 0 is renamed; the two later twins stay as they were.
        QTest::newRow(tag + "rename renames the first")
            << v << QStringList{"rename", "a.img", "TREE.TXD", "bush.txd"}
            << QStringList{"bush.txd 1 1", "a.dff 2 1", "TREE.txd 3 1", "tree.txd 4 1"};
    }
}

// Runs one row and checks the directory afterwards and that no data sector changed.
void TestCli::entriesSharingAName()
{
    QFETCH(int, version);
    QFETCH(QStringList, args);
    QFETCH(QStringList, records);
    Prepare(0);
    const Records twins = {{1, 1, "tree.txd"}, {2, 1, "a.dff"}, {3, 1, "TREE.txd"}, {4, 1, "tree.txd"}};
    QVERIFY(version == 1 ? WriteVer1(path("a.img"), twins) : WriteVer2(path("a.img"), twins));
    // Everything from the second sector on is the entries' data, which delete and rename must
    // leave in place.
    const QByteArray dataBefore = ReadFile(path("a.img")).mid(int(SECTOR_SIZE));
    const CliResult result = RunCli(dir.path(), args);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    QStringList actual;
    for (const Record &r : ReadRecords(path("a.img"), version))
        actual << QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(r.name)).arg(r.offset).arg(r.size);
    QCOMPARE(actual, records);
    QCOMPARE(ReadFile(path("a.img")).mid(int(SECTOR_SIZE)), dataBefore);
}

// Rows for check on archives with known faults, each reported as one line, then a summary.
void TestCli::checkFindsProblems_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<Records>("records");
    QTest::addColumn<QString>("out");

    // Entry 1 (sectors 2–3) overlaps entry 0 (1–2); A.DFF repeats a.dff's name; the 24-character
    // name fills its field; bad\xff.txd is invalid UTF-8. zero.col has size 0 at fine.col's
    // offset, which is not reported, and far.txd lies at sector 40.
    const Records broken = {
        {1, 2, "a.dff"},       {2, 2, "b.dff"},    {4, 1, "A.DFF"},    {5, 1, "abcdefghijklmnopqrstuvwx"},
        {6, 1, "bad\xff.txd"}, {7, 0, "zero.col"}, {7, 1, "fine.col"}, {40, 3, "far.txd"}};
    const QString common = "entry 1 (b.dff): its data overlaps the data of entry 0 (a.dff)\n"
                           "entry 2 (A.DFF): same name as entry 0 (a.dff)\n"
                           "entry 3 (abcdefghijklmnopqrstuvwx): the name has no terminating zero byte\n"
                           "entry 4 (bad\\xff.txd): the name is not valid UTF-8\n";
    for (int v : {1, 2}) {
        // The data file ends after sector 7: entry 7 lies far behind it.
        const QByteArray tag = "v" + QByteArray::number(v);
        // 40 × 2048 = 81920, while the file is cut to 8 sectors, 16384 bytes; together with the
        // four common faults, 5 problems.
        QString out =
            common +
            "entry 7 (far.txd): its 3 sectors from byte 81920 run past the end of the data file (16384 "
            "bytes)\n8 entries checked, 5 problems found\n";
        QTest::newRow(tag) << v << broken << out;
    }
    // under.dff at sector 0 lies under the version 2 directory itself; fine.dff at 1 is clean.
    QTest::newRow("v2 directory over data") << 2 << Records{{0, 1, "under.dff"}, {1, 1, "fine.dff"}}
                                            << "entry 0 (under.dff): the directory runs into its data at "
                                               "byte 0\n2 entries checked, 1 problem found\n";
}

// Writes the row's records, shortens the file, runs check and expects exit status 1 with the
// report on standard output.
void TestCli::checkFindsProblems()
{
    QFETCH(int, version);
    QFETCH(Records, records);
    QFETCH(QString, out);
    Prepare(0);
    const QString p = path("a.img");
    // Every version 2 row goes through the writer that puts the header over data, which the second
    // version 2 row relies on.
    QVERIFY(version == 1 ? WriteVer1(p, records) : WriteVer2HeaderOverData(p, records));
    // The fixtures place data for every entry; the far one must lie past the end.
    QVERIFY(QFile::resize(p, qMin<qint64>(QFileInfo(p).size(), 8 * SECTOR_SIZE)));
    const auto before = FolderSnapshot(dir.path());
    const CliResult result = RunCli(dir.path(), {"check", "a.img"});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, out);
    QCOMPARE(result.err, QString());
    // check must not change anything, even on a broken archive.
    QCOMPARE(FolderSnapshot(dir.path()), before);
}

// The entries expected in the JSON array, as indices into kRecords and in output order.
void TestCli::listJson_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<int>>("entries");
    for (int v : {1, 2}) {
        const QByteArray tag = "v" + QByteArray::number(v) + " ";
        QTest::newRow(tag + "all") << v << QStringList{"--json"} << QList<int>{0, 1, 2, 3};
        // The regex drops empty.col; by size Generic.txd and 树木.dff (1 each, in directory order)
        // come before gang01.DFF (2), giving 1, 3, 0.
        QTest::newRow(tag + "sorted by size and filtered")
            << v << QStringList{"--json", "--sort", "size", "--regex", "\\.(dff|DFF|txd)$"}
            << QList<int>{1, 3, 0};
    }
}

// Parses the JSON listing and compares each object's fields with the record it should describe.
void TestCli::listJson()
{
    QFETCH(int, version);
    QFETCH(QStringList, options);
    QFETCH(QList<int>, entries);
    Prepare(version);
    const CliResult result = RunCli(dir.path(), QStringList{"list", "a.img"} + options);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(doc.isArray());
    const QJsonArray array = doc.array();
    QCOMPARE(array.size(), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const Record &r = kRecords[size_t(entries[i])];
        const QJsonObject o = array[i].toObject();
        // QJsonObject::keys returns sorted keys, so this checks the exact key set regardless of
        // the order the tool writes them in.
        QCOMPARE(o.keys(), (QStringList{"name", "number", "offset", "reserved", "size"}));
        QCOMPARE(o["name"].toString(), QString::fromUtf8(r.name));
        // Unlike the table, JSON gives offset and size in sectors, compared directly with the
        // record.
        QCOMPARE(o["offset"].toVariant().toLongLong(), qint64(r.offset));
        QCOMPARE(o["size"].toInt(), int(r.size));
        QCOMPARE(o["reserved"].toInt(), int(r.reserved));
        // "number" is the entry's directory index, not its position in the filtered, sorted array.
        QCOMPARE(o["number"].toInt(), entries[i]);
    }
}

// Names with placeholders of QString::arg, JSON's special characters and a
// control character come out as stored, in both listings.
void TestCli::listShowsNamesAsStored()
{
    // Names containing arg() placeholders, a quote and backslash, and a tab must come out as
    // stored in both listings.
    Prepare(0);
    // "%2%1" would change if the name passed through QString::arg as a format, and the quote and
    // backslash need escaping in JSON.
    const Records records = {{1, 1, "pct%2%1.dff"}, {2, 1, "q\"b\\s.txd"}, {3, 1, "tab\tx.col"}};
    QVERIFY(WriteVer2(path("n.img"), records));
    const CliResult list = RunCli(dir.path(), {"list", "n.img"});
    QCOMPARE(list.exitCode, 0);
    // Each entry is one sector: size 2, offsets 2048, 4096, 6144 in bytes; the tab inside the
    // third name is printed raw.
    QCOMPARE(list.out,
             QStringLiteral("pct%2%1.dff\t2\t0\t2048\nq\"b\\s.txd\t2\t1\t4096\ntab\tx.col\t2\t2\t6144\n"));
    const CliResult json = RunCli(dir.path(), {"list", "n.img", "--json"});
    QCOMPARE(json.exitCode, 0);
    QJsonParseError error{};
    const QJsonArray array = QJsonDocument::fromJson(json.out.toUtf8(), &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(array.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(array[i].toObject()["name"].toString(), QString::fromUtf8(records[size_t(i)].name));
}

// Rows come from AddVersionRows; roundTrip fetches an int "version" from them.
void TestCli::roundTrip_data()
{
    AddVersionRows();
}

// Drives a whole create, add, delete, rebuild, check and extract sequence, then compares each
// extracted file with its source.
void TestCli::roundTrip()
{
    QFETCH(int, version);
    Prepare(0);
    QVERIFY(QDir(dir.path()).mkpath("mods"));
    // Sizes around the sector boundary, an empty file and a Chinese name.
    const QMap<QString, QByteArray> originals = {{"a.dff", Pattern(1, 5000)},     {"B.txd", Pattern(2, 2048)},
                                                 {"c.col", QByteArray()},         {"d.ifp", Pattern(4, 2049)},
                                                 {"树木.dff", Pattern(5, 70000)}, {"zz.bin", Pattern(6, 1)}};
    for (auto it = originals.begin(); it != originals.end(); ++it)
        QVERIFY(WriteFile(path("mods/" + it.key()), it.value()));

    // Order matters: each step works on the archive the previous one left, and D.IFP removes d.ifp
    // by case-insensitive match.
    const QStringList steps[] = {{"create", "r.img", "--version", QString::number(version)},
                                 {"add", "r.img", "mods"},
                                 {"delete", "r.img", "D.IFP"},
                                 {"rebuild", "r.img"},
                                 {"check", "r.img"},
                                 {"extract", "r.img", "-o", "out"}};
    for (const QStringList &step : steps) {
        const CliResult result = RunCli(dir.path(), step);
        // The failing step and its error text make up the failure message.
        QVERIFY2(result.exitCode == 0, qPrintable(step.join(' ') + ": " + result.err));
        QCOMPARE(result.err, QString());
    }

    // Sorted ignoring case, so B.txd sits between a.dff and c.col as the expected list has it.
    const QStringList exported = QDir(path("out")).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    QCOMPARE(exported, (QStringList{"a.dff", "B.txd", "c.col", "zz.bin", "树木.dff"}));
    for (const QString &name : exported) {
        const QByteArray original = originals.value(name);
        const QByteArray out = ReadFile(path("out/" + name));
        // Whole sectors come out; only the last entry of the data file may end sooner.
        QCOMPARE(out.left(original.size()), original);
        // For a.dff (5000 bytes) at most 3 × 2048 = 6144 bytes may come out.
        QVERIFY(out.size() <= qint64(BytesToSectors(original.size())) * SECTOR_SIZE);
    }
    const CliResult list = RunCli(dir.path(), {"list", "r.img"});
    // Five entries remain after the delete, one table line each.
    QCOMPARE(list.out.count('\n'), 5);
}

// Folder, archive and file names outside Western code pages, run for both versions: 6 rows.
void TestCli::pathsBeyondTheCodePage_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("file");
    // None of these is in a Windows ANSI code page of Western Europe; the last
    // needs two UTF-16 units for one character.
    const struct
    {
        // Row tag only; the other three fields become the row's QString columns.
        const char *tag;
        const char *folder;
        const char *archive;
        const char *file;
    } names[] = {{"Chinese", "模组", "gta3.img", "树木.dff"},
                 {"Greek", "Ελληνικά", "αρχείο.img", "δέντρο.dff"},
                 {"beyond 16 bits", "🌲", "森林🌲.img", "🌲.dff"}};
    for (int v : {1, 2})
        for (const auto &n : names)
            QTest::addRow("version %d, %s", v, n.tag)
                << v << QString::fromUtf8(n.folder) << QString::fromUtf8(n.archive) << QString::fromUtf8(n.file);
}

// Paths on the command line arrive whole, whatever the system's code page; names
// and messages come out as UTF-8, with the same exit statuses.
void TestCli::pathsBeyondTheCodePage()
{
    QFETCH(int, version);
    QFETCH(QString, folder);
    QFETCH(QString, archive);
    QFETCH(QString, file);
    Prepare(0);
    // The folder itself carries the unusual name, so every path the tool receives contains it.
    QVERIFY(QDir(dir.path()).mkpath(folder));
    QVERIFY(WriteFile(path(folder + '/' + file), kNewBin));
    const QString img = folder + '/' + archive;

    // create then add, each silent with exit status 0.
    for (const QStringList &args : {QStringList{"create", img, "--version", QString::number(version)},
                                    QStringList{"add", img, folder + '/' + file}}) {
        const CliResult result = RunCli(dir.path(), args);
        QCOMPARE(result.err, QString());
        QCOMPARE(result.out, QString());
        QCOMPARE(result.exitCode, 0);
    }
    QVERIFY(QFileInfo::exists(path(img)));
    // Only version 1 writes a .dir beside the archive, named from the archive's base name.
    QCOMPARE(QFileInfo::exists(path(folder + '/' + QFileInfo(archive).completeBaseName() + ".dir")), version == 1);

    const CliResult list = RunCli(dir.path(), {"list", img});
    QCOMPARE(list.err, QString());
    // kNewBin's 5000 bytes are 3 sectors, shown as 6; the first entry starts at byte 0 in version
    // 1 and behind the 2048-byte header in version 2.
    QCOMPARE(list.out, QStringLiteral("%1\t6\t0\t%2\n").arg(file).arg(version == 1 ? 0 : 2048));
    QCOMPARE(list.exitCode, 0);
    const CliResult json = RunCli(dir.path(), {"list", img, "--json"});
    // The JSON name must decode to the same non-ASCII text as the file it came from.
    QCOMPARE(QJsonDocument::fromJson(json.out.toUtf8()).array().at(0).toObject().value("name").toString(), file);

    // Extracted by its stored name into out, which Prepare created.
    const CliResult extracted = RunCli(dir.path(), {"extract", img, "-o", "out", file});
    QCOMPARE(extracted.err, QString());
    QCOMPARE(extracted.exitCode, 0);
    QCOMPARE(ReadFile(path("out/" + file)).left(kNewBin.size()), kNewBin);

    // A path that does not exist and also carries characters outside the code page; the error must
    // repeat it unchanged.
    const QString missing = folder + '/' + QStringLiteral("缺失") + file;
    const CliResult refused = RunCli(dir.path(), {"add", img, missing});
    QCOMPARE(refused.err, QStringLiteral("ostrevale-cli: %1: no such file or folder\n").arg(missing));
    QCOMPARE(refused.exitCode, 1);
    // The refused add leaves the single entry intact.
    const CliResult check = RunCli(dir.path(), {"check", img});
    QCOMPARE(check.out, QStringLiteral("1 entry checked, 0 problems found\n"));
    QCOMPARE(check.exitCode, 0);
}

// The expected final progress line on a terminal: a full bar of 24 marks, the count and, except
// for diff, the last name handled.
void TestCli::progressOnlyOnATerminal_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("shown"); // empty: nothing may appear on the terminal
    QTest::newRow("add") << QStringList{"add", "a.img", "in/new.bin", "in/GENERIC.TXD"}
                         << "[########################] 2/2 in/GENERIC.TXD";
    QTest::newRow("check") << QStringList{"check", "a.img"} << "[########################] 4/4 树木.dff";
    QTest::newRow("extract") << QStringList{"extract", "a.img", "-o", "out", "--regex", "^g"}
                             << "[########################] 1/1 gang01.DFF";
    QTest::newRow("rebuild") << QStringList{"rebuild", "a.img"} << "[########################] 4/4 树木.dff";
    // -q suppresses progress even on a terminal, so nothing may appear.
    QTest::newRow("check --quiet") << QStringList{"check", "-q", "a.img"} << "";
    QTest::newRow("convert") << QStringList{"convert", "a.img", "b.img", "--version", "1"}
                             << "[########################] 4/4 树木.dff";
    QTest::newRow("diff") << QStringList{"diff", "a.img", "a.img"} << "[########################] 4/4";
    QTest::newRow("diff --quiet") << QStringList{"diff", "--quiet", "a.img", "a.img"} << "";
}

// Gives the tool a pseudo-terminal as its error stream and reads what it drew there.
void TestCli::progressOnlyOnATerminal()
{
    QFETCH(QStringList, args);
    QFETCH(QString, shown);
    // The progress rows count 4 entries, matching the version 2 kRecords archive.
    Prepare(2);
#ifdef Q_OS_WIN
    // Marks shown as used, since the skip below returns before it is read.
    Q_UNUSED(shown);
    QSKIP("gives the program's error stream a POSIX pseudo-terminal; Windows has none, and Wine's "
          "pseudo console (CreatePseudoConsole) passes none of a program's output back");
#else
    // O_NOCTTY keeps the test process from taking this terminal as its controlling terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        QSKIP("this machine offers no pseudo-terminal");
    // Both calls must succeed before the terminal's second end can be opened by path.
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    // Path of the second end, which the child opens as its error stream.
    const QString terminal = QString::fromLocal8Bit(::ptsname(master));

    QProcess process;
    process.setWorkingDirectory(dir.path());
    // Only standard error is a terminal; standard output stays a pipe, so the check is specific to
    // the error stream.
    process.setStandardErrorFile(terminal);
    process.start(QStringLiteral(OSTREVALE_CLI_PATH), args);
    // Waits up to 300000 ms, the same limit RunCli uses.
    QVERIFY(process.waitForFinished(300000));
    QCOMPARE(process.exitCode(), 0);

    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // Non-blocking reads make the loop stop when nothing is left instead of waiting for more
    // output.
    QByteArray seen;
    char buffer[4096];
    // Ends when read returns 0 or -1, meaning the buffer is drained or the other end is closed.
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        seen.append(buffer, int(n));
    ::close(master);
    // Terminal output is decoded as UTF-8 so that names such as 树木.dff compare intact.
    const QString text = QString::fromUtf8(seen);
    if (shown.isEmpty()) {
        QCOMPARE(text, QString());
    } else {
        QVERIFY2(text.contains(shown), qPrintable(text));
        // The terminal turns the final newline into "\r\n", so the expected line must be the very
        // last thing written.
        QVERIFY2(text.endsWith(shown + "\r\n"), qPrintable(text));
    }
#endif
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
