/*
 * Exercises IMGClass opening, creating, closing and directory writing on archives that the fixture
 * writers build byte by byte in a folder renewed for each test. A version 1 archive is a data file
 * with a .dir beside it. A version 2 archive is one file whose header and 32-byte records fill the
 * leading 2048-byte sectors ahead of the data. Each test makes the files, calls one IMGClass
 * operation, then checks the public state (version, directory, both file handles, free slot
 * count), the lines SignalLog records, and the bytes left on disk. Failed operations must leave
 * the object as verifyClosed describes, with the requested file name kept.
 */
#include "ArchiveFixtures.h"
#include "FileLinks.h"
#include "SignalLog.h"
#include "TestFolder.h"

#include "archive/IMGClass.h"

#include <QDir>
#include <QtTest>

using namespace Fixtures;

class TestIMGClassOpen : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void openExistingNeverCreates_data();
    void openExistingNeverCreates();
    void lastErrorTellsTheLastOperation();

    void opensVersion1();
    void opensVersion2();
    void version2Room_data();
    void version2Room();
    void emptyVersion2GrowsToOneSector_data();
    void emptyVersion2GrowsToOneSector();
    void version1WithoutDirGetsEmptyDir();
    void reservedBytesSurviveARewrite();
    void versionDetection_data();
    void versionDetection();

    void openErrors_data();
    void openErrors();
    void foreignArchiveIsRefused_data();
    void foreignArchiveIsRefused();
    void hostileVersion2CountIsRefused_data();
    void hostileVersion2CountIsRefused();

    void closeKeepsFileName();

    void createVersion2();
    void createVersion1();
    void createVersion2OverVersion1KeepsOldDir();
    void createErrors_data();
    void createErrors();
    void createLeavesOpenArchiveAlone();

    void version1WriterCutsTheFile();
    void version2WriterKeepsLengthAndStaleRecords();

private:
    QString path(const QString &name) const { return dir.filePath(name); }
    // A closed or never-opened IMGClass has version 0, an empty directory and both files shut;
    // failed opens and creates are checked against this.
    static void verifyClosed(const IMGClass &img);

    TestFolder dir;
};

void TestIMGClassOpen::init()
{
    QVERIFY(dir.Renew());
}

void TestIMGClassOpen::verifyClosed(const IMGClass &img)
{
    QCOMPARE(img.version, 0);
    QVERIFY(img.directory.empty());
    QVERIFY(!img.imgFile.isOpen());
    QVERIFY(!img.dirFile.isOpen());
}

void TestIMGClassOpen::opensVersion1()
{
    const QString p = path("gta3.img");
    QVERIFY(WriteVer1(p, {{0, 2, "gang01.DFF"}, {2, 1, "Generic.txd"}, {3, 0, "empty.col"}}));
    IMGClass img;
    SignalLog log(img);
    QVERIFY(img.OpenArchive(p));
    // The log holds one line for the opening, with the three entries read.
    QCOMPARE(log.lines, QStringList{"directory 3"});
    QCOMPARE(img.version, 1);
    // Version 1 keeps both files of the pair open, the data and the .dir.
    QVERIFY(img.imgFile.isOpen());
    QVERIFY(img.dirFile.isOpen());
    QCOMPARE(img.directory.size(), size_t(3));
    QCOMPARE(EntryName(img.directory[1].entry), QStringLiteral("Generic.txd"));
    QCOMPARE(img.directory[1].entry.offset, 2u);
    // The hash is taken of the upper-cased name, so FindEntry matches gang01.DFF at row 0 whatever
    // the case, and an absent name gives -1.
    QCOMPARE(img.directory[1].nameHash, NameHash("GENERIC.TXD"));
    // For three entries the test expects room for at least six in the directory.
    QVERIFY(img.directory.capacity() >= 6);
    QCOMPARE(img.FindEntry("GANG01.dff"), 0);
    QCOMPARE(img.FindEntry("missing"), -1);
}

void TestIMGClassOpen::opensVersion2()
{
    const QString p = path("v2.img");
    QVERIFY(WriteVer2(p, {{1, 1, "a.dff"}, {2, 3, "b.txd"}}));
    IMGClass img;
    SignalLog log(img);
    QVERIFY(img.OpenArchive(p));
    QCOMPARE(log.lines, QStringList{"directory 2"});
    QCOMPARE(img.version, 2);
    QVERIFY(img.imgFile.isOpen());
    // Version 2 keeps its directory inside the data file, so the .dir handle stays shut.
    QVERIFY(!img.dirFile.isOpen());
    QCOMPARE(img.directory[1].entry.size, quint16(3));
    // Worked: data begins at sector 1, where 2048 bytes hold 64 records of 32 bytes. The 8-byte
    // header costs one slot and the two entries two, which leaves 61.
    QCOMPARE(img.freeDirectorySlots, 64 - 1 - 2);
}

