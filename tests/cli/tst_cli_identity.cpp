// What a user of the real ostrevale-cli binary sees when an archive is a link,
// a private or hard-linked file, a .dir given by mistake, held by another
// writer, or lies on read-only media.

#include "ArchiveHolder.h"
#include "ArchiveWhole.h"
#include "CliRunner.h"
#include "ContentFixtures.h"
#include "FileAttributes.h"
#include "FileLinks.h"
#include "ReadOnlyFolder.h"
#include "TestFolder.h"

#include <QCryptographicHash>
#include <QStandardPaths>
#include <QtTest>

#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Fixtures;

namespace {

// Runs the built command-line program as a child process on archives laid out in a fresh folder,
// and judges each run by its exit code, its standard error text and the files it leaves. Each test
// writes an archive of the three records in kRecords and snapshots what it should hold. It then
// sets up one situation: links, kept traits, a holding process, a read-only view, another user or
// stopped leftovers. Last it runs commands through Cli and compares the archive with
// ArchiveIsWhole and the folder with FilesIn or Leftovers. init renews the folder before every row
// and writes src/new.dff, the file that ChangingCommand's add imports.
const std::vector<Record> kRecords = {{1, 3, "a.dff"}, {9, 2, "C.TXD"}, {4, 1, "d.ifp"}};
const QByteArray kNewContent = Pattern(50, 5000);

// The arguments of one changing command on `archive` and the entries expected after it.
QStringList ChangingCommand(const QString &command, const QString &archive, Contents *expected)
{
    // expected is edited in place to mirror the command. delete erases the first entry and rename
    // edits entry 0, so both rely on the snapshot listing a.dff first. Any other command string,
    // "rebuild" included, falls through to a rebuild and leaves expected as it was.
    if (command == "add") {
        expected->push_back(Imported("new.dff", kNewContent));
        return {"add", archive, "src/new.dff"};
    }
    if (command == "delete") {
        expected->erase(expected->begin());
        return {"delete", archive, "a.dff"};
    }
    if (command == "rename") {
        (*expected)[0].name = "renamed.dff";
        return {"rename", archive, "a.dff", "renamed.dff"};
    }
    return {"rebuild", archive};
}

#ifdef Q_OS_WIN
// Only these bits are compared, so any other attribute bit the file system sets on its own cannot
// make two reads differ.
const DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr const char *kNoKeptTraits = "this file system keeps no hidden or system attribute";

// The attributes a replacement must keep, and the access list.
QString KeptTraits(const QString &p)
{
    // The masked attributes are printed in hexadecimal and the access list as DaclOf reads it, so
    // two files compare equal when this one string matches.
    return QStringLiteral("attributes 0x%1, access %2")
        .arg(FileAttributesOf(p) & kKeptAttributes, 0, 16)
        .arg(DaclOf(p));
}

// Hidden, a system file, not indexed, and an access list of its own; the traits
// as they then read, or nothing when the file system keeps no attributes (one
// may keep some only: Wine drops "not indexed" and keeps no access lists).
QString GiveKeptTraits(const QString &p)
{
    // If hidden and system cannot be set, the empty result makes the caller skip the whole test.
    if (!ChangeFileAttributes(p, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
        return QString();
    // The result is not checked, because a file system may keep only some of these bits;
    // KeptTraits below records whatever stuck, and that reading is what the rebuild must
    // reproduce.
    ChangeFileAttributes(p, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    // The result of SetDacl is not checked either; the access list as read back afterwards is what
    // gets compared.
    SetDacl(p, QStringLiteral("D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;AU)(A;;FR;;;WD)"));
    return KeptTraits(p);
}
#else
constexpr const char *kNoKeptTraits = "this file system keeps no extended attributes";

QString KeptTraits(const QString &p)
{
    // Masking with 07777 drops the file-type bits and keeps permission, setuid, setgid and sticky
    // bits, printed in octal; after the chmod to 0600 below this reads "mode 600".
    const struct stat now = StatOf(p);
    return QStringLiteral("mode %1, owner %2, user.ostrevale %3")
        .arg(now.st_mode & 07777, 0, 8)
        .arg(now.st_uid)
        .arg(QString::fromUtf8(Attribute(p, "user.ostrevale")));
}

// A private mode, another owner (as root) and an extended attribute; the traits
// as they then read, or nothing when the file system keeps no extended attributes.
QString GiveKeptTraits(const QString &p)
{
    // A failure here is no lack of the file system: it shows as traits never kept.
    if (::chmod(QFile::encodeName(p).constData(), 0600) != 0)
        return QStringLiteral("chmod failed");
    // The owner is changed only when running with effective uid 0; otherwise the recorded owner
    // stays the current user and rebuildKeepsIdentity says so at its end.
    if (::geteuid() == 0 && ::chown(QFile::encodeName(p).constData(), 1234, 1234) != 0)
        return QStringLiteral("chown failed");
    // An empty string is the signal for "no extended attributes here", on which the caller skips.
    if (!SetAttribute(p, "user.ostrevale", "kept"))
        return QString();
    return KeptTraits(p);
}
#endif

} // namespace

class TestCliIdentity : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void linksStayLinks_data();
    void linksStayLinks();
    void rebuildKeepsIdentity_data();
    void rebuildKeepsIdentity();
    void hardLinksStayTogether_data();
    void hardLinksStayTogether();
    void oneFileIsNeverBothHalves_data();
    void oneFileIsNeverBothHalves();

    void concurrentAddsLoseNothing_data();
    void concurrentAddsLoseNothing();
    void heldArchiveRefusesChangesOnly_data();
    void heldArchiveRefusesChangesOnly();

    void readOnlyArchiveIsRead_data();
    void readOnlyArchiveIsRead();
    void anotherUsersReadableArchiveIsRead_data();
    void anotherUsersReadableArchiveIsRead();
    void infoLeavesAShortHeaderAlone();
    void pipeIsNeverWaitedOn();
    void unfinishedRebuildIsReadAndNoted();
    void checkTellsTheFilesAsTheyLie_data();
    void checkTellsTheFilesAsTheyLie();

private:
    // Resolves a name relative to the test folder, which is also the working directory of every
    // Cli run, so relative archive names in arguments match these paths.
    QString path(const QString &name) const { return dir.filePath(name); }
    CliResult Cli(const QStringList &args) const { return RunCli(dir.path(), args); }

    // Renewed by init before every row, so no row sees files left by another.
    TestFolder dir;
};

// Qt Test calls init before each row of each test slot; out is the target of every extract and
// must exist beforehand.
void TestCliIdentity::init()
{
    QVERIFY(dir.Renew());
    QVERIFY(QDir(dir.path()).mkpath("src"));
    QVERIFY(QDir(dir.path()).mkpath("out"));
    QVERIFY(WriteFile(path("src/new.dff"), kNewContent));
}

// Two versions, two layouts and four commands make sixteen rows.
void TestCliIdentity::linksStayLinks_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("linkedFolder"); // else linked files
    QTest::addColumn<QString>("command");
    for (int v : {1, 2})
        for (bool folder : {false, true})
            for (const char *command : {"add", "delete", "rename", "rebuild"})
                QTest::newRow(qPrintable(QStringLiteral("version %1, %2, %3")
                                             .arg(v)
                                             .arg(folder ? "linked folder" : "linked files", command)))
                    << v << folder << QString(command);
}

// The command runs through the link, but the archive is checked at its real path, so a command
// that replaced the link with a new regular file would fail here.
void TestCliIdentity::linksStayLinks()
{
    QFETCH(int, version);
    QFETCH(bool, linkedFolder);
    QFETCH(QString, command);
    QVERIFY(QDir(dir.path()).mkpath("real"));
    QVERIFY(WriteArchive(path("real/a.img"), version, kRecords));
    Contents expected = Fixtures::Snapshot(path("real/a.img"), version);
    QMap<QString, QString> links; // link -> target
    if (linkedFolder) {
        links.insert("link", "real");
    } else {
        // For linked files, link is a real folder holding one symbolic link per archive file.
        QVERIFY(QDir(dir.path()).mkpath("link"));
        links.insert("link/a.img", "real/a.img");
        // A version 1 archive keeps its directory in a separate a.dir, so both halves need a link;
        // a linked folder covers both at once.
        if (version == 1)
            links.insert("link/a.dir", "real/a.dir");
    }
    // The skip comes after the archive exists but before any link is made, so nothing half built
    // is left behind.
    if (!FileLinks::SymbolicLinksWork(dir.path()))
        QSKIP(FileLinks::kNoSymbolicLinks);
    for (auto it = links.cbegin(); it != links.cend(); ++it)
        QVERIFY2(FileLinks::MakeSymbolicLink(path(it.value()), path(it.key())), qPrintable(it.key()));

    const CliResult result = Cli(ChangingCommand(command, "link/a.img", &expected));
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    // Each link must still be a link, meaning the program wrote through it rather than replacing
    // it with a new regular file.
    for (const QString &link : links.keys())
        QVERIFY2(QFileInfo(path(link)).isSymLink(), qPrintable(link));
    QCOMPARE(ArchiveIsWhole(path("real/a.img"), version, expected), QString());
    // No temporary or backup file may remain beside the real archive.
    QCOMPARE(Leftovers(path("real")), QStringList());
    const CliResult check = Cli({"check", "link/a.img"});
    QCOMPARE(check.exitCode, 0);
}

void TestCliIdentity::rebuildKeepsIdentity_data()
{
    AddVersionRows();
}

// A rebuild writes a new file and renames it over the old one, so the traits set beforehand must
// be carried over to the new file.
void TestCliIdentity::rebuildKeepsIdentity()
{
    QFETCH(int, version);
    QVERIFY(WriteArchive(path("a.img"), version, kRecords));
    const Contents before = Fixtures::Snapshot(path("a.img"), version);
    QStringList files = {"a.img"};
    if (version == 1)
        files << "a.dir";
    QMap<QString, QString> given;
    for (const QString &name : files) {
        // Traits are read back per file; version 1 has two files, and both must come through.
        given[name] = GiveKeptTraits(path(name));
        if (given[name].isEmpty())
            QSKIP(kNoKeptTraits);
    }
    // The file id taken before the rebuild proves the replacement happened; without it, a rebuild
    // done in place would keep the traits trivially.
    const QString replacedId = FileLinks::FileId(path("a.img"));
    const CliResult result = Cli({"rebuild", "a.img"});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(FileLinks::FileId(path("a.img")) != replacedId, "the rebuild replaced no file");
    for (const QString &name : files)
        QCOMPARE(KeptTraits(path(name)), given[name]);
    QCOMPARE(ArchiveIsWhole(path("a.img"), version, before), QString());
#ifdef Q_OS_UNIX
    // Only a note: without root the chown above was never tried, so the owner comparison proved
    // nothing about changing owners.
    if (::geteuid() != 0)
        qInfo("not root: the owner was not changed");
#endif
}

// Rename is left out; two versions and three commands make six rows.
void TestCliIdentity::hardLinksStayTogether_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("command");
    for (int v : {1, 2})
        for (const char *command : {"add", "delete", "rebuild"})
            QTest::newRow(qPrintable(QStringLiteral("version %1, %2").arg(v).arg(command)))
                << v << QString(command);
}

