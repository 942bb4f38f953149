/*
 * Drives IMGClass::ExportEntries, which writes chosen entries one by one as files in an output
 * folder and reports each step through signals gathered by SignalLog. The tests check the order of
 * log lines and the bytes written, which come in whole sectors cut where the data file ends. They
 * also check that an entry name becomes a file name inside the folder or is refused. The export
 * must never write over the archive's own files, even through hard or symbolic links. A failure
 * must give one error message, stop the run and leave no partial file; fault injection and a file
 * size limit are used to make writes fail.
 */
#include "ArchiveCheck.h"
#include "ArchiveFixtures.h"
#include "FileLinks.h"
#include "FileSizeLimit.h"
#include "SignalLog.h"
#include "TestFolder.h"

#include "archive/io/ArchiveIO.h"
#include "archive/IMGClass.h"

#include <QDir>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Fixtures;

class TestExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void exportsEntries_data();
    void exportsEntries();
    void sameNameTwiceLaterWins();
    void relativeFolderFromCurrentDirectory();
    void missingFolder();
    void outputCannotBeCreated();
    void hostileNamesStayInTheFolder_data();
    void hostileNamesStayInTheFolder();
    void neverOverwritesTheArchive_data();
    void neverOverwritesTheArchive();
    void neverOverwritesTheArchiveThroughLinks_data();
    void neverOverwritesTheArchiveThroughLinks();
    void danglingLinkCreatesNothingOutside();
    void failedWriteIsReported_data();
    void failedWriteIsReported();

private:
    QString path(const QString &name) const { return dir.filePath(name); }
    // Entries: a.dff (5,000 bytes of content, then more data behind it), empty.col
    // (size 0), B.TXD, and last.bin, whose 3 sectors run past the end of the file.
    QString archive(int version) const;

    TestFolder dir;
};

// Every test starts with an empty folder holding an out subfolder; with fault injection built in,
// any fault armed by an earlier test is cleared.
void TestExport::init()
{
    QVERIFY(dir.Renew());
    QVERIFY(QDir(dir.path()).mkdir("out"));
#ifdef OSTREVALE_FAULT_INJECTION
    FaultInjection::Reset();
#endif
}

// Clears armed faults after each test so none outlives the test that set it.
void TestExport::cleanup()
{
#ifdef OSTREVALE_FAULT_INJECTION
    FaultInjection::Reset();
#endif
}

QString TestExport::archive(int version) const
{
    const QString p = path("arc.img");
    // Version 1 keeps its records in a separate directory file, so data starts at sector 0;
    // version 2 has a header built from the same records at the front, so data starts at sector 1.
    const quint32 base = version == 1 ? 0 : 1;
    const std::vector<Record> records = {
        {base, 3, "a.dff"}, {base + 3, 0, "empty.col"}, {base + 3, 1, "B.TXD"}, {base + 4, 3, "last.bin"}};
    QByteArray img = version == 1 ? QByteArray() : Ver2Header(records);
    // a.dff's 5,000 bytes fill less than three sectors; the rest up to sector base + 3 is zero,
    // and the export must include it.
    PutData(img, base, Pattern(1, 5000));
    PutData(img, base + 3, Pattern(2, 2048));
    // Only 5,000 bytes go at last.bin's start, so the data file ends before its three sectors do.
    PutData(img, base + 4, Pattern(3, 5000));
    WriteFile(p, img);
    if (version == 1)
        WriteFile(DirPathFor(p), DirectoryBytes(records));
    return p;
}

void TestExport::exportsEntries_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("otherFileSystem"); // where the kernel cannot copy between the files
    QTest::newRow("version 1") << 1 << false;
    QTest::newRow("version 2") << 2 << false;
    QTest::newRow("version 2, into another file system") << 2 << true;
}

