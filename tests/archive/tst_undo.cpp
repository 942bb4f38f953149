// Undo and redo of each kind of change, and replacing one entry with a file:
// the bytes on the disk after every step, the texts, the signals, and where
// the history ends.

#include "ArchiveCheck.h"
#include "ArchiveFixtures.h"
#include "SignalLog.h"
#include "TestFolder.h"

#include "archive/ArchiveChecker.h"
#include "archive/IMGClass.h"

#include <QtTest>

using namespace Fixtures;

// Each slot writes a fresh fixture into the folder init renews, makes changes through IMGClass and
// checks the result against Snapshot contents, with Problems running ArchiveChecker over the
// archive.
class TestUndo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void undoAndRedo_data();
    void undoAndRedo();
    void replaceKeepsTheEntrysName_data();
    void replaceKeepsTheEntrysName();
    void replaceRefuses_data();
    void replaceRefuses();
    void importAsName_data();
    void importAsName();
    void readOnlyRefuses();
    void historyEnds_data();
    void historyEnds();
    void newChangeDropsWhatWasUndone_data();
    void newChangeDropsWhatWasUndone();
    void movedEntryKeepsItsNewPlace();
    void deletedDataIsKeptFromTheDirectory();
    void historyGrowsWithTheChangesNotTheArchive();

private:
    QString path(const QString &name) const { return dir.filePath(name); }
    // Writes a source file under src and returns its path, or an empty string if the write failed.
    QString Source(const QString &name, const QByteArray &bytes);
    // The fixture archive (version 2 `full`: no free directory slot).
    QString WriteFixture(int version, bool full = false);
    TestFolder dir;
};

namespace {

// Four entries packed from sector 1 to sector 7; full adds f0, f1 and so on at sector 8 onward
// until there are 63, which with the header fill the 64 slots of sector 0 ahead of the first data
// at sector 1.
std::vector<Record> FixtureRecords(bool full)
{
    std::vector<Record> records = {{1, 3, "a.dff"}, {4, 1, "b.col"}, {5, 2, "C.TXD"}, {7, 1, "d.ifp"}};
    for (quint32 i = 0; full && records.size() < 63; ++i)
        records.push_back({8 + i, 1, "f" + QByteArray::number(i)});
    return records;
}

// Returns an empty string when the checker finds nothing, so a QCOMPARE against QString() prints
// the count and the first problem on failure.
QString Problems(IMGClass &img)
{
    const std::vector<ArchiveProblem> problems = ArchiveChecker(img).Check();
    return problems.empty() ? QString()
                            : QStringLiteral("%1 problems, the first of kind %2 at entry %3")
                                  .arg(problems.size())
                                  .arg(int(problems[0].kind))
                                  .arg(problems[0].entry);
}

} // namespace

void TestUndo::init()
{
    QVERIFY(dir.Renew());
}

QString TestUndo::Source(const QString &name, const QByteArray &bytes)
{
    // The mkpath result is not checked; a failed write still shows as the empty path returned.
    QDir(dir.path()).mkpath("src");
    const QString p = path("src/" + name);
    return WriteFile(p, bytes) ? p : QString();
}

QString TestUndo::WriteFixture(int version, bool full)
{
    const QString p = path("undo.img");
    const std::vector<Record> records = FixtureRecords(full);
    // An empty return tells the caller that the fixture could not be written.
    if (!(version == 1 ? WriteVer1(p, records) : WriteVer2(p, records)))
        return QString();
    return p;
}

void TestUndo::undoAndRedo_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("text");
    for (int v : {1, 2}) {
        for (bool full : {false, true}) {
            // A full fixture matters only for version 2, where the directory shares the data file;
            // version 1 gets no full rows.
            if (full && v == 1)
                continue;
            const QString tag = QStringLiteral("version %1%2, ").arg(v).arg(full ? " full" : "");
            // text is what UndoText and then RedoText must show for the change.
            QTest::newRow(qPrintable(tag + "import")) << v << full << "import" << "导入 3 个文件";
            QTest::newRow(qPrintable(tag + "copy from an archive")) << v << full << "copy" << "复制 2 个条目";
            QTest::newRow(qPrintable(tag + "replace")) << v << full << "replace" << "替换 C.TXD";
            QTest::newRow(qPrintable(tag + "delete")) << v << full << "delete" << "删除 2 个条目";
            QTest::newRow(qPrintable(tag + "rename")) << v << full << "rename" << "重命名 C.TXD → road.txd";
            QTest::newRow(qPrintable(tag + "import as a name")) << v << full << "importas" << "导入 1 个文件";
        }
    }
}