void TestCliIdentity::hardLinksStayTogether()
{
    QFETCH(int, version);
    QFETCH(QString, command);
    QVERIFY(WriteArchive(path("a.img"), version, kRecords));
    Contents expected = Fixtures::Snapshot(path("a.img"), version);
    // b.img becomes a second name of the same file as a.img, and for version 1 b.dir a second name
    // of a.dir.
    QVERIFY(FileLinks::MakeHardLink(path("a.img"), path("b.img")));
    if (version == 1)
        QVERIFY(FileLinks::MakeHardLink(path("a.dir"), path("b.dir")));
    const CliResult result = Cli(ChangingCommand(command, "a.img", &expected));
    QCOMPARE(result.exitCode, 0);
    // The id must be non-empty first, or two failed reads would compare equal and pass the next
    // line.
    QVERIFY(!FileLinks::FileId(path("a.img")).isEmpty());
    // Both names still share one file id, so the command wrote into the existing file instead of
    // replacing it and splitting the link.
    QCOMPARE(FileLinks::FileId(path("a.img")), FileLinks::FileId(path("b.img")));
    if (version == 1)
        QCOMPARE(FileLinks::FileId(path("a.dir")), FileLinks::FileId(path("b.dir")));
    QCOMPARE(ArchiveIsWhole(path("a.img"), version, expected), QString());
    // b.img must show the same new contents, which holds only if the write went into the shared
    // file.
    QCOMPARE(ArchiveIsWhole(path("b.img"), version, expected), QString());
    QCOMPARE(Leftovers(dir.path()), QStringList());
}