void TestIMGClassOpen::version2Room_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<quint32>("lowest");
    QTest::addColumn<int>("freeSlots");
    // Worked: sector 16 gives 16 × 64 − 1 = 1023 slots, less 1000 entries leaves 23; sector 255
    // gives 16319, less 16316 leaves 3.
    QTest::newRow("1000 entries from sector 16") << 1000 << 16u << 23;
    QTest::newRow("stock shape, 3 slots left") << 16316 << 255u << 3;
    // Entries inside the header sector: the archive opens, and the room is honest (negative).
    QTest::newRow("entry at offset 0") << 3 << 0u << -3;
}

void TestIMGClassOpen::version2Room()
{
    QFETCH(int, count);
    QFETCH(quint32, lowest);
    QFETCH(int, freeSlots);
    std::vector<Record> records;
    for (int i = 0; i < count; ++i)
        records.push_back({lowest + quint32(i), quint16(i == 0 ? 1 : 0), QByteArray::number(i) + ".dff"});
    QByteArray img = Ver2Header(records);
    // The bytes at sector lowest + count set the file's length, and the last compare shows that
    // opening keeps it.
    PutData(img, lowest + quint32(count), QByteArray(10, 'x'));
    const QString p = path("room.img");
    QVERIFY(WriteFile(p, img));
    IMGClass img2;
    QVERIFY(img2.OpenArchive(p));
    QCOMPARE(int(img2.directory.size()), count);
    QCOMPARE(img2.freeDirectorySlots, freeSlots);
    QCOMPARE(QFileInfo(p).size(), qint64(img.size()));
}

void TestIMGClassOpen::emptyVersion2GrowsToOneSector_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("fresh 8 bytes") << QByteArray("VER2\0\0\0\0", 8);
    // 5008 bytes with count 0: opening cuts this file to one sector, just as it grows the 8-byte
    // one.
    QTest::newRow("longer file, count 0") << QByteArray("VER2\0\0\0\0", 8) + QByteArray(5000, 'z');
}

void TestIMGClassOpen::emptyVersion2GrowsToOneSector()
{
    QFETCH(QByteArray, bytes);
    const QString p = path("empty.img");
    QVERIFY(WriteFile(p, bytes));
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    QCOMPARE(img.version, 2);
    QCOMPARE(img.freeDirectorySlots, 63);
    // An empty version 2 archive ends up as exactly one sector: the header and 63 free record
    // slots.
    QCOMPARE(QFileInfo(p).size(), SECTOR_SIZE);
    QCOMPARE(ReadFile(p).left(8), QByteArray("VER2\0\0\0\0", 8));
}

void TestIMGClassOpen::version1WithoutDirGetsEmptyDir()
{
    const QString p = path("lonely.img");
    // 4096 bytes with no version 2 header and no .dir beside them.
    QVERIFY(WriteFile(p, QByteArray(4096, 'd')));
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    QCOMPARE(img.version, 1);
    QVERIFY(img.directory.empty());
    // Opening for changes makes the missing .dir empty and leaves the data file's length as it
    // was.
    QVERIFY(QFileInfo(path("lonely.dir")).isFile());
    QCOMPARE(QFileInfo(path("lonely.dir")).size(), qint64(0));
    QCOMPARE(QFileInfo(p).size(), qint64(4096));
}

void TestIMGClassOpen::reservedBytesSurviveARewrite()
{
    const QString p = path("reserved.img");
    // The fourth field of each record is kept as read, and writing the directory back must not
    // zero it.
    QVERIFY(WriteVer2(p, {{1, 1, "a", 0xBEEF}, {2, 1, "b", 1}}));
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    QCOMPARE(img.directory[0].entry.reserved, quint16(0xBEEF));
    QVERIFY(img.WriteVER2Directory(img.imgFile));
    img.CloseArchive();
    const auto records = ReadRecords(p, 2);
    QCOMPARE(records[0].reserved, quint16(0xBEEF));
    QCOMPARE(records[1].reserved, quint16(1));
}