void TestExport::exportsEntries()
{
    QFETCH(int, version);
    QFETCH(bool, otherFileSystem);
    QString outFolder = path("out");
    std::unique_ptr<QTemporaryDir> elsewhere;
    if (otherFileSystem) {
        // A temporary folder under /dev/shm becomes the output; the row is skipped when it cannot
        // be made or lies on the same device as the test folder.
        elsewhere = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/ostrevale-XXXXXX"));
        if (!elsewhere->isValid() ||
            QStorageInfo(elsewhere->path()).device() == QStorageInfo(dir.path()).device())
            QSKIP("needs a folder on another file system (/dev/shm)");
        outFolder = elsewhere->path();
    }
    // Shadows the member path: out/a.dff becomes outFolder + /a.dff, since mid(3) keeps the slash;
    // other names go to the test folder.
    const auto path = [&](const QString &name) {
        return name.startsWith(QLatin1String("out/")) ? outFolder + name.mid(3) : this->path(name);
    };
    const QString p = archive(version);
    const QByteArray oldImg = ReadFile(p);
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    SignalLog log(img);
    // Entries are exported in the order given, not the archive's order, as the log shows.
    img.ExportEntries(outFolder, {3, 0, 1, 2});

    QCOMPARE(log.lines, QStringList({"exporting last.bin", "progress", "exporting a.dff", "progress",
                                     "exporting empty.col", "progress", "exporting B.TXD", "progress"}));
    // Whole sectors, with the zero bytes that filled the last one; a last entry
    // ends where the data file ends.
    QCOMPARE(ReadFile(path("out/a.dff")), Pattern(1, 5000) + QByteArray(6144 - 5000, '\0'));
    // By its record last.bin would be 6,144 bytes, but the data file holds only 5,000 after its
    // start.
    QCOMPARE(ReadFile(path("out/last.bin")), Pattern(3, 5000));
    QCOMPARE(ReadFile(path("out/B.TXD")), Pattern(2, 2048));
    QVERIFY(QFileInfo::exists(path("out/empty.col")));
    QCOMPARE(QFileInfo(path("out/empty.col")).size(), qint64(0));
    // Exporting only reads: the data file must be unchanged.
    QCOMPARE(ReadFile(p), oldImg);
}

void TestExport::sameNameTwiceLaterWins()
{
    const QString p = path("dup.img");
    // Records 0 and 2 share a name; record 1 differs only in case and is not exported.
    QVERIFY(WriteVer1(p, {{0, 1, "same.txd"}, {1, 2, "SAME.txd"}, {3, 1, "same.txd"}}));
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    // Index 0 is exported last, so its file replaces the one written for index 2; the expected
    // bytes are those of record 0.
    img.ExportEntries(path("out"), {2, 0});
    QCOMPARE(ReadFile(path("out/same.txd")), Pattern(0, 2048));
}

void TestExport::relativeFolderFromCurrentDirectory()
{
    const QString p = archive(2);
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    const QString previous = QDir::currentPath();
    // The relative name is resolved against the current directory at the time of the call; the old
    // directory is restored before any check, so a failed check does not leave the process
    // elsewhere.
    QVERIFY(QDir::setCurrent(dir.path()));
    SignalLog log(img);
    img.ExportEntries("out", {2});
    QVERIFY(QDir::setCurrent(previous));
    QVERIFY(log.errors().isEmpty());
    QCOMPARE(ReadFile(path("out/B.TXD")), Pattern(2, 2048));
}

void TestExport::missingFolder()
{
    const QString p = archive(1);
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    SignalLog log(img);
    img.ExportEntries(path("gone"), {0, 1});
    // A missing output folder fails at once with one error and no exporting or progress line, and
    // the folder is not created.
    QCOMPARE(log.lines, QStringList{"error 访问输出文件夹失败"});
    QCOMPARE(log.errorPieces, QStringList{"访问输出文件夹失败"});
    QVERIFY(!QFileInfo::exists(path("gone")));
}

void TestExport::outputCannotBeCreated()
{
    const QString p = archive(1);
    // A folder at B.TXD's output path keeps that file from being created.
    QVERIFY(QDir().mkdir(path("out/B.TXD")));
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    SignalLog log(img);
    img.ExportEntries(path("out"), {0, 2, 3});
    const QString blocked = QDir(path("out")).absoluteFilePath("B.TXD");
    // B.TXD's progress line comes before its error, and the export stops there: last.bin is never
    // tried.
    QCOMPARE(log.lines, QStringList({"exporting a.dff", "progress", "exporting B.TXD", "progress",
                                     "error 创建 " + blocked + " 失败"}));
    QCOMPARE(log.errorPieces, QStringList({"创建 ", blocked, " 失败"}));
    QVERIFY(QFileInfo::exists(path("out/a.dff")));
    QVERIFY(!QFileInfo::exists(path("out/last.bin")));
}