// pair.dir exists beside pair.img, ab is a plain data file with no partner, and cd does not exist
// at all; each row gives the exact message both commands must print.
void TestCliIdentity::oneFileIsNeverBothHalves_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("message");
    QTest::newRow("add to the .dir of a pair")
        << "pair.dir"
        << "ostrevale-cli: IMG file pair.dir is a directory file; open pair.img\n";
    QTest::newRow("add to a two-letter name")
        << "ab"
        << "ostrevale-cli: IMG file ab cannot be both the data file and the directory file\n";
    QTest::newRow("a missing two-letter name is missing") << "cd"
                                                          << "ostrevale-cli: cd: no such archive\n";
}

void TestCliIdentity::oneFileIsNeverBothHalves()
{
    QFETCH(QString, given);
    QFETCH(QString, message);
    QVERIFY(WriteVer1(path("pair.img"), kRecords));
    // ab is a plain file of 4096 pattern bytes with no .dir beside it.
    QVERIFY(WriteFile(path("ab"), Pattern(3, 4096)));
    const QMap<QString, QByteArray> files = FilesIn(dir.path());
    // A changing and a reading command must both fail the same way, exit code 1 with the row's
    // message.
    for (const QStringList &args : {QStringList{"add", given, "src/new.dff"}, QStringList{"list", given}}) {
        const CliResult result = Cli(args);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, message);
    }
    // Neither command may create, change or remove any file, including the refused .dir.
    QVERIFY(FilesIn(dir.path()) == files);
    // The snapshot is taken after the runs and compared with itself, so this only proves pair.img
    // still reads whole.
    QCOMPARE(ArchiveIsWhole(path("pair.img"), 1, Fixtures::Snapshot(path("pair.img"), 1)), QString());
}

