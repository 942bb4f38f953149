/*
 * Tests IMGClass::RenameEntry on version 1 and version 2 archives written from the same three
 * fixture records. Each case writes a fresh fixture, opens it, renames one row, and checks the
 * signals caught by SignalLog, the in-memory directory and FindEntry lookups. It then closes the
 * archive and reads the raw name field and the records back from disk. An accepted rename may
 * change only that row's 24-byte, zero-padded name field. A refused rename, or one whose write
 * fails, must leave both the object and the files exactly as they were.
 */
#include "ArchiveFixtures.h"
#include "SignalLog.h"

#include "archive/io/ArchiveIO.h"
#include "archive/IMGClass.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Fixtures;

// Each data-driven slot runs once per row added by its `_data` companion, and each row writes its
// own fixture before opening it.
class TestIMGClassRename : public QObject
{
    Q_OBJECT

private slots:
    void renames_data();
    void renames();
    void refuses_data();
    void refuses();
    void failedWriteKeepsTheOldName();

private:
    QString path(const QString &name) const { return dir.filePath(name); }
    // Writes the version 1 or version 2 fixture from kRecords and returns its path, or an empty
    // string if writing failed.
    QString WriteFixture(int version);
    // Lives as long as the test object, so every row writes into the same directory; a later row
    // of the same version overwrites the earlier fixture.
    QTemporaryDir dir;
};

namespace {

// Offset, size in sectors, name, and an optional reserved value. Row 0's reserved value must
// survive a rename. Row 2's 23-character name is the longest name that still leaves room for the
// terminating zero.
const std::vector<Record> kRecords = {
    {1, 2, "gang01.DFF", 0xBEEF}, {3, 1, "Generic.txd"}, {4, 0, "abcdefghijklmnopqrstuvw"}};

// The raw 24-byte name field of record `row`, read straight from the file.
QByteArray NameField(const QString &imgPath, int version, int row)
{
    // A version 1 directory lives in the separate file named by DirPathFor. A version 2 directory
    // follows the header inside the image, after kVer2HeaderSize bytes.
    const QByteArray bytes = version == 1 ? ReadFile(DirPathFor(imgPath)) : ReadFile(imgPath).mid(kVer2HeaderSize);
    // The name field starts 8 bytes into each record; row 2, for example, starts at 2 *
    // kDirectoryRecordSize + 8.
    return bytes.mid(row * kDirectoryRecordSize + 8, 24);
}

} // namespace

QString TestIMGClassRename::WriteFixture(int version)
{
    // The version is part of the file name, so version 1 and version 2 fixtures never share a
    // path.
    const QString p = path(QStringLiteral("rename%1.img").arg(version));
    if (!(version == 1 ? WriteVer1(p, kRecords) : WriteVer2(p, kRecords)))
        return QString();
    return p;
}

void TestIMGClassRename::renames_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("newName");
    for (int v : {1, 2}) {
        const QByteArray tag = "v" + QByteArray::number(v) + ": ";
        QTest::newRow(tag + "new name") << v << 1 << "road.txd";
        // Changing only the case of row 0's own name must be accepted, unlike the refused row
        // where the name matches another entry.
        QTest::newRow(tag + "only the letter case changes") << v << 0 << "GANG01.dff";
        // 23 bytes is the longest accepted name; the refused 24-byte row shows the field keeps one
        // byte for the terminator.
        QTest::newRow(tag + "23 bytes") << v << 1 << "abcdefghijklmnopqrst.xy";
        // Each of these characters takes 3 bytes in UTF-8, giving 7 × 3 = 21 bytes, so the limit
        // counts bytes, not characters.
        QTest::newRow(tag + "seven Chinese characters, 21 bytes") << v << 1 << "树木树木树木树";
        // The long old name must not leave stray bytes behind the short new one.
        QTest::newRow(tag + "short name over a long one") << v << 2 << "x";
    }
}

void TestIMGClassRename::renames()
{
    QFETCH(int, version);
    QFETCH(int, row);
    QFETCH(QString, newName);
    const QString p = WriteFixture(version);
    QVERIFY(!p.isEmpty());
    // Everything past the first sector is the fixture's entry data, and a rename must leave it
    // byte-for-byte unchanged.
    const QByteArray dataBefore = ReadFile(p).mid(SECTOR_SIZE);

    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    const QByteArray oldName = QByteArray(kRecords[size_t(row)].name);
    SignalLog log(img);
    QVERIFY(img.RenameEntry(row, newName));
    // Exactly one signal, with no error: the directory is re-sent with all 3 entries.
    QCOMPARE(log.lines, QStringList{"directory 3"});
    QCOMPARE(EntryName(log.lastDirectory[size_t(row)].entry), newName);
    QCOMPARE(img.FindEntry(newName.toUtf8()), row);
    // After a case-only rename, the old name still matches the new one without regard to case, so
    // it must still be found and the -1 check is skipped.
    if (QString::fromUtf8(oldName).compare(newName, Qt::CaseInsensitive) != 0)
        QCOMPARE(img.FindEntry(oldName), -1);
    img.CloseArchive();

    QByteArray field = newName.toUtf8();
    // The expected field is the UTF-8 name padded with zeros to 24 bytes, so any bytes left over
    // from a longer old name would show up here.
    field.append(QByteArray(24 - field.size(), '\0'));
    QCOMPARE(NameField(p, version, row), field);
    const auto records = ReadRecords(p, version);
    QCOMPARE(records.size(), kRecords.size());
    for (size_t i = 0; i < records.size(); ++i) {
        QCOMPARE(records[i].offset, kRecords[i].offset);
        QCOMPARE(records[i].size, kRecords[i].size);
        QCOMPARE(records[i].reserved, kRecords[i].reserved);
        // Only the renamed row's name may differ; offsets, sizes and reserved values must match
        // the fixture for every row.
        if (int(i) != row)
            QCOMPARE(records[i].name, kRecords[i].name);
    }
    QCOMPARE(ReadFile(p).mid(SECTOR_SIZE), dataBefore);

    // Reopened, the new name is what lookups find.
    IMGClass again;
    QVERIFY(again.OpenArchive(p));
    // A fresh object reads the name back from disk, and the upper-case lookup shows the stored
    // name is matched without regard to case.
    QCOMPARE(again.FindEntry(newName.toUpper().toUtf8()), row);
}