// After the change, undo gives back the archive as it was, byte for byte in
// every entry, and redo the changed one; each is one directory announcement.
void TestUndo::undoAndRedo()
{
    QFETCH(int, version);
    QFETCH(bool, full);
    QFETCH(QString, change);
    QFETCH(QString, text);
    const QString p = WriteFixture(version, full);
    QVERIFY(!p.isEmpty());
    const Contents before = Snapshot(p, version);

    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    QVERIFY(!img.CanUndo() && !img.CanRedo());
    QCOMPARE(img.UndoText(), QString());
    if (change == "import") {
        // b.COL differs from the fixture's b.col only in case, and last.bin is only 10 bytes, well
        // under a sector.
        img.ImportFiles({Source("new.dff", Pattern(50, 5000)), Source("b.COL", Pattern(51, 3000)),
                         Source("last.bin", Pattern(52, 10))});
    } else if (change == "copy") {
        const QString other = path("other.img");
        // The source archive is of the other version, so entries are copied across versions; A.DFF
        // matches a.dff apart from case.
        QVERIFY(version == 1 ? WriteVer2(other, {{1, 2, "A.DFF"}, {3, 1, "zz.txd"}})
                             : WriteVer1(other, {{0, 2, "A.DFF"}, {2, 1, "zz.txd"}}));
        IMGClass source;
        QVERIFY(source.OpenArchive(other, IMGClass::OpenReadOnly));
        img.ImportEntriesFrom(source, {0, 1});
    } else if (change == "replace") {
        img.ReplaceEntry(2, Source("tuned.bin", Pattern(53, 9000)));
    } else if (change == "delete") {
        // The rows are given out of order.
        img.DeleteEntries(std::vector<int>{2, 0});
    } else if (change == "rename") {
        QVERIFY(img.RenameEntry(2, "road.txd"));
    } else {
        img.ImportFileAs(Source("whatever.bin", Pattern(54, 100)), "named.dff");
    }
    // Each change must succeed before its undo is checked.
    QCOMPARE(img.LastError(), QString());
    const Contents after = Snapshot(p, version);
    // The change must alter the archive's contents, or undoing it would prove nothing.
    QVERIFY(!SameContents(before, after));

    QVERIFY(img.CanUndo() && !img.CanRedo());
    QCOMPARE(img.UndoText(), text);
    // The log starts after the change, so it holds only what Undo and Redo announce.
    SignalLog log(img);
    img.Undo();
    // One directory announcement carrying the entry count of the restored archive.
    QCOMPARE(log.lines, QStringList{QStringLiteral("directory %1").arg(before.size())});
    QCOMPARE(VerifyArchive(p, version, before, &img), QString());
    QCOMPARE(Problems(img), QString());
    QVERIFY(!img.CanUndo() && img.CanRedo());
    QCOMPARE(img.RedoText(), text);
    // After one undo nothing is left before it, so UndoText is empty while RedoText names the
    // change.
    QCOMPARE(img.UndoText(), QString());

    log.clear();
    img.Redo();
    QCOMPARE(log.lines, QStringList{QStringLiteral("directory %1").arg(after.size())});
    QCOMPARE(VerifyArchive(p, version, after, &img), QString());
    QCOMPARE(Problems(img), QString());
    QVERIFY(img.CanUndo() && !img.CanRedo());
    QCOMPARE(img.UndoText(), text);

    // And back once more: the steps are kept as they go.
    img.Undo();
    QCOMPARE(VerifyArchive(p, version, before, &img), QString());
    // Nothing more to undo: nothing is written or announced.
    log.clear();
    img.Undo();
    QVERIFY(log.lines.isEmpty());
}

void TestUndo::replaceKeepsTheEntrysName_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("bytes");
    for (int v : {1, 2}) {
        const QString tag = QStringLiteral("version %1, ").arg(v);
        // Row 2 is C.TXD; the replacing file's own name is never given to the entry.
        QTest::newRow(qPrintable(tag + "a file of another name")) << v << 2 << "infernus_tuned.dff" << 9000;
        QTest::newRow(qPrintable(tag + "the same name in another case")) << v << 2 << "c.txd" << 100;
        // A name no entry may have is no matter: the entry keeps its own.
        QTest::newRow(qPrintable(tag + "a file named longer than an entry may be"))
            << v << 0 << "abcdefghijklmnopqrstuvwxyz.dff" << 2048;
        // Row 3, d.ifp, becomes an entry with no data.
        QTest::newRow(qPrintable(tag + "an empty file")) << v << 3 << "empty" << 0;
        // Row 4 is the B.col appended below, the duplicate of entry 1.
        QTest::newRow(qPrintable(tag + "the second of two entries of one name")) << v << 4 << "dup.bin" << 3000;
    }
}