void TestCliIdentity::concurrentAddsLoseNothing_data()
{
    AddVersionRows();
}

// Several scripts adding to one archive at once: each either adds all its files
// or is refused at once; none loses another's.
void TestCliIdentity::concurrentAddsLoseNothing()
{
    // Four writers each add forty files at once.
    QFETCH(int, version);
    constexpr int kWriters = 4;
    constexpr int kFilesEach = 40;
    QVERIFY(WriteArchive(path("a.img"), version, kRecords));
    const Contents before = Fixtures::Snapshot(path("a.img"), version);
    std::vector<QStringList> names(kWriters);
    for (int w = 0; w < kWriters; ++w) {
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("w%1").arg(w)));
        for (int f = 0; f < kFilesEach; ++f) {
            // Every writer uses the same base names f0.dff to f39.dff, each in its own folder,
            // with contents that differ per writer.
            names[size_t(w)] << QStringLiteral("w%1/f%2.dff").arg(w).arg(f);
            QVERIFY(WriteFile(path(names[size_t(w)].last()), Pattern(w * 100 + f, 3000)));
        }
    }
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.push_back(std::make_unique<QProcess>());
        writers.back()->setWorkingDirectory(dir.path());
        // All writers are started before any is waited on, so their runs overlap.
        writers.back()->start(QStringLiteral(OSTREVALE_CLI_PATH),
                              QStringList{"add", "a.img"} + names[size_t(w)]);
    }
    Contents expected = before;
    int succeeded = 0;
    for (int w = 0; w < kWriters; ++w) {
        QProcess &writer = *writers[size_t(w)];
        // Each writer gets up to two minutes to finish.
        QVERIFY(writer.waitForFinished(120000));
        const QString err = QString::fromUtf8(writer.readAllStandardError());
        if (writer.exitCode() == 0) {
            ++succeeded;
            for (int f = 0; f < kFilesEach; ++f)
                expected.push_back(
                    Imported(QStringLiteral("f%1.dff").arg(f).toUtf8(), Pattern(w * 100 + f, 3000)));
        } else {
            // A writer that loses must fail cleanly with exit code 1 and this exact message.
            QCOMPARE(writer.exitCode(), 1);
            QCOMPARE(err, "ostrevale-cli: IMG file a.img is in use by another program\n");
        }
    }
    // At least one writer must have got the archive.
    QVERIFY(succeeded >= 1);
    // Names repeat between writers: a later add replaces the entry of an earlier one.
    Contents unique;
    // Only the first entry of each name is kept, since only the count is compared. With two
    // successful writers the list grows to 3 + 80 entries and collapses to 3 + 40 = 43 names.
    for (const Expected &e : expected) {
        auto same =
            std::find_if(unique.begin(), unique.end(), [&](const Expected &u) { return u.name == e.name; });
        if (same == unique.end())
            unique.push_back(e);
    }
    const CliResult listed = Cli({"list", "a.img"});
    QCOMPARE(listed.exitCode, 0);
    // list prints one line per entry, so the line count is the number of entries.
    QCOMPARE(listed.out.count('\n'), int(unique.size()));
    QCOMPARE(Cli({"check", "a.img"}).exitCode, 0);
    qInfo("%d of %d writers got the archive, the others were refused", succeeded, kWriters);
}

