// The window against other writers and slips: it holds the archive it shows
// against the CLI, is refused (with a box) an archive another process holds,
// makes a New archive over the one it shows, and refuses a .dir given as an
// archive, as the CLI does.

#include "ArchiveHolder.h"
#include "ArchiveWhole.h"
#include "ContentFixtures.h"
#include "ModalAnswerer.h"
#include "TestFolder.h"
#include "WindowProbe.h"
#include "cli/CliRunner.h"

#include <QtTest>

using namespace Fixtures;
using namespace Probe;

namespace {

// Three records reused by every test. The first field is each entry's offset, as the
// unfinished-rebuild test in the archive tests compares against it. The offsets 1, 9 and 4 are not
// in ascending order, and the names mix upper and lower case.
const std::vector<Record> kRecords = {{1, 3, "a.dff"}, {9, 2, "C.TXD"}, {4, 1, "d.ifp"}};

} // namespace

class TestWindowIdentity : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void windowHoldsTheArchiveAgainstTheCli_data();
    void windowHoldsTheArchiveAgainstTheCli();
    void windowIsRefusedWhileAnotherHolds_data();
    void windowIsRefusedWhileAnotherHolds();
    void newOverTheShownArchive_data();
    void newOverTheShownArchive();
    void dirGivenAsTheArchiveIsRefused();

private:
    // Every file a test touches lies in the folder that init renews, so rows never see each
    // other's files.
    QString path(const QString &name) const { return dir.filePath(name); }

    TestFolder dir;
};

void TestWindowIdentity::init()
{
    // QtTest runs init before every test function and before every data row, so each row starts
    // from an emptied folder. If Renew fails, the row fails here rather than running on stale
    // files.
    QVERIFY(dir.Renew());
}

void TestWindowIdentity::windowHoldsTheArchiveAgainstTheCli_data()
{
    // Adds the "version" column that the test fetches, one row for each archive version.
    AddVersionRows();
}

void TestWindowIdentity::windowHoldsTheArchiveAgainstTheCli()
{
    QFETCH(int, version);
    QVERIFY(WriteArchive(path("a.img"), version, kRecords));
    QVERIFY(WriteFile(path("new.dff"), Pattern(7, 3000)));
    // Taken before the window opens, so it lists only the three written records. The imported file
    // is appended to it only after the CLI's add succeeds.
    Contents expected = Fixtures::Snapshot(path("a.img"), version);
    OSTREVALE w;
    w.show();
    // Opening in the window takes the archive's writer lock, which the CLI must then respect.
    w.OpenIMGFile(path("a.img"));
    QCOMPARE(Archive(w)->version, version);

    // The CLI runs with the test folder as its working directory, so "a.img" and "new.dff" resolve
    // there. Adding needs the writer lock, so it must exit with 1 and the in-use line on its error
    // stream.
    const CliResult refused = RunCli(dir.path(), {"add", "a.img", "new.dff"});
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(refused.err, QString("ostrevale-cli: IMG file a.img is in use by another program\n"));
    // Listing only reads, so the window's lock does not stop it. It prints one line for each of
    // the three records.
    const CliResult listed = RunCli(dir.path(), {"list", "a.img"});
    QCOMPARE(listed.exitCode, 0);
    QCOMPARE(listed.out.count('\n'), 3);

    // Closing releases the lock. The same add then goes through, and its entry is expected after
    // the three old ones.
    Action(w, "action_close")->trigger();
    const CliResult added = RunCli(dir.path(), {"add", "a.img", "new.dff"});
    QCOMPARE(added.exitCode, 0);
    expected.push_back(Imported("new.dff", Pattern(7, 3000)));
    // ArchiveIsWhole returns an empty string when the archive matches, and otherwise a description
    // of the mismatch, which QCOMPARE then prints.
    QCOMPARE(ArchiveIsWhole(path("a.img"), version, expected), QString());
}

void TestWindowIdentity::windowIsRefusedWhileAnotherHolds_data()
{
    AddVersionRows();
}