void TestIMGClassOpen::versionDetection_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("version");
    QTest::newRow("VER2") << QByteArray("VER2\0\0\0\0", 8) << 2;
    // The magic is compared with case, so lower-case bytes are read as version 1 data.
    QTest::newRow("lower-case ver2") << QByteArray("ver2\0\0\0\0", 8) << 1;
    // A file too short to hold a header is version 1, and opening it succeeds.
    QTest::newRow("empty") << QByteArray() << 1;
    QTest::newRow("three bytes") << QByteArray("VER") << 1;
}

void TestIMGClassOpen::versionDetection()
{
    QFETCH(QByteArray, head);
    QFETCH(int, version);
    const QString p = path("detect.bin"); // the extension plays no part
    QVERIFY(WriteFile(p, head));
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    QCOMPARE(img.version, version);
}

void TestIMGClassOpen::openErrors_data()
{
    QTest::addColumn<QString>("imgName");
    // setup names what is put in place before opening: a folder where the .img should be, or a
    // .dir that is a folder or has the given length.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::newRow("folder does not exist") << "nowhere/x.img"
                                           << ""
                                           << "打开 %1/nowhere/x.img 失败";
    QTest::newRow("img is a folder") << "folder.img"
                                     << "img-folder"
                                     << "打开 %1/folder.img 失败";
    QTest::newRow("dir is a folder") << "pair.img"
                                     << "dir-folder"
                                     << "打开 %1/pair.dir 失败";
    // A .dir must be whole 32-byte records: 100 is 3 × 32 + 4 and 33 is 32 + 1, so both are
    // refused.
    QTest::newRow("dir of 100 bytes") << "pair.img"
                                      << "dir-100"
                                      << "IMG目录 %1/pair.dir 大小不合法";
    QTest::newRow("dir of 33 bytes") << "pair.img"
                                     << "dir-33"
                                     << "IMG目录 %1/pair.dir 大小不合法";
}

void TestIMGClassOpen::openErrors()
{
    QFETCH(QString, imgName);
    QFETCH(QString, setup);
    QFETCH(QString, message);
    const QString p = path(imgName);
    if (setup == "img-folder")
        QVERIFY(QDir(dir.path()).mkdir(imgName));
    // In the .dir cases the data file exists, so the failure belongs to the .dir; a setup such as
    // dir-100 makes a .dir of as many bytes as the number after the prefix.
    if (setup.startsWith("dir-")) {
        QVERIFY(WriteFile(p, QByteArray(2048, 'd')));
        if (setup == "dir-folder")
            QVERIFY(QDir(dir.path()).mkdir("pair.dir"));
        else
            QVERIFY(WriteFile(path("pair.dir"), QByteArray(setup.mid(4).toInt(), 'r')));
    }
    IMGClass img;
    SignalLog log(img);
    QVERIFY(!img.OpenArchive(p));
    QCOMPARE(log.lines, QStringList{"error " + message.arg(dir.path())});
    // Besides the joined message line, the error is expected to arrive as three pieces.
    QCOMPARE(log.errorPieces.size(), 3);
    verifyClosed(img);
    // A failed open still keeps the path it was given.
    QCOMPARE(img.ImgFileName(), p);
}

void TestIMGClassOpen::foreignArchiveIsRefused_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("withDir");
    QTest::addColumn<int>("version"); // 0: refused
    // Data starting with VER and some other fourth character is a container of another kind, and
    // it is refused when no .dir stands beside it.
    QTest::newRow("VER3") << QByteArray("VER3") + QByteArray(2044, '\0') << false << 0;
    QTest::newRow("VERF") << QByteArray("VERF") + QByteArray(100, '\1') << false << 0;
    QTest::newRow("version 3 header") << QByteArray("\x52\x2A\x4E\xA9\x03\0\0\0", 8) << false << 0;
    // Beside a .dir the file is a version 1 data file whose first entry happens to start so.
    QTest::newRow("VER3 with a .dir") << QByteArray("VER3") + QByteArray(2044, '\0') << true << 1;
    // Three bytes cannot hold the magic, so VER alone is version 1 data.
    QTest::newRow("VER alone") << QByteArray("VER") << false << 1;
}