void TestUndo::replaceKeepsTheEntrysName()
{
    QFETCH(int, version);
    QFETCH(int, row);
    QFETCH(QString, fileName);
    QFETCH(int, bytes);
    const QString p = path("replace.img");
    std::vector<Record> records = FixtureRecords(false);
    records.push_back({8, 1, "B.col"}); // the same name as entry 1, ASCII case aside
    QVERIFY(version == 1 ? WriteVer1(p, records) : WriteVer2(p, records));
    Contents expected = Snapshot(p, version);
    const QString source = Source(fileName, Pattern(60, bytes));
    // Only the replaced row's expected contents change, and they keep the entry's name from
    // records.
    expected[size_t(row)] = Imported(records[size_t(row)].name, Pattern(60, bytes));

    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    SignalLog log(img);
    img.ReplaceEntry(row, source);
    // One importing line naming the source, one progress line and one directory announcement with
    // the unchanged entry count.
    QCOMPARE(log.lines, (QStringList{"importing " + source, "progress",
                                     QStringLiteral("directory %1").arg(records.size())}));
    QCOMPARE(VerifyArchive(p, version, expected, &img), QString());
    // The duplicate pair made by B.col is still the only problem: a replace changes no names.
    const std::vector<ArchiveProblem> duplicate = {{ArchiveProblem::Kind::DuplicateName, 4, 1}};
    QVERIFY(ArchiveChecker(img).Check() == duplicate);
    QCOMPARE(img.UndoText(), "替换 " + QString::fromUtf8(expected[size_t(row)].name));
    // The data went to the end of the file; nothing else moved.
    const std::vector<Record> now = ReadRecords(p, version);
    // Every offset matches the old one except at the replaced row.
    for (size_t i = 0; i < records.size(); ++i)
        QCOMPARE(now[i].offset == records[i].offset, int(i) != row);
}

void TestUndo::replaceRefuses_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("problem");
    for (int v : {1, 2}) {
        const QString tag = QStringLiteral("version %1, ").arg(v);
        QTest::newRow(qPrintable(tag + "a missing file")) << v << "missing";
        QTest::newRow(qPrintable(tag + "a file too big")) << v << "big";
    }
}

void TestUndo::replaceRefuses()
{
    QFETCH(int, version);
    QFETCH(QString, problem);
    const QString p = WriteFixture(version);
    const QByteArray bytes = ReadFile(p);
    QString source = path("src/nothing.dff");
    QString error = "打开 " + source + " 失败";
    if (problem == "big") {
        source = Source("big.dff", "");
        QFile f(source);
        // resize makes a file one byte over kMaxEntryBytes without writing its contents.
        QVERIFY(f.open(QIODevice::ReadWrite) && f.resize(kMaxEntryBytes + 1));
        error = "文件 " + source + " 太大";
    }
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    SignalLog log(img);
    img.ReplaceEntry(1, source);
    // Even a refused replace ends with a directory announcement of the 4 unchanged entries.
    QCOMPARE(log.lines, (QStringList{"error " + error, "directory 4"}));
    QCOMPARE(img.LastError(), error);
    QCOMPARE(ReadFile(p), bytes);
    // A refused change adds nothing to the history.
    QVERIFY(!img.CanUndo());
    // A row that is no entry: nothing at all.
    log.clear();
    // The fixture has rows 0 to 3, so row 4 is one past the end.
    img.ReplaceEntry(4, Source("x.bin", "x"));
    QVERIFY(log.lines.isEmpty());
}

void TestUndo::importAsName_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error"); // %1: the name
    for (int v : {1, 2}) {
        const QString tag = QStringLiteral("version %1, ").arg(v);
        QTest::newRow(qPrintable(tag + "a new name")) << v << "new.dff" << "";
        // c.txd matches C.TXD apart from case and takes its place, under the case given, as the
        // expected contents below show.
        QTest::newRow(qPrintable(tag + "an entry's name in another case")) << v << "c.txd" << "";
        // 24 bytes is refused as too long, and a/b is refused as not a valid name.
        QTest::newRow(qPrintable(tag + "24 bytes")) << v << "abcdefghijklmnopqrstuvwx" << "文件名 %1 太长";
        QTest::newRow(qPrintable(tag + "a path")) << v << "a/b" << "文件名 %1 不合法";
    }
}