void TestExport::hostileNamesStayInTheFolder_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("fileName"); // empty: refused
    // Slashes, backslashes, colons and control characters become underscores while dots stay, so
    // each name remains one file inside the output folder.
    QTest::newRow("parent folder") << QByteArray("../escape.txd") << ".._escape.txd";
    QTest::newRow("two levels up") << QByteArray("../../up.dff") << ".._.._up.dff";
    QTest::newRow("absolute path") << QByteArray("/ostrevale-abs.dff") << "_ostrevale-abs.dff";
    QTest::newRow("backslashes") << QByteArray("..\\win.txd") << ".._win.txd";
    QTest::newRow("drive prefix") << QByteArray("C:evil.dff") << "C_evil.dff";
    QTest::newRow("sub folder") << QByteArray("sub/x.dff") << "sub_x.dff";
    QTest::newRow("control character") << QByteArray("a\nb.dff") << "a_b.dff";
    // Characters no Windows file name may hold; any other system takes them as they are.
#ifdef Q_OS_WIN
    QTest::newRow("characters Windows forbids") << QByteArray("a<b>c|d?e*f\".dff") << "a_b_c_d_e_f_.dff";
#else
    QTest::newRow("characters Windows forbids") << QByteArray("a<b>c|d?e*f\".dff") << "a<b>c|d?e*f\".dff";
#endif
    // Names that would still mean the folder itself or its parent are refused, with the error
    // naming the path they would have had.
    QTest::newRow("parent alone") << QByteArray("..") << QString();
    QTest::newRow("dot alone") << QByteArray(".") << QString();
    QTest::newRow("empty name") << QByteArray() << QString();
}

void TestExport::hostileNamesStayInTheFolder()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, fileName);
    const QString p = path("hostile.img");
    QVERIFY(WriteVer1(p, {{0, 1, "before.dff"}, {1, 1, name}, {2, 1, "after.dff"}}));
    // Exporting two levels down means a name escaping by one or two levels would land in out or in
    // the test folder, and both are compared below.
    QVERIFY(QDir().mkpath(path("out/inner")));
    const QStringList outside =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    SignalLog log(img);
    img.ExportEntries(path("out/inner"), {0, 1, 2});

    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), outside);
    QCOMPARE(QDir(path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"inner"});
    // An absolute name must not reach the root of the file system.
    QVERIFY(!QFileInfo::exists("/ostrevale-abs.dff"));
    if (fileName.isEmpty()) {
        const QString refused = QDir(path("out/inner")).absoluteFilePath(QString::fromUtf8(name));
        QCOMPARE(log.errors(), QStringList{"创建 " + refused + " 失败"});
        // The refusal stops the export: before.dff is written, after.dff is not.
        QCOMPARE(QDir(path("out/inner")).entryList(QDir::Files | QDir::Hidden), QStringList{"before.dff"});
    } else {
        QVERIFY(log.errors().isEmpty());
        // Index 2 of the log is the second entry's exporting line, which shows the stored name,
        // not the file name made from it.
        QCOMPARE(log.lines[2], "exporting " + QString::fromUtf8(name));
        QCOMPARE(ReadFile(path("out/inner/") + fileName), Pattern(1, 2048));
        QCOMPARE(QDir(path("out/inner")).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }
}

void TestExport::neverOverwritesTheArchive_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("name");
    // Each entry bears the name of one of the archive's own files and is exported into the
    // archive's folder; version 2 has no directory file, so it gets a single row.
    QTest::newRow("version 1 data file") << 1 << QByteArray("own.img");
    QTest::newRow("version 1 directory file") << 1 << QByteArray("own.dir");
    QTest::newRow("version 2 data file") << 2 << QByteArray("own.img");
}

void TestExport::neverOverwritesTheArchive()
{
    QFETCH(int, version);
    QFETCH(QByteArray, name);
    const QString p = path("own.img");
    const std::vector<Record> records = {{1, 1, "x.dff"}, {2, 1, name}};
    QVERIFY(version == 1 ? WriteVer1(p, records) : WriteVer2(p, records));
    const Contents before = Snapshot(p, version);
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    SignalLog log(img);
    img.ExportEntries(dir.path(), {1});
    QCOMPARE(log.errors(), QStringList{"创建 " + QDir(dir.path()).absoluteFilePath(name) + " 失败"});
    // VerifyArchive returns an empty string when the archive still holds what the snapshot
    // recorded.
    QCOMPARE(VerifyArchive(p, version, before), QString());
}