void TestIMGClassOpen::foreignArchiveIsRefused()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, withDir);
    QFETCH(int, version);
    const QString p = path("foreign.img");
    QVERIFY(WriteFile(p, head));
    if (withDir)
        QVERIFY(WriteFile(path("foreign.dir"), DirectoryBytes({{0, 1, "a.dff"}})));
    IMGClass img;
    SignalLog log(img);
    // Opening succeeds exactly in the rows that give a version.
    QCOMPARE(img.OpenArchive(p), version != 0);
    QCOMPARE(img.version, version);
    if (version == 0) {
        QCOMPARE(log.lines, QStringList{"error IMG文件 " + p + " 格式不受支持"});
        verifyClosed(img);
        // A refused file gets no .dir made for it.
        QVERIFY(!QFileInfo::exists(path("foreign.dir")));
    }
    // Whatever the outcome, the file's bytes stay as written.
    QCOMPARE(ReadFile(p), head);
}

void TestIMGClassOpen::hostileVersion2CountIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each row claims more records than its bytes can hold; the row names give the counts.
    QTest::newRow("count 0xFFFFFFFF in 8 bytes") << QByteArray("VER2\xFF\xFF\xFF\xFF", 8);
    QTest::newRow("count 3, two records") << Ver2Header({{1, 0, "a"}, {1, 0, "b"}}).replace(4, 1, "\x03");
    QTest::newRow("no count at all") << QByteArray("VER2\x01", 5);
    // Read little-endian, the count is 0x08000000, while one 2048-byte sector holds at most 63
    // records after the header.
    QTest::newRow("count 0x08000000 in a sector")
        << (QByteArray("VER2\x00\x00\x00\x08", 8) + QByteArray(2040, '\0'));
}

void TestIMGClassOpen::hostileVersion2CountIsRefused()
{
    QFETCH(QByteArray, bytes);
    const QString p = path("hostile.img");
    QVERIFY(WriteFile(p, bytes));
    IMGClass img;
    SignalLog log(img);
    QVERIFY(!img.OpenArchive(p));
    QCOMPARE(log.lines, QStringList{"error IMG目录 " + p + " 大小不合法"});
    verifyClosed(img);
    // A capacity under 1000 shows the directory was not sized from the claimed count.
    QVERIFY(img.directory.capacity() < 1000);
    // A refused open writes nothing into the file and makes no .dir.
    QCOMPARE(ReadFile(p), bytes); // nothing written
    QVERIFY(!QFileInfo::exists(path("hostile.dir")));
}

void TestIMGClassOpen::closeKeepsFileName()
{
    const QString p = path("c.img");
    QVERIFY(WriteVer1(p, {{0, 1, "a"}}));
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    SignalLog log(img);
    img.CloseArchive();
    img.CloseArchive();
    // Each close, even of an archive that is already closed, logs a directory line with 0 entries.
    QCOMPARE(log.lines, (QStringList{"directory 0", "directory 0"}));
    verifyClosed(img);
    QCOMPARE(img.ImgFileName(), p);
    // Closing leaves the .dir at the single 32-byte record it held.
    QCOMPARE(qint64(ReadFile(path("c.dir")).size()), kDirectoryRecordSize);
}

void TestIMGClassOpen::createVersion2()
{
    const QString p = path("new.img");
    IMGClass img;
    SignalLog log(img);
    QVERIFY(img.CreateArchive(p, 2));
    // Creating logs nothing.
    QVERIFY(log.lines.isEmpty());
    // A new version 2 archive is the 8-byte header with count 0 and no .dir; the first open grows
    // it to one sector.
    QCOMPARE(ReadFile(p), QByteArray("VER2\0\0\0\0", 8));
    QVERIFY(!QFileInfo::exists(path("new.dir")));
    QVERIFY(img.OpenArchive(p));
    QCOMPARE(img.freeDirectorySlots, 63);
    QCOMPARE(QFileInfo(p).size(), SECTOR_SIZE);
}

void TestIMGClassOpen::createVersion1()
{
    const QString p = path("new.img");
    QVERIFY(WriteVer1(p, {{0, 3, "old"}})); // an existing pair is emptied
    IMGClass img;
    QVERIFY(img.CreateArchive(p, 1));
    // Both files of the existing pair are cut to zero bytes, which opens as an empty version 1
    // archive.
    QCOMPARE(QFileInfo(p).size(), qint64(0));
    QCOMPARE(QFileInfo(path("new.dir")).size(), qint64(0));
    QVERIFY(img.OpenArchive(p));
    QCOMPARE(img.version, 1);
    QVERIFY(img.directory.empty());
}

void TestIMGClassOpen::createVersion2OverVersion1KeepsOldDir()
{
    const QString p = path("swap.img");
    QVERIFY(WriteVer1(p, {{0, 1, "a"}}));
    const QByteArray oldDir = ReadFile(path("swap.dir"));
    IMGClass img;
    QVERIFY(img.CreateArchive(p, 2));
    QCOMPARE(ReadFile(p), QByteArray("VER2\0\0\0\0", 8));
    // The .dir beside the path is kept byte for byte, since the new version 2 file does not use
    // it.
    QCOMPARE(ReadFile(path("swap.dir")), oldDir);
}