// Under the name given, by the import's rules, whatever the file is called.
void TestUndo::importAsName()
{
    QFETCH(int, version);
    QFETCH(QString, name);
    QFETCH(QString, error);
    const QString p = WriteFixture(version);
    Contents expected = Snapshot(p, version);
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    img.ImportFileAs(Source("file.bin", Pattern(61, 700)), name);
    QCOMPARE(img.LastError(), error.isEmpty() ? QString() : error.arg(name));
    // On success the expected contents gain the new entry, or for c.txd have entry 2 replaced.
    if (error.isEmpty()) {
        if (name == "c.txd")
            expected[2] = Imported("c.txd", Pattern(61, 700));
        else
            expected.push_back(Imported(name.toUtf8(), Pattern(61, 700)));
    }
    QCOMPARE(VerifyArchive(p, version, expected, &img), QString());
    // Only a successful import leaves a step to undo.
    QCOMPARE(img.CanUndo(), error.isEmpty());
}

void TestUndo::readOnlyRefuses()
{
    for (int version : {1, 2}) {
        const QString p = WriteFixture(version);
        const QByteArray bytes = ReadFile(p);
        IMGClass img;
        QVERIFY(img.OpenArchive(p, IMGClass::OpenReadOnly));
        SignalLog log(img);
        // Undo and Redo each report the refusal, even with an empty history.
        img.Undo();
        img.Redo();
        const QString refusal = "IMG文件 " + p + " 以只读方式打开，不能修改";
        QCOMPARE(log.errors(), (QStringList{refusal, refusal}));
        // Two lines in all: no directory announcement follows either refusal.
        QCOMPARE(log.lines.size(), 2);
        QCOMPARE(ReadFile(p), bytes);
    }
}

void TestUndo::historyEnds_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("how");
    for (int v : {1, 2})
        for (const char *how : {"rebuild", "close", "reopen", "open another", "new over it"})
            QTest::newRow(qPrintable(QStringLiteral("version %1, %2").arg(v).arg(how))) << v << how;
}

void TestUndo::historyEnds()
{
    QFETCH(int, version);
    QFETCH(QString, how);
    const QString p = WriteFixture(version);
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    // Rename then delete, then one undo, so the history has a step on each side.
    QVERIFY(img.RenameEntry(0, "x.dff"));
    img.DeleteEntries(std::vector<int>{1});
    img.Undo();
    QVERIFY(img.CanUndo() && img.CanRedo());

    if (how == "rebuild") {
        // Rebuild clears the history at once; the reopen then checks that it stays cleared.
        img.Rebuild();
        QVERIFY(!img.CanUndo() && !img.CanRedo());
        img.CloseArchive();
        QVERIFY(img.OpenArchive(p));
    } else if (how == "close") {
        img.CloseArchive();
    } else if (how == "reopen") {
        img.CloseArchive();
        QVERIFY(img.OpenArchive(p));
    } else if (how == "open another") {
        const QString other = path("other.img");
        QVERIFY(WriteVer2(other, {{1, 1, "o.dff"}}));
        img.CloseArchive();
        QVERIFY(img.OpenArchive(other));
    } else {
        // Creating an archive over the open one's path also ends the history.
        QVERIFY(img.CreateArchive(p, version));
    }
    QVERIFY(!img.CanUndo() && !img.CanRedo());
    QCOMPARE(img.UndoText(), QString());
    QCOMPARE(img.RedoText(), QString());
}

void TestUndo::newChangeDropsWhatWasUndone_data()
{
    Fixtures::AddVersionRows();
}

void TestUndo::newChangeDropsWhatWasUndone()
{
    QFETCH(int, version);
    const QString p = WriteFixture(version);
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    // Three steps: delete d.ifp, rename a.dff, rename b.col.
    img.DeleteEntries(std::vector<int>{3});
    QVERIFY(img.RenameEntry(0, "one.dff"));
    QVERIFY(img.RenameEntry(1, "two.col"));
    QCOMPARE(img.UndoText(), QString("重命名 b.col → two.col"));
    img.Undo();
    img.Undo();
    QCOMPARE(img.UndoText(), QString("删除 1 个条目"));
    QCOMPARE(img.RedoText(), QString("重命名 a.dff → one.dff"));
    // A new change after two undos drops the undone rename of a.dff from the redo side.
    img.ReplaceEntry(0, Source("r.bin", Pattern(70, 10)));
    QVERIFY(!img.CanRedo());
    QCOMPARE(img.UndoText(), QString("替换 a.dff"));
    img.Undo();
    // Undoing the replace and then the delete brings back all 4 entries under their old names; the
    // dropped renames leave nothing more to undo.
    img.Undo();
    QVERIFY(!img.CanUndo());
    QCOMPARE(img.directory.size(), size_t(4));
    QCOMPARE(EntryName(img.directory[0].entry), QString("a.dff"));
}