void TestCliIdentity::heldArchiveRefusesChangesOnly_data()
{
    AddVersionRows();
}

// A separate holding process keeps the archive in use while this process runs commands against it.
void TestCliIdentity::heldArchiveRefusesChangesOnly()
{
    QFETCH(int, version);
    QVERIFY(WriteArchive(path("a.img"), version, kRecords));
    Contents expected = Fixtures::Snapshot(path("a.img"), version);
    ArchiveHolder holder;
    QVERIFY(holder.Start(path("a.img")));
    const QMap<QString, QByteArray> files = FilesIn(dir.path());

    for (const QString command : {"add", "delete", "rename", "rebuild"}) {
        // Each command gets a copy of expected, so a refused command leaves the expectation
        // unchanged.
        Contents ignored = expected;
        const CliResult result = Cli(ChangingCommand(command, "a.img", &ignored));
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, QString("ostrevale-cli: IMG file a.img is in use by another program\n"));
    }
    // Refused commands leave every file, the archive included, exactly as it was.
    QVERIFY(FilesIn(dir.path()) == files);
    // Reading commands are not refused while the archive is held.
    for (const QStringList &args :
         {QStringList{"info", "a.img"}, QStringList{"list", "a.img"}, QStringList{"check", "a.img"},
          QStringList{"extract", "a.img", "-o", "out"}}) {
        const CliResult result = Cli(args);
        QVERIFY2(result.exitCode == 0, qPrintable(args.join(' ') + ": " + result.err));
    }
    // Entry 0 of the snapshot is a.dff, which the extract wrote into out.
    QCOMPARE(ReadFile(path("out/a.dff")), expected[0].content);

    // The holder dies without a word: its lock goes with it.
    holder.Kill();
    // Once the holder is gone, the same add succeeds and expected gains new.dff.
    const CliResult added = Cli(ChangingCommand("add", "a.img", &expected));
    QCOMPARE(added.err, QString());
    QCOMPARE(added.exitCode, 0);
    QCOMPARE(ArchiveIsWhole(path("a.img"), version, expected), QString());
}

void TestCliIdentity::readOnlyArchiveIsRead_data()
{
    AddVersionRows();
}

// The archive is written in disk, and ReadOnlyFolder shows it through ro, a view the program
// cannot change.
void TestCliIdentity::readOnlyArchiveIsRead()
{
    QFETCH(int, version);
    QVERIFY(QDir(dir.path()).mkpath("disk"));
    QVERIFY(WriteArchive(path("disk/a.img"), version, kRecords));
    Contents expected = Fixtures::Snapshot(path("disk/a.img"), version);
    // Read-only until the end, where an opening for changes checks the archive.
    std::optional<ReadOnlyFolder> readOnly;
    // An optional holds the view so reset can end it before the final check.
    readOnly.emplace(path("disk"), path("ro"));
    if (!readOnly->made)
        QSKIP(ReadOnlyFolder::kCannotMake);
    // A path relative to the test folder, which is the working directory of Cli, naming the folder
    // of the view followed by /a.img.
    const QString archive = QFileInfo(readOnly->path()).fileName() + "/a.img";
    const QMap<QString, QByteArray> files = FilesIn(path("disk"));

    for (const QStringList &args :
         {QStringList{"info", archive}, QStringList{"list", archive}, QStringList{"check", archive},
          QStringList{"extract", archive, "-o", "out"}}) {
        const CliResult result = Cli(args);
        QCOMPARE(result.err, QString());
        QVERIFY2(result.exitCode == 0, qPrintable(args.join(' ')));
    }
    // Entry 1 is C.TXD; extracting it from the read-only view must give the original bytes.
    QCOMPARE(ReadFile(path("out/C.TXD")), expected[1].content);
    // Rename is not tried here; each of the other changing commands must fail on the open with
    // this message.
    for (const QString command : {"add", "delete", "rebuild"}) {
        Contents ignored = expected;
        const CliResult result = Cli(ChangingCommand(command, archive, &ignored));
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, "ostrevale-cli: opening " + archive + " failed\n");
    }
    // The real folder behind the view is unchanged byte for byte.
    QVERIFY(FilesIn(path("disk")) == files);
    readOnly.reset();
    QCOMPARE(ArchiveIsWhole(path("disk/a.img"), version, expected), QString());
}