void TestIMGClassOpen::createErrors_data()
{
    QTest::addColumn<QString>("imgName");
    QTest::addColumn<bool>("imgExists");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such folder") << "none/a.img" << false << 2 << "创建 %1/none/a.img 失败";
    QTest::newRow("img path is a folder") << "f.img" << false << 1 << "创建 %1/f.img 失败";
    // For version 1 the .dir is made too, so a folder in its place fails the creation, and the
    // message names the .dir.
    QTest::newRow("dir path is a folder, new img") << "d.img" << false << 1 << "创建 %1/d.dir 失败";
    // A failed creation must not destroy the file that stood at the path.
    QTest::newRow("dir path is a folder, old img") << "d.img" << true << 1 << "创建 %1/d.dir 失败";
}

void TestIMGClassOpen::createErrors()
{
    QFETCH(QString, imgName);
    QFETCH(bool, imgExists);
    QFETCH(int, version);
    QFETCH(QString, message);
    const QString p = path(imgName);
    // What makes each row fail: a folder at the .img path or at the .dir path.
    if (imgName == "f.img")
        QVERIFY(QDir(dir.path()).mkdir("f.img"));
    if (imgName == "d.img")
        QVERIFY(QDir(dir.path()).mkdir("d.dir"));
    // 3000 bytes stand at the .img path before the failed creation in the imgExists row.
    const QByteArray old(3000, 'o');
    if (imgExists)
        QVERIFY(WriteFile(p, old));
    IMGClass img;
    SignalLog log(img);
    QVERIFY(!img.CreateArchive(p, version));
    QCOMPARE(log.lines, QStringList{"error " + message.arg(dir.path())});
    // A failure on the .dir must neither leave a new .img behind nor change an old one.
    if (imgName == "d.img") {
        QCOMPARE(QFileInfo::exists(p), imgExists);
        if (imgExists)
            QCOMPARE(ReadFile(p), old);
    }
    verifyClosed(img);
}

void TestIMGClassOpen::createLeavesOpenArchiveAlone()
{
    const QString p = path("open.img");
    QVERIFY(WriteVer2(p, {{1, 1, "a"}}));
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    // Creating another archive on a different path leaves the open one's version, directory, name
    // and handle as they were.
    QVERIFY(img.CreateArchive(path("other.img"), 1));
    QCOMPARE(img.version, 2);
    QCOMPARE(img.directory.size(), size_t(1));
    QCOMPARE(img.ImgFileName(), p);
    QVERIFY(img.imgFile.isOpen());
}

void TestIMGClassOpen::version1WriterCutsTheFile()
{
    const QString p = path("w1.img");
    QVERIFY(WriteVer1(p, {{0, 1, "a"}, {1, 1, "b"}, {2, 1, "c"}}));
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    // With the first entry dropped, the writer leaves the .dir holding exactly the two remaining
    // records, cut to their length.
    img.directory.erase(img.directory.begin());
    QVERIFY(img.WriteVER1Directory(img.dirFile));
    QCOMPARE(ReadFile(path("w1.dir")), DirectoryBytes({{1, 1, "b"}, {2, 1, "c"}}));
    img.directory.clear();
    // An empty directory writes a .dir of zero bytes.
    QVERIFY(img.WriteVER1Directory(img.dirFile));
    QCOMPARE(QFileInfo(path("w1.dir")).size(), qint64(0));
}

void TestIMGClassOpen::version2WriterKeepsLengthAndStaleRecords()
{
    std::vector<Record> five;
    for (int i = 0; i < 5; ++i)
        five.push_back({quint32(1 + i), 1, QByteArray::number(i)});
    const QString p = path("w2.img");
    QVERIFY(WriteVer2(p, five));
    const QByteArray before = ReadFile(p);
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    // Removes rows 1 and 2 of five, which leaves entries 0, 3 and 4.
    img.directory.erase(img.directory.begin() + 1, img.directory.begin() + 3);
    QVERIFY(img.WriteVER2Directory(img.imgFile));
    const QByteArray after = ReadFile(p);
    // Worked: the file starts at 8 header bytes plus 5 × 32 = 168. The writer puts count 3 and 96
    // bytes of records at bytes 8 to 103 and keeps the length.
    QCOMPARE(after.size(), before.size());
    QCOMPARE(ReadUInt32LE(after.constData() + 4), 3u);
    QCOMPARE(after.mid(8, 96), DirectoryBytes({five[0], five[3], five[4]}));
    QCOMPARE(after.mid(104, 64), before.mid(104, 64)); // the old last two records stay
}