void TestExport::neverOverwritesTheArchiveThroughLinks_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("target"); // what the link in the output folder points to
    QTest::addColumn<bool>("hard");
    QTest::newRow("symbolic link to the data file") << 2 << "own.img" << false;
    QTest::newRow("hard link to the data file") << 2 << "own.img" << true;
    QTest::newRow("symbolic link to the directory file") << 1 << "own.dir" << false;
    QTest::newRow("hard link to the directory file") << 1 << "own.dir" << true;
}

void TestExport::neverOverwritesTheArchiveThroughLinks()
{
    QFETCH(int, version);
    QFETCH(QString, target);
    QFETCH(bool, hard);
    const QString p = path("own.img");
    const std::vector<Record> records = {{1, 1, "x.dff"}, {2, 1, "link.dff"}};
    QVERIFY(version == 1 ? WriteVer1(p, records) : WriteVer2(p, records));
    const Contents before = Snapshot(p, version);
    // Symbolic-link rows are skipped where FileLinks reports that such links do not work in the
    // folder.
    if (!hard && !FileLinks::SymbolicLinksWork(dir.path()))
        QSKIP(FileLinks::kNoSymbolicLinks);
    const QString link = path("out/link.dff");
    // link.dff already exists in the output folder as a link to an archive file, so writing it
    // would change the archive.
    QVERIFY(hard ? FileLinks::MakeHardLink(path(target), link)
                 : FileLinks::MakeSymbolicLink(path(target), link));
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    SignalLog log(img);
    img.ExportEntries(path("out"), {0, 1});
    QCOMPARE(log.errors(), QStringList{"创建 " + QDir(path("out")).absoluteFilePath("link.dff") + " 失败"});
    // x.dff comes first in the order and is written normally before the link is refused.
    QCOMPARE(ReadFile(path("out/x.dff")), Pattern(0, 2048));
    QCOMPARE(VerifyArchive(p, version, before), QString());
}

void TestExport::danglingLinkCreatesNothingOutside()
{
    if (!FileLinks::SymbolicLinksWork(dir.path()))
        QSKIP(FileLinks::kNoSymbolicLinks);
    const QString p = path("arc.img");
    QVERIFY(WriteVer2(p, {{1, 1, "gone.dff"}}));
    // out/gone.dff points to a file that does not exist; opening it for writing through the link
    // could create that file outside the output folder.
    QVERIFY(FileLinks::MakeSymbolicLink(path("nowhere.dff"), path("out/gone.dff")));
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    SignalLog log(img);
    img.ExportEntries(path("out"), {0});
    QCOMPARE(log.errors(), QStringList{"创建 " + QDir(path("out")).absoluteFilePath("gone.dff") + " 失败"});
    QVERIFY(!QFileInfo::exists(path("nowhere.dff")));
}

void TestExport::failedWriteIsReported_data()
{
    QTest::addColumn<bool>("faultInjection");
    QTest::newRow("disk full") << false;
    QTest::newRow("failing write") << true;
}

void TestExport::failedWriteIsReported()
{
    QFETCH(bool, faultInjection);
    const QString p = archive(2);
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    SignalLog log(img);
    if (faultInjection) {
#ifdef OSTREVALE_FAULT_INJECTION
        // The second write is made to fail; the log check below expects that to hit a.dff, after
        // B.TXD is written whole.
        FaultInjection::FailAt(FaultInjection::Step::Write, 2);
        img.ExportEntries(path("out"), {2, 0, 3});
#else
        QSKIP("needs a build with OSTREVALE_FAULT_INJECTION");
#endif
    } else {
        SKIP_WITHOUT_FILE_SIZE_LIMIT();
        // B.TXD (2,048 bytes) fits, a.dff (6,144 bytes) does not.
        FileSizeLimit limit(4096);
        QVERIFY(limit.active);
        img.ExportEntries(path("out"), {2, 0, 3});
    }
    // Both rows end alike: B.TXD is written, a.dff fails with a write error, and last.bin is never
    // tried.
    const QString failed = QDir(path("out")).absoluteFilePath("a.dff");
    QCOMPARE(log.lines, QStringList({"exporting B.TXD", "progress", "exporting a.dff", "progress",
                                     "error 写入 " + failed + " 失败"}));
    // No cut-off file is left to pass for the entry.
    QCOMPARE(QDir(path("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"B.TXD"});
    QCOMPARE(ReadFile(path("out/B.TXD")), Pattern(2, 2048));
}

// Runs the tests without a GUI; the moc include builds the meta-object for the Q_OBJECT class in
// this file.
QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