void TestCliIdentity::anotherUsersReadableArchiveIsRead_data()
{
    AddVersionRows();
}

// A write-protected archive of another user, run as a user who may only read it.
void TestCliIdentity::anotherUsersReadableArchiveIsRead()
{
#ifdef Q_OS_WIN
    QSKIP("runs the program as another user through setpriv and keeps that user out with POSIX modes");
#else
    // Runs only as root with setpriv on the path; otherwise the row is skipped before any file is
    // made.
    QFETCH(int, version);
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (::geteuid() != 0 || setpriv.isEmpty())
        QSKIP("needs root and setpriv to run the command as another user");
    QVERIFY(WriteArchive(path("a.img"), version, kRecords));
    const Contents expected = Fixtures::Snapshot(path("a.img"), version);
    for (const QString &name : QStringList{"a.img", "a.dir"})
        ::chmod(QFile::encodeName(path(name)).constData(), 0444);
    // The folder becomes readable but not writable for others, so the other user cannot create
    // files beside the archive.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    // out is writable by everyone so that the other user's extract can write into it.
    QCOMPARE(::chmod(QFile::encodeName(path("out")).constData(), 0777), 0);
    const QMap<QString, QByteArray> files = FilesIn(dir.path());
    // Each call runs the program through setpriv as uid and gid 1234 with no supplementary groups,
    // and returns its exit code and its standard error.
    const auto asOtherUser = [&](const QStringList &args) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(setpriv, QStringList{"--reuid=1234", "--regid=1234", "--clear-groups",
                                           QStringLiteral(OSTREVALE_CLI_PATH)} +
                                   args);
        process.waitForFinished(60000);
        return std::make_pair(process.exitCode(), QString::fromUtf8(process.readAllStandardError()));
    };
    for (const QStringList &args :
         {QStringList{"info", "a.img"}, QStringList{"list", "a.img"}, QStringList{"check", "a.img"},
          QStringList{"extract", "a.img", "-o", "out"}}) {
        const auto result = asOtherUser(args);
        QVERIFY2(result.first == 0, qPrintable(args.join(' ') + ": " + result.second));
    }
    QCOMPARE(ReadFile(path("out/a.dff")), expected[0].content);
    // Only add and rebuild are tried as the other user; both must fail on the open.
    for (const QString command : {"add", "rebuild"}) {
        Contents ignored = expected;
        const auto result = asOtherUser(ChangingCommand(command, "a.img", &ignored));
        QCOMPARE(result.first, 1);
        QCOMPARE(result.second, QString("ostrevale-cli: opening a.img failed\n"));
    }
    QMap<QString, QByteArray> now = FilesIn(dir.path());
    // Files the extract wrote under out are dropped before comparing, since that folder was meant
    // to change.
    for (auto it = now.begin(); it != now.end();)
        it = it.key().startsWith("/out/") ? now.erase(it) : std::next(it);
    QVERIFY(now == files);
    QCOMPARE(ArchiveIsWhole(path("a.img"), version, expected), QString());
#endif
}

// An 8-byte file, "VER2" followed by four zero bytes, must be readable as it is.
void TestCliIdentity::infoLeavesAShortHeaderAlone()
{
    QVERIFY(WriteFile(path("new.img"), QByteArray("VER2\0\0\0\0", 8)));
    const CliResult info = Cli({"info", "new.img"});
    QCOMPARE(info.exitCode, 0);
    // info reports 63 free directory slots, and neither info nor check may grow the file past 8
    // bytes.
    QVERIFY(info.out.contains("free directory slots: 63"));
    QCOMPARE(QFileInfo(path("new.img")).size(), qint64(8));
    QCOMPARE(Cli({"check", "new.img"}).exitCode, 0);
    QCOMPARE(QFileInfo(path("new.img")).size(), qint64(8));
}