void TestIMGClassOpen::openExistingNeverCreates_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("failure"); // IMGClass::OpenFailure
    QTest::newRow("nothing there") << "missing" << int(IMGClass::OpenFailure::Missing);
    // A symbolic link that points at nothing counts as missing.
    QTest::newRow("a dangling link") << "dangling" << int(IMGClass::OpenFailure::Missing);
    QTest::newRow("a data file without its .dir") << "no dir" << int(IMGClass::OpenFailure::NoDirectory);
    // Under these modes a VER3 file with no .dir fails as NoDirectory, where the default open
    // gives the unsupported-format error.
    QTest::newRow("another container without a .dir") << "foreign" << int(IMGClass::OpenFailure::NoDirectory);
}

// The command line opens only what is there: a missing archive or .dir is
// refused, not created, for changes and for reading alike.
void TestIMGClassOpen::openExistingNeverCreates()
{
    QFETCH(QString, state);
    QFETCH(int, failure);
    const QString p = path("a.img");
    // Skipped where no symbolic link can be made in the test folder.
    if (state == "dangling" && !FileLinks::SymbolicLinksWork(dir.path()))
        QSKIP(FileLinks::kNoSymbolicLinks);
    if (state == "dangling")
        QVERIFY(FileLinks::MakeSymbolicLink(path("gone.img"), p));
    else if (state == "no dir")
        QVERIFY(WriteFile(p, Pattern(1, 4096)));
    else if (state == "foreign")
        QVERIFY(WriteFile(p, QByteArray("VER3") + Pattern(1, 100)));
    // The folder listing taken before both attempts; each attempt must leave it unchanged, so not
    // even an empty .dir is made.
    const QStringList before =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    // Each mode gets a fresh object and the same expectations.
    for (IMGClass::OpenMode mode : {IMGClass::OpenExisting, IMGClass::OpenReadOnly}) {
        IMGClass img;
        QVERIFY(!img.OpenArchive(p, mode));
        QCOMPARE(int(img.LastOpenFailure()), failure);
        QVERIFY(!img.LastError().isEmpty());
        QCOMPARE(img.version, 0);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
    }
    // Only an opening for changes makes what is missing (the window's New).
    if (state == "missing" || state == "no dir") {
        IMGClass img;
        // The default mode succeeds where the others refused, and it makes a.dir beside the
        // archive.
        QVERIFY(img.OpenArchive(p));
        QCOMPARE(img.version, 1);
        QVERIFY(QFileInfo::exists(path("a.dir")));
    }
}

// A void operation is judged by LastError: the joined message of its failure,
// forgotten when the next operation begins.
void TestIMGClassOpen::lastErrorTellsTheLastOperation()
{
    const QString p = path("a.img");
    QVERIFY(WriteVer2(p, {{1, 1, "a.dff"}}));
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    // A successful open leaves no error behind.
    QCOMPARE(img.LastError(), QString());
    img.ImportFiles({path("missing.dff")});
    // A file that cannot be found gives the open-failure message for its path.
    QCOMPARE(img.LastError(), QStringLiteral("打开 ") + path("missing.dff") + QStringLiteral(" 失败"));
    QVERIFY(WriteFile(path("b.dff"), Pattern(2, 100)));
    img.ImportFiles({path("b.dff")});
    // A successful import clears the previous failure.
    QCOMPARE(img.LastError(), QString());
    // A 30-character name is refused, and the refusal sets LastError.
    QVERIFY(!img.RenameEntry(0, QString(30, 'x')));
    QVERIFY(!img.LastError().isEmpty());
    // Rebuild leaves the files closed; the client reopens.
    img.Rebuild();
    // Rebuild begins a new operation, so the rename's error is forgotten.
    QCOMPARE(img.LastError(), QString());
    QVERIFY(!img.imgFile.isOpen());
    QVERIFY(img.OpenArchive(p));
    // Two entries remain: the original one and b.dff, since the failed import of the missing file
    // added nothing.
    QCOMPARE(int(img.directory.size()), 2);
}

QTEST_GUILESS_MAIN(TestIMGClassOpen)
#include "tst_imgclass_open.moc"