void TestIMGClassRename::refuses_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("message"); // empty: refused without a message
    for (int v : {1, 2}) {
        const QByteArray tag = "v" + QByteArray::number(v) + ": ";
        // 24 bytes leaves no room for the terminator, so the name is refused with the too-long
        // message.
        QTest::newRow(tag + "24 bytes") << v << 1 << "abcdefghijklmnopqrst.xyz"
                                        << "文件名 abcdefghijklmnopqrst.xyz 太长";
        QTest::newRow(tag + "eight Chinese characters") << v << 1 << "树木树木树木树木"
                                                        << "文件名 树木树木树木树木 太长";
        QTest::newRow(tag + "another entry's name, other case") << v << 1 << "GANG01.dff"
                                                                << "文件名 GANG01.dff 已存在";
        QTest::newRow(tag + "empty") << v << 1 << ""
                                     << "文件名  不合法";
        QTest::newRow(tag + "dot-dot") << v << 1 << ".."
                                       << "文件名 .. 不合法";
        QTest::newRow(tag + "slash") << v << 1 << "../x.txd"
                                     << "文件名 ../x.txd 不合法";
        QTest::newRow(tag + "backslash") << v << 1 << "a\\b"
                                         << "文件名 a\\b 不合法";
        // Row 3 is one past the last of the three records; this row and the negative one are
        // refused without any signal.
        QTest::newRow(tag + "row past the end") << v << 3 << "x"
                                                << "";
        QTest::newRow(tag + "negative row") << v << -1 << "x"
                                            << "";
    }
}

void TestIMGClassRename::refuses()
{
    QFETCH(int, version);
    QFETCH(int, row);
    QFETCH(QString, newName);
    QFETCH(QString, message);
    const QString p = WriteFixture(version);
    QVERIFY(!p.isEmpty());
    const QByteArray imgBefore = ReadFile(p);
    const QByteArray dirBefore = ReadFile(DirPathFor(p));

    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    // A copy taken before the call, so that after the refusal every name can be checked against
    // it.
    const auto directoryBefore = img.directory;
    SignalLog log(img);
    QVERIFY(!img.RenameEntry(row, newName));
    // An empty expected message means no signal at all, not even a directory update.
    QCOMPARE(log.lines, message.isEmpty() ? QStringList() : QStringList{"error " + message});
    for (size_t i = 0; i < directoryBefore.size(); ++i)
        QVERIFY(SameEntryName(img.directory[i].entry, directoryBefore[i].entry));
    // Row 1 is still found under its original name.
    QCOMPARE(img.FindEntry("Generic.txd"), 1);
    img.CloseArchive();
    QCOMPARE(ReadFile(p), imgBefore);
    QCOMPARE(ReadFile(DirPathFor(p)), dirBefore);
}

void TestIMGClassRename::failedWriteKeepsTheOldName()
{
#ifndef OSTREVALE_FAULT_INJECTION
    QSKIP("needs the fault points (-DOSTREVALE_FAULT_INJECTION=ON)");
#else
    for (int version : {1, 2}) {
        const QString p = WriteFixture(version);
        QVERIFY(!p.isEmpty());
        // This is the file the directory is written to: the separate directory file for version 1,
        // the image itself for version 2.
        const QByteArray dirBefore = ReadFile(version == 1 ? DirPathFor(p) : p);
        IMGClass img;
        QVERIFY(img.OpenArchive(p));
        SignalLog log(img);
        FaultInjection::Reset();
        // Arms the fault point so that the first write fails.
        FaultInjection::FailAt(FaultInjection::Step::Write, 1);
        QVERIFY(!img.RenameEntry(1, "road.txd"));
        // Reset straight away, so a failing comparison below cannot leave the fault armed for the
        // next version or for later tests.
        FaultInjection::Reset();
        const QString written = version == 1 ? DirPathFor(p) : p;
        // The error names the file whose write failed.
        QCOMPARE(log.lines, QStringList{"error 写入 " + written + " 失败"});
        // The in-memory directory keeps the old name, and lookups agree with it in both
        // directions.
        QCOMPARE(EntryName(img.directory[1].entry), QStringLiteral("Generic.txd"));
        QCOMPARE(img.FindEntry("road.txd"), -1);
        QCOMPARE(img.FindEntry("generic.TXD"), 1);
        img.CloseArchive();
        QCOMPARE(ReadFile(version == 1 ? DirPathFor(p) : p), dirBefore);
    }
#endif
}

QTEST_GUILESS_MAIN(TestIMGClassRename)
#include "tst_imgclass_rename.moc"