void TestCliIdentity::pipeIsNeverWaitedOn()
{
#ifdef Q_OS_WIN
    QSKIP("Windows puts no named pipe (mkfifo) among a folder's files");
#else
    // Reading a pipe would wait for a writer that never comes.
    QCOMPARE(::mkfifo(QFile::encodeName(path("pipe.img")).constData(), 0600), 0);
    // A reading and a changing command must both fail at once with the same message rather than
    // hang on the pipe.
    for (const QString command : {"info", "add"}) {
        const CliResult result = Cli(command == "add" ? QStringList{"add", "pipe.img", "src/new.dff"}
                                                      : QStringList{"info", "pipe.img"});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, QString("ostrevale-cli: opening pipe.img failed\n"));
    }
#endif
}

void TestCliIdentity::unfinishedRebuildIsReadAndNoted()
{
    // A version 1 rebuild stopped between its renames, made by a real rebuild
    // whose directory rename is the one that fails.
    QVERIFY(WriteVer1(path("a.img"), kRecords));
    const Contents before = Fixtures::Snapshot(path("a.img"), 1);
    {
        // The archive class is used directly in this process, and the block closes it before any
        // command runs.
        IMGClass img;
        QVERIFY(img.OpenArchive(path("a.img")));
#ifdef OSTREVALE_FAULT_INJECTION
        FaultInjection::Reset();
        // The second rename of the rebuild is made to fail, and Reset afterwards keeps the fault
        // from reaching later code.
        FaultInjection::FailAt(FaultInjection::Step::Rename, 2);
        img.Rebuild();
        FaultInjection::Reset();
#else
        QSKIP("needs a build with OSTREVALE_FAULT_INJECTION");
#endif
    }
    // The stopped rebuild leaves a.dir.rebuilding beside the archive.
    QVERIFY(QFileInfo::exists(path("a.dir.rebuilding")));
    const QMap<QString, QByteArray> files = FilesIn(dir.path());

    const CliResult listed = Cli({"list", "a.img"});
    QCOMPARE(listed.exitCode, 0);
    QCOMPARE(listed.err, QString("ostrevale-cli: a.img: a rebuild or directory write was stopped half way; "
                                 "reading the archive as the next changing command will complete it\n"));
    // All three entries are still listed despite the note on standard error.
    QCOMPARE(listed.out.count('\n'), 3);
    // The entries are sound as they will be, but not as a game reads the files now.
    const CliResult checked = Cli({"check", "a.img"});
    QCOMPARE(checked.exitCode, 1);
    // The message names the directory file by its canonical path, so the expected text is built
    // from the same.
    const QString dirFile = QFileInfo(path("a.dir")).canonicalFilePath();
    QCOMPARE(
        checked.err,
        QString("ostrevale-cli: a.img: the files on disk are not the archive: a rebuild, convert or "
                "directory write was stopped half way (%1 is still to be replaced by %1.rebuilding); run "
                "any changing command, such as ostrevale-cli rebuild, or open it in the editor, to "
                "complete it\n")
            .arg(dirFile));
    QCOMPARE(checked.out, QString("3 entries checked, 1 problem found\n"));
    // Neither list nor check may complete or remove anything.
    QVERIFY(FilesIn(dir.path()) == files);

    Contents expected = before;
    // The first changing command completes the stopped rebuild and then adds; afterwards the
    // temporary is gone.
    const CliResult added = Cli(ChangingCommand("add", "a.img", &expected));
    QCOMPARE(added.err, QString());
    QCOMPARE(added.exitCode, 0);
    QVERIFY(!QFileInfo::exists(path("a.dir.rebuilding")));
    QCOMPARE(ArchiveIsWhole(path("a.img"), 1, expected), QString());
}

// Each row gives a leftover state and the exit code check must return for it.
void TestCliIdentity::checkTellsTheFilesAsTheyLie_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("version 1, rebuild stopped before its renames") << "temporaries" << 0;
    QTest::newRow("version 2, directory write pending in its journal") << "journal" << 1;
    QTest::newRow("version 2, directory write already made, journal left") << "journal made" << 0;
    QTest::newRow("version 2, journal torn before the write began") << "journal torn" << 0;
}