// Version 2: an entry moved to make directory room stays where it went; the
// directory it is undone to still fits before every entry's data.
void TestUndo::movedEntryKeepsItsNewPlace()
{
    const QString p = WriteFixture(2, true);
    const Contents before = Snapshot(p, 2);
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    // With 63 entries, sector 0 has no free slot, so the import needs room beyond it.
    QCOMPARE(img.freeDirectorySlots, 0);
    img.ImportFiles({Source("new.dff", Pattern(80, 100))});
    const quint32 moved = img.directory[0].entry.offset;
    // a.dff, at sector 1 right after the directory, had to move to free that room.
    QVERIFY(moved != 1);
    img.Undo();
    // Undo keeps the moved offset instead of putting a.dff back at sector 1, yet every entry's
    // bytes match the snapshot.
    QCOMPARE(img.directory[0].entry.offset, moved);
    QCOMPARE(VerifyArchive(p, 2, before, &img), QString());
    QCOMPARE(Problems(img), QString());
    img.Redo();
    QCOMPARE(img.directory.size(), before.size() + 1);
    QCOMPARE(Problems(img), QString());
}

// Version 2: a deleted entry's data that the growing directory would cover is
// copied away first, so that undoing the delete brings its bytes back.
void TestUndo::deletedDataIsKeptFromTheDirectory()
{
    const QString p = WriteFixture(2, true);
    const Contents before = Snapshot(p, 2);
    IMGClass img;
    QVERIFY(img.OpenArchive(p));
    img.DeleteEntries(std::vector<int>{0}); // a.dff, the lowest data: sectors 1 to 3
    // The freed slot in sector 0 plus the 3 sectors a.dff used, at 64 slots each: 1 + 3 * 64 =
    // 193.
    QCOMPARE(img.freeDirectorySlots, 1 + 3 * 64);
    QStringList files;
    // 80 new entries exceed the one slot left in sector 0: 79 more need sector 1 and part of
    // sector 2, where the deleted a.dff's bytes were.
    for (int i = 0; i < 80; ++i)
        files << Source(QStringLiteral("n%1.bin").arg(i), Pattern(90 + i, 100));
    img.ImportFiles(files);
    QCOMPARE(img.LastError(), QString());
    QCOMPARE(Problems(img), QString());
    // The first undo removes the 80 imports and the second brings a.dff back with its bytes
    // intact.
    img.Undo();
    img.Undo();
    QCOMPARE(VerifyArchive(p, 2, before, &img), QString());
    QCOMPARE(Problems(img), QString());
    img.Redo();
    img.Redo();
    // 63 - 1 + 80 = 142 entries after both redos.
    QCOMPARE(img.directory.size(), before.size() - 1 + 80);
    QCOMPARE(Problems(img), QString());
}

// The history keeps what the changes touched: the same changes on a far larger
// archive hold the same memory.
void TestUndo::historyGrowsWithTheChangesNotTheArchive()
{
    size_t bytes[2] = {};
    for (int i = 0; i < 2; ++i) {
        // Size-0 entries keep both archives small on disk, so the entry count is the only
        // difference between the two rounds.
        std::vector<Record> records;
        const int count = i == 0 ? 10 : 20000;
        for (int e = 0; e < count; ++e)
            records.push_back({quint32(e), 0, "e" + QByteArray::number(e)});
        const QString p = path(QStringLiteral("size%1.img").arg(i));
        QVERIFY(WriteVer1(p, records));
        IMGClass img;
        QVERIFY(img.OpenArchive(p));
        // Each round leaves one rename step; the delete is undone and then dropped by the next
        // rename, so 50 renames remain, plus the last undone delete.
        for (int change = 0; change < 50; ++change) {
            QVERIFY(img.RenameEntry(change % 10, QStringLiteral("r%1").arg(change)));
            img.DeleteEntries(std::vector<int>{change % 10});
            img.Undo();
        }
        bytes[i] = img.HistoryBytes();
    }
    // Both histories must take the same number of bytes, and fewer than 50 KiB for these 50
    // rounds.
    QCOMPARE(bytes[1], bytes[0]);
    QVERIFY2(bytes[0] < 50 * 1024, qPrintable(QString::number(bytes[0])));
}

QTEST_GUILESS_MAIN(TestUndo)
#include "tst_undo.moc"