void TestWindowIdentity::windowIsRefusedWhileAnotherHolds()
{
    QFETCH(int, version);
    const QString p = path("a.img");
    QVERIFY(WriteArchive(p, version, kRecords));
    const Contents before = Fixtures::Snapshot(p, version);
    // The holder is a second process, this binary relaunched through HoldArchiveIfAsked in main.
    // Its lock therefore comes from another program, not from this one.
    ArchiveHolder holder;
    QVERIFY(holder.Start(p));

    OSTREVALE w;
    w.show();
    BoxRecord box;
    {
        // Scoped so that the answerer stops before the checks below. It must answer exactly the
        // one box that the refused open raises, and it copies that box's text into box.
        ModalAnswerer answerer({ModalAnswerer::Box(&box)});
        w.OpenIMGFile(p);
        QCOMPARE(answerer.answered, 1);
        QVERIFY(!answerer.timedOut);
    }
    QCOMPARE(box.text, "IMG文件 " + p + " 正被另一个程序使用");
    // A refused open leaves the window with no archive: version 0, and import stays disabled.
    QCOMPARE(Archive(w)->version, 0);
    QVERIFY(!Action(w, "action_import")->isEnabled());

    // The system drops the holder's lock together with its process, so the same window now opens
    // the archive.
    holder.Kill();
    w.OpenIMGFile(p);
    QCOMPARE(Archive(w)->version, version);
    QCOMPARE(Table(w)->model()->rowCount(), 3);
    Action(w, "action_close")->trigger();
    // Compared with the snapshot from before the holder started: neither the refused open nor the
    // later open and close changed an entry.
    QCOMPARE(ArchiveIsWhole(p, version, before), QString());
}

void TestWindowIdentity::newOverTheShownArchive_data()
{
    AddVersionRows();
}

void TestWindowIdentity::newOverTheShownArchive()
{
    QFETCH(int, version);
    const QString p = path("a.img");
    QVERIFY(WriteArchive(p, version, kRecords));
    OSTREVALE w;
    w.show();
    w.OpenIMGFile(p);
    QCOMPARE(Table(w)->model()->rowCount(), 3);

    // The window holds the archive's lock itself: New at its path is no other
    // writer. (The steps of the New command, without its file dialog.)
    ModalAnswerer answerer({}, 2000);
    // Called on the window's own archive object, which already holds the lock at p. Its own lock
    // must not count as another writer.
    QVERIFY(Archive(w)->CreateArchive(p, version));
    w.OpenIMGFile(p);
    // This answerer was given no answers, so any box at all would count as unexpected.
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(Archive(w)->version, version);
    // Zero rows: the new, empty archive took the place of the three-record one at the same path.
    QCOMPARE(Table(w)->model()->rowCount(), 0);
    Action(w, "action_close")->trigger();
    QCOMPARE(ArchiveIsWhole(p, version, Contents()), QString());
}

void TestWindowIdentity::dirGivenAsTheArchiveIsRefused()
{
    // A version 1 archive writes the pair pair.img and pair.dir.
    QVERIFY(WriteVer1(path("pair.img"), kRecords));
    // The bytes of every file, so the refused open can be shown to have written nothing.
    const QMap<QString, QByteArray> files = FilesIn(dir.path());
    OSTREVALE w;
    w.show();
    BoxRecord box;
    {
        ModalAnswerer answerer({ModalAnswerer::Box(&box)});
        // The .dir half is given where the archive is expected. The box names the .img to open
        // instead.
        w.OpenIMGFile(path("pair.dir"));
        QCOMPARE(answerer.answered, 1);
    }
    QCOMPARE(box.text, "IMG文件 " + path("pair.dir") + " 是目录文件，请打开 " + path("pair.img"));
    QCOMPARE(Archive(w)->version, 0);
    QVERIFY(FilesIn(dir.path()) == files);
}

int main(int argc, char *argv[])
{
    // A process started as an archive holder holds the archive and returns its own exit code
    // without running any test.
    int holderExit = 0;
    if (HoldArchiveIfAsked(&holderExit))
        return holderExit;
    // A QApplication rather than a core one, because the tests show widgets.
    QApplication app(argc, argv);
    TestWindowIdentity test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_identity.moc"