// The files a game reads are whole unless a stopped replacement left them
// otherwise than completing it will; temporaries alone only earn a note.
void TestCliIdentity::checkTellsTheFilesAsTheyLie()
{
    QFETCH(QString, state);
    QFETCH(int, exitCode);
    const QString img = path("a.img");
    // The temporaries row uses a version 1 pair, and every journal row uses a version 2 archive.
    QVERIFY(state == "temporaries" ? WriteVer1(img, kRecords) : WriteVer2(img, kRecords));
    QString leftovers;
    if (state == "temporaries") {
        // Exact copies make the temporaries match the archive, so check exits 0 and gives only a
        // note.
        QVERIFY(QFile::copy(img, img + ".rebuilding") &&
                QFile::copy(path("a.dir"), path("a.dir.rebuilding")));
        leftovers =
            QStringLiteral("%1.rebuilding, %2.rebuilding")
                .arg(QFileInfo(img).canonicalFilePath(), QFileInfo(path("a.dir")).canonicalFilePath());
    } else {
        // A journal as the engine lays it out: magic, position and length, the
        // bytes, the SHA-1 of all before; here the record of entry 1 renamed.
        Record renamed = kRecords[1];
        renamed.name = "road.txd";
        // The journal points at the record of entry 1, which starts one record past the end of the
        // header.
        const qint64 position = kVer2HeaderSize + kDirectoryRecordSize;
        QByteArray journal = QByteArray("OSTRVJ01") + LE32(quint32(position)) + LE32(0) +
                             LE32(quint32(kDirectoryRecordSize)) + LE32(0) + RecordBytes(renamed);
        // The hash covers everything written before it and is appended as the final bytes.
        journal += QCryptographicHash::hash(journal, QCryptographicHash::Sha1);
        if (state == "journal torn")
            journal.chop(5);
        QVERIFY(WriteFile(img + ".journal", journal));
        // Here the record is already written into the archive, so the archive on disk already
        // matches the journal and check exits 0.
        if (state == "journal made") {
            QFile file(img);
            QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(position));
            QCOMPARE(file.write(RecordBytes(renamed)), qint64(kDirectoryRecordSize));
        }
        leftovers = QFileInfo(img).canonicalFilePath() + ".journal";
    }
    const QMap<QString, QByteArray> files = FilesIn(dir.path());
    const CliResult checked = Cli({"check", "a.img"});
    QCOMPARE(checked.exitCode, exitCode);
    // For exit code 0 the whole message is fixed; otherwise only the part that names the pending
    // replacement is checked.
    if (exitCode == 0)
        QCOMPARE(checked.err,
                 QString("ostrevale-cli: a.img: the archive on disk is whole; left over from a stopped "
                         "rebuild or directory write, and no part of it: %1\n")
                     .arg(leftovers));
    else
        QVERIFY2(checked.err.contains(QStringLiteral("(%1 is still to be replaced by %2)")
                                          .arg(QFileInfo(img).canonicalFilePath(), leftovers)),
                 qPrintable(checked.err));
    // check reports only and leaves every file as it found it.
    QVERIFY(FilesIn(dir.path()) == files);
    // Reading reads the pending write as made; the next opening for changes makes it.
    const bool renaming = state == "journal" || state == "journal made";
    QCOMPARE(Cli({"list", "a.img"}).out.contains("road.txd"), renaming);
    // A rename opens the archive for changes, which completes or drops the journal before renaming
    // a.dff.
    QCOMPARE(Cli({"rename", "a.img", "a.dff", "first.dff"}).exitCode, 0);
    const CliResult after = Cli({"check", "a.img"});
    // In the temporaries row the .rebuilding copies are still there afterwards, so check repeats
    // its note; in every journal row the note is gone.
    QCOMPARE(after.err, state == "temporaries" ? checked.err : QString());
    QCOMPARE(after.exitCode, 0);
    QCOMPARE(Cli({"list", "a.img"}).out.contains("road.txd"), renaming);
    QVERIFY(!QFileInfo::exists(img + ".journal"));
}

// HoldArchiveIfAsked may take over the run, in which case its exit code is returned and no test
// runs.
int main(int argc, char *argv[])
{
    int holderExit = 0;
    if (HoldArchiveIfAsked(&holderExit))
        return holderExit;
    // The application object is created only after that, and before Qt Test runs the slots.
    QCoreApplication app(argc, argv);
    TestCliIdentity test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cli_identity.moc"
