/*
 * Drives the archive window through its editing features under Qt Test. It covers the new menu
 * actions, renaming in the table's editor, replacing through a file dialog, undo and redo,
 * dragging entries out as exported files, drops, the status bar figures, the check dialog and
 * saving a copy in another version. Each test writes a small archive into a fresh TestFolder with
 * WriteArchive and opens it in an OSTREVALE window. It then acts through actions, keys or mouse
 * events, and checks both the window and the bytes read back from disk. A ModalAnswerer must be
 * built before the step that opens a modal dialog, since that dialog blocks until it is answered.
 */
#include "ContentFixtures.h"
#include "ModalAnswerer.h"
#include "RwFixtures.h"
#include "TestFolder.h"
#include "WindowProbe.h"

#include "app/SaveAsCopy.h"
#include "app/StatusBarFigures.h"
#include "archive/ArchiveChecker.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTableWidget>
#include <QtTest>

using namespace Fixtures;
using namespace Probe;

namespace {

// Two entries apart, so that a rebuild would reclaim the sectors between them.
const std::vector<Record> kGapped = {{0, 1, "b.dff"}, {5, 1, "a.txd"}};
// Five entries whose names sort differently from directory order.
const std::vector<Record> kRecords = {
    {1, 3, "b.dff"}, {4, 5, "a.txd"}, {9, 1, "C.dff"}, {10, 2, "modeltxd.col"}, {12, 4, "中文.dff"}};

// Text of the status bar label with the given object name. It gives an empty string when the label
// is missing or hidden, so a test can compare a figure the window hides against QString().
QString Figure(const OSTREVALE &w, const char *name)
{
    const QLabel *label = w.statusBar()->findChild<QLabel *>(QLatin1String(name));
    return label && label->isVisibleTo(w.statusBar()) ? label->text() : QString();
}

// What the status bar should say a rebuild would reclaim: the engine's figure, nothing when 0.
QString ExpectedReclaimable(const OSTREVALE &w)
{
    // Measures the open archive afresh with ArchiveChecker rather than trusting any figure the
    // window keeps, so the label is checked against the engine's own count.
    const ArchiveSpace space = ArchiveChecker(*Archive(w)).MeasureSpace();
    return space.unreferencedBytes == 0
               ? QString()
               : StatusBarFigures::ReclaimableText(space.unreferencedBytes, space.dataFileBytes);
}

// Name of the entry at a directory index, not at a shown row. It stays stable while the table is
// sorted or filtered.
QString NameOf(const IMGClass &img, int row)
{
    // The row is cast to size_t without a range check; callers pass only indexes that exist in the
    // archive they wrote.
    return EntryName(img.directory[size_t(row)].entry);
}

// The window's two controls of one row: the name as shown and whether it is the only selected row.
QStringList SelectedNames(const OSTREVALE &w)
{
    // Collects the column-0 text of every selected row. The list is empty when nothing is
    // selected, and holds one name per row when several are.
    QStringList names;
    // selectedRows(0) reports a row only when its column-0 cell is selected, which holds here
    // because whole rows are selected by SelectByName.
    for (const QModelIndex &row : Table(w)->selectionModel()->selectedRows(0))
        names << row.data().toString();
    return names;
}

// The table's proxy indexes of the shown rows whose names are given, every column.
QModelIndexList CellsOf(const OSTREVALE &w, const QStringList &names)
{
    // Matching is by exact shown name, so "b.dff" and "B.DFF" are told apart. Each matching row
    // adds all of its columns, as a drag from the view would.
    QModelIndexList cells;
    const QAbstractItemModel *m = Table(w)->model();
    for (int row = 0; row < m->rowCount(); ++row)
        if (names.contains(m->index(row, 0).data().toString()))
            for (int column = 0; column < m->columnCount(); ++column)
                cells << m->index(row, column);
    return cells;
}

// Sends a drag enter to the window's native handle at the table's centre, then a move and, when
// asked, a drop. Returns whether the enter was accepted.
bool DragOver(OSTREVALE &w, const QMimeData *data, bool drop)
{
    // The table's centre is mapped into window coordinates, because the events go to the top-level
    // window handle and not to the table.
    const QPoint pos = Table(w)->mapTo(&w, Table(w)->rect().center());
    QDragEnterEvent enter(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.windowHandle(), &enter);
    if (!enter.isAccepted()) {
        // A refused enter is closed with a leave event, so the window is not left believing a drag
        // still hovers over it.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(w.windowHandle(), &leave);
        return false;
    }
    // A move must follow an accepted enter before the drop, as in a real drag.
    QDragMoveEvent move(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.windowHandle(), &move);
    if (drop) {
        QDropEvent event(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.windowHandle(), &event);
    }
    return true;
}

} // namespace

// Test slots for the window's editing features, run in declaration order by QtTest. Each `_data`
// slot supplies the rows for the slot of the same name.
class TestWindowEditing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void newActions_data();
    void newActions();
    void actionsFollowArchiveAndSelection();

    void renameThroughEditor_data();
    void renameThroughEditor();
    void renameEscapeCancels();
    void renameRefusedKeepsOldName_data();
    void renameRefusedKeepsOldName();

    void replaceThroughDialog_data();
    void replaceThroughDialog();
    void undoAndRedoNameTheChange_data();
    void undoAndRedoNameTheChange();

    void dragOffersExportedFiles_data();
    void dragOffersExportedFiles();
    void dragStartsFromTheTable();
    void dragFolderGoesWithWindow();
    void dropFromOwnTableIgnored();

    void statusBarFollowsChanges_data();
    void statusBarFollowsChanges();
    void statusBarSaysReadOnly();
    void reclaimableText_data();
    void reclaimableText();

    void checkListsProblems_data();
    void checkListsProblems();
    void checkCleanArchive();

    void saveAsOtherVersion_data();
    void saveAsOtherVersion();

private:
    // Absolute path of a file inside the per-test folder.
    QString path(const QString &name) const { return dir.filePath(name); }
    // Shows the window, waits until it is exposed, then opens the archive and fails the test if no
    // version was read.
    void OpenShown(OSTREVALE &w, const QString &archive);

    // Temporary folder that init() empties before every test run, so no file from one test is seen
    // by the next.
    TestFolder dir;
};

void TestWindowEditing::initTestCase()
{
    // Makes file dialogs and message boxes Qt widgets, which the ModalAnswerer can find, read and
    // answer.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // The C locale fixes number formatting for the status bar checks. For example, 1000 bytes
    // shows as "1,000" with a comma and 12.3 uses a dot.
    QLocale::setDefault(QLocale::c());
}

void TestWindowEditing::init()
{
    // A folder that cannot be renewed fails the run, since every test writes its archives there.
    QVERIFY(dir.Renew());
}

void TestWindowEditing::OpenShown(OSTREVALE &w, const QString &archive)
{
    // The window is shown and exposed before opening, so that progress dialogs and message boxes
    // opened during the load have a visible parent.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A version of 0 after the call means the archive did not open; QVERIFY in this helper only
    // leaves the helper, but the failure is still recorded.
    w.OpenIMGFile(archive);
    QVERIFY(Archive(w)->version != 0);
}

// One row per action, tagged with the action's object name, which newActions looks up. "before"
// names the menu entry just above it, or is empty when the action must be first.
void TestWindowEditing::newActions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("statusTip");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("before"); // the entry above it in its menu ("|": a separator)
    QTest::addColumn<bool>("inContextMenu");

    QTest::newRow("action_undo") << "撤销(&U)"
                                 << "撤销上一次修改(重建IMG后不能再撤销之前的修改)"
                                 << QKeySequence(QKeySequence::Undo) << "menu_edit"
                                 << "" << false;
    QTest::newRow("action_redo") << "重做(&R)"
                                 << "重做上一次撤销的修改" << QKeySequence(QKeySequence::Redo) << "menu_edit"
                                 << "action_undo" << false;
    QTest::newRow("action_rename") << "重命名(&N)"
                                   << "重命名选中的文件" << QKeySequence(Qt::Key_F2) << "menu_edit"
                                   << "|" << true;
    QTest::newRow("action_replace") << "替换...(&P)"
                                    << "用一个文件替换选中的文件" << QKeySequence() << "menu_edit"
                                    << "action_rename" << true;
    QTest::newRow("action_save_as") << "另存为...(&S)"
                                    << "把当前IMG另存一份副本, 可选版本1或版本2" << QKeySequence()
                                    << "menu_file"
                                    << "action_close" << false;
    QTest::newRow("action_check") << "检查IMG(&K)"
                                  << "检查IMG中的问题(不做任何修改)" << QKeySequence() << "menu_operations"
                                  << "action_rebuild" << false;
}

// Checks an action's text, tip, shortcut, parent, place in its menu and presence in the table's
// context menu. It does this on a window that has no archive open.
void TestWindowEditing::newActions()
{
    QFETCH(QString, text);
    QFETCH(QString, statusTip);
    QFETCH(QKeySequence, shortcut);
    QFETCH(QString, menu);
    QFETCH(QString, before);
    QFETCH(bool, inContextMenu);

    OSTREVALE w;
    // The data tag doubles as the object name of the action under test.
    const QByteArray name = QTest::currentDataTag();
    QAction *a = Action(w, name.constData());
    QVERIFY(a);
    QCOMPARE(a->parent(), &w);
    QCOMPARE(a->text(), text);
    QCOMPARE(a->statusTip(), statusTip);
    QCOMPARE(a->shortcut(), shortcut);
    QVERIFY(!a->isEnabled()); // no archive yet
    QVERIFY(!a->isCheckable());

    const QList<QAction *> entries = w.findChild<QMenu *>(menu)->actions();
    const int at = entries.indexOf(a);
    // An action with no "before" may sit anywhere; otherwise it must not be first, so entries[at -
    // 1] below exists.
    QVERIFY(at > 0 || before.isEmpty());
    if (!before.isEmpty()) {
        const QAction *above = entries[at - 1];
        QCOMPARE(above->isSeparator() ? QStringLiteral("|") : above->objectName(), before);
    }
    // The table's own action list is what its context menu shows.
    QCOMPARE(Table(w)->actions().contains(a), inContextMenu);
    // showStatusText puts the tip in the status bar, the same as hovering the menu entry.
    a->showStatusText(&w);
    QCOMPARE(w.statusBar()->currentMessage(), statusTip);
}

// The enabled states follow the archive and the selection: save-as and check need an open archive,
// while rename and replace need exactly one selected row.
void TestWindowEditing::actionsFollowArchiveAndSelection()
{
    OSTREVALE w;
    QVERIFY(WriteArchive(path("a.img"), 2, kRecords));
    OpenShown(w, path("a.img"));
    QVERIFY(Action(w, "action_save_as")->isEnabled());
    QVERIFY(Action(w, "action_check")->isEnabled());
    // Rename and replace need exactly one row.
    QVERIFY(!Action(w, "action_rename")->isEnabled());
    QVERIFY(!Action(w, "action_replace")->isEnabled());
    SelectByName(w, {"a.txd"});
    QVERIFY(Action(w, "action_rename")->isEnabled());
    QVERIFY(Action(w, "action_replace")->isEnabled());
    SelectByName(w, {"a.txd", "b.dff"});
    QVERIFY(!Action(w, "action_rename")->isEnabled());
    QVERIFY(!Action(w, "action_replace")->isEnabled());
    // Nothing changed yet: nothing to undo or redo.
    QVERIFY(!Action(w, "action_undo")->isEnabled());
    QVERIFY(!Action(w, "action_redo")->isEnabled());

    w.CloseIMG();
    // QVERIFY2 reports the action's name, so a failure tells which of the four stayed enabled.
    for (const char *name : {"action_save_as", "action_check", "action_rename", "action_replace"})
        QVERIFY2(!Action(w, name)->isEnabled(), name);
}

void TestWindowEditing::renameThroughEditor_data()
{
    // Runs the rename test once for each archive version that AddVersionRows supplies.
    AddVersionRows();
}

// Renames "C.dff" (directory index 2 in kRecords) through the in-place editor. It checks the
// archive in memory and on disk, the selection after re-sorting and the undo text.
void TestWindowEditing::renameThroughEditor()
{
    QFETCH(int, version);
    QVERIFY(WriteArchive(path("a.img"), version, kRecords));
    OSTREVALE w;
    OpenShown(w, path("a.img"));
    // Sorting first makes the renamed row move, so the test also shows that the selection follows
    // the entry rather than the row number.
    Table(w)->sortByColumn(0, Qt::AscendingOrder);
    SelectByName(w, {"C.dff"});
    // A click on a name edits nothing: only the command does.
    const QRect cell = Table(w)->visualRect(Table(w)->selectionModel()->selectedRows(0).first());
    // A double click must not open an editor, so any editor found after the rename action comes
    // from that action.
    QTest::mouseDClick(Table(w)->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QVERIFY(!Table(w)->viewport()->findChild<QLineEdit *>());

    Action(w, "action_rename")->trigger();
    auto *editor = Table(w)->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("C.dff"));
    editor->setText(QStringLiteral("zz.dff"));
    QTest::keyClick(editor, Qt::Key_Return);

    // QTRY_COMPARE waits for the commit, which may come after the key event is handled. Index 2
    // shows that the entry kept its directory place.
    QTRY_COMPARE(NameOf(*Archive(w), 2), QStringLiteral("zz.dff")); // same place in the directory
    QCOMPARE(ReadRecords(path("a.img"), version)[2].name, QByteArray("zz.dff"));
    // Sorted by name it moved down, and is still the one selected row.
    QCOMPARE(Shown(w), (QStringList{"a.txd", "b.dff", "modeltxd.col", "zz.dff", "中文.dff"}));
    QTRY_COMPARE(SelectedNames(w), QStringList{"zz.dff"});
    // In the ascending order shown above, "zz.dff" is the fourth row, index 3, and must also be
    // the current index.
    QCOMPARE(Table(w)->currentIndex().row(), 3);
    QCOMPARE(Action(w, "action_undo")->text(), QStringLiteral("撤销重命名 C.dff → zz.dff(&U)"));
}

void TestWindowEditing::renameEscapeCancels()
{
    QVERIFY(WriteArchive(path("a.img"), 2, kRecords));
    OSTREVALE w;
    OpenShown(w, path("a.img"));
    SelectByName(w, {"b.dff"});
    Action(w, "action_rename")->trigger();
    auto *editor = Table(w)->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("other.dff"));
    QTest::keyClick(editor, Qt::Key_Escape);
    // Waits for the editor to close, then lets pending events run for 50 ms, so a late commit
    // would show up in the checks below.
    QTRY_VERIFY(!Table(w)->viewport()->findChild<QLineEdit *>());
    QTest::qWait(50);
    QCOMPARE(NameOf(*Archive(w), 0), QStringLiteral("b.dff"));
    QCOMPARE(ReadRecords(path("a.img"), 2)[0].name, QByteArray("b.dff"));
}

// "A.TXD" differs from the existing "a.txd" only in letter case. "a_name_of_twenty_five.dff" has
// 25 characters.
void TestWindowEditing::renameRefusedKeepsOldName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("taken by another entry") << "A.TXD";
    QTest::newRow("too long") << "a_name_of_twenty_five.dff";
}

void TestWindowEditing::renameRefusedKeepsOldName()
{
    QFETCH(QString, name);
    QVERIFY(WriteArchive(path("a.img"), 2, kRecords));
    OSTREVALE w;
    OpenShown(w, path("a.img"));
    SelectByName(w, {"b.dff"});
    Action(w, "action_rename")->trigger();
    auto *editor = Table(w)->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText(name);
    // The answerer is made before Return is pressed, because the error box is modal and would
    // block the key event until it is closed.
    BoxRecord box;
    ModalAnswerer answerer({ModalAnswerer::Box(&box)});
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(answerer.answered, 1);
    QCOMPARE(box.title, QStringLiteral("错误"));
    // The box shows the archive's LastError verbatim, and the check after it makes sure that text
    // is not empty.
    QCOMPARE(box.text, Archive(w)->LastError());
    QVERIFY(!box.text.isEmpty());
    QCOMPARE(NameOf(*Archive(w), 0), QStringLiteral("b.dff"));
    QVERIFY(Shown(w).contains(QStringLiteral("b.dff")));
    // After the refusal the entry keeps its old name both in the archive and on screen, and stays
    // the selected row.
    QCOMPARE(SelectedNames(w), QStringList{"b.dff"});
}

void TestWindowEditing::replaceThroughDialog_data()
{
    AddVersionRows();
}

// Replaces "C.dff" with a 5000-byte file through the file dialog. The entry keeps name, case and
// directory index 2, and its data is the file followed by zero bytes.
void TestWindowEditing::replaceThroughDialog()
{
    QFETCH(int, version);
    QVERIFY(WriteArchive(path("a.img"), version, kRecords));
    const QByteArray tuned = Pattern(77, 5000);
    QVERIFY(WriteFile(path("infernus_tuned.dff"), tuned));
    OSTREVALE w;
    OpenShown(w, path("a.img"));
    Table(w)->sortByColumn(0, Qt::AscendingOrder);
    SelectByName(w, {"C.dff"});

    ModalAnswerer::DialogRecord record;
    // The dialog is recorded and then answered by choosing the tuned file; any other dialog would
    // count as unexpected.
    ModalAnswerer answerer({ModalAnswerer::Record(&record, ModalAnswerer::Choose(path("infernus_tuned.dff")))});
    Action(w, "action_replace")->trigger();
    QCOMPARE(answerer.answered, 1);
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(record.caption, QStringLiteral("选择用来替换的文件"));
    // The dialog opens in the archive's folder.
    QCOMPARE(record.directory, QFileInfo(path("a.img")).absolutePath());
    QCOMPARE(record.fileMode, QFileDialog::ExistingFile);
    // The replacement runs with the window's progress dialog, whose title names the import.
    QCOMPARE(Progress(w)->windowTitle(), QStringLiteral("正在导入"));

    // The entry keeps its name, letter case and place; its bytes are the file's.
    QCOMPARE(Archive(w)->directory.size(), kRecords.size());
    QCOMPARE(NameOf(*Archive(w), 2), QStringLiteral("C.dff"));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QVERIFY(Archive(w)->WriteEntryTo(2, out, QStringLiteral("out")));
    QCOMPARE(out.data().left(tuned.size()), tuned);
    // The remainder after the 5000 file bytes must be all zeros, whatever the entry's sector
    // count.
    QCOMPARE(out.data().mid(tuned.size()), QByteArray(int(out.data().size() - tuned.size()), '\0'));
    QCOMPARE(SelectedNames(w), QStringList{"C.dff"});
    QCOMPARE(Action(w, "action_undo")->text(), QStringLiteral("撤销替换 C.dff(&U)"));
}

void TestWindowEditing::undoAndRedoNameTheChange_data()
{
    AddVersionRows();
}

// Walks the history through an import and a delete and back. The entry counts go 5, 7 after
// importing 2, 4 after deleting 3, 7 on undo, 5 on a second undo, and 4 after two redos.
void TestWindowEditing::undoAndRedoNameTheChange()
{
    QFETCH(int, version);
    QVERIFY(WriteArchive(path("a.img"), version, kRecords));
    QVERIFY(WriteFile(path("new.col"), Pattern(5, 3000)));
    QVERIFY(WriteFile(path("more.col"), Pattern(6, 100)));
    OSTREVALE w;
    OpenShown(w, path("a.img"));
    QAction *undo = Action(w, "action_undo");
    QAction *redo = Action(w, "action_redo");
    QVERIFY(!undo->isEnabled());

    w.ImportFileList({path("new.col"), path("more.col")});
    QVERIFY(undo->isEnabled());
    QCOMPARE(undo->text(), QStringLiteral("撤销导入 2 个文件(&U)"));
    QCOMPARE(Figure(w, "label_entry_count"), QStringLiteral("7 个条目"));
    SelectByName(w, {"b.dff", "a.txd", "C.dff"});
    w.DeleteSelectedFiles();
    QCOMPARE(undo->text(), QStringLiteral("撤销删除 3 个条目(&U)"));
    QCOMPARE(Figure(w, "label_entry_count"), QStringLiteral("4 个条目"));

    // Undo restores the three deleted rows, and the reclaimable figure must again match a fresh
    // measurement.
    undo->trigger();
    QCOMPARE(Shown(w).size(), 7);
    QCOMPARE(Figure(w, "label_entry_count"), QStringLiteral("7 个条目"));
    QCOMPARE(Figure(w, "label_reclaimable"), ExpectedReclaimable(w));
    QCOMPARE(undo->text(), QStringLiteral("撤销导入 2 个文件(&U)"));
    QVERIFY(redo->isEnabled());
    QCOMPARE(redo->text(), QStringLiteral("重做删除 3 个条目(&R)"));
    undo->trigger();
    QCOMPARE(Figure(w, "label_entry_count"), QStringLiteral("5 个条目"));
    // With the history at its start, undo is disabled and its text falls back to the plain label
    // without a change name.
    QVERIFY(!undo->isEnabled());
    QCOMPARE(undo->text(), QStringLiteral("撤销(&U)"));
    redo->trigger();
    redo->trigger();
    QCOMPARE(Figure(w, "label_entry_count"), QStringLiteral("4 个条目"));
    QVERIFY(!redo->isEnabled());
    QCOMPARE(redo->text(), QStringLiteral("重做(&R)"));

    // A rebuild ends the history.
    w.RebuildIMG();
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());
}

void TestWindowEditing::dragOffersExportedFiles_data()
{
    AddVersionRows();
}

// Asks the proxy for drag data and checks the exported temporary files: one per entry, in
// directory order whatever the sort or the order of the cells passed in, each holding that entry's
// bytes.
void TestWindowEditing::dragOffersExportedFiles()
{
    QFETCH(int, version);
    // Two entries of one name (ASCII case ignored): the second is numbered, as the CLI's extract numbers it.
    const std::vector<Record> records = {{1, 1, "b.dff"}, {2, 2, "a.txd"}, {4, 1, "B.DFF"}, {5, 1, "c.col"}};
    QVERIFY(WriteArchive(path("a.img"), version, records));
    OSTREVALE w;
    OpenShown(w, path("a.img"));
    // Descending order makes shown order differ from directory order, so the URL order checks
    // directory order.
    Table(w)->sortByColumn(0, Qt::DescendingOrder);
    QVERIFY(Table(w)->dragEnabled());
    // The table drags out but takes no drops itself; drops are left to the window.
    QCOMPARE(Table(w)->dragDropMode(), QAbstractItemView::DragOnly);
    QVERIFY(!Table(w)->acceptDrops());
    QVERIFY(Proxy(w)->mimeTypes().contains(QStringLiteral("text/uri-list")));
    QVERIFY(Proxy(w)->flags(CellsOf(w, {"b.dff"}).first()) & Qt::ItemIsDragEnabled);

    std::unique_ptr<QMimeData> data(Proxy(w)->mimeData(CellsOf(w, {"B.DFF", "b.dff", "a.txd"})));
    QVERIFY(data);
    QVERIFY(data->hasFormat(QStringLiteral("text/uri-list")));
    const QList<QUrl> urls = data->urls();
    QCOMPARE(urls.size(), 3);
    // In directory order, each entry's bytes under its own name.
    const QStringList expectedNames = {"b.dff", "a.txd", "B~2.DFF"};
    const int expectedEntries[] = {0, 1, 2};
    const QString folder = QFileInfo(urls[0].toLocalFile()).absolutePath();
    // The files go to a folder outside the archive's folder, so an export never overwrites files
    // beside the archive.
    QVERIFY(!folder.startsWith(QFileInfo(path("a.img")).absolutePath()));
    for (int i = 0; i < 3; ++i) {
        const QString file = urls[i].toLocalFile();
        QCOMPARE(QFileInfo(file).fileName(), expectedNames[i]);
        QCOMPARE(QFileInfo(file).absolutePath(), folder);
        const Record &r = records[size_t(expectedEntries[i])];
        // Entry i holds Pattern(i, size × SECTOR_SIZE). For example, "a.txd" at index 1 with size
        // 2 is Pattern(1, 2 × SECTOR_SIZE).
        QCOMPARE(ReadFile(file), Pattern(expectedEntries[i], qint64(r.size) * SECTOR_SIZE));
    }
    // A second drag gets a fresh folder.
    std::unique_ptr<QMimeData> again(Proxy(w)->mimeData(CellsOf(w, {"c.col"})));
    QVERIFY(again);
    // Each mimeData call makes its own folder, so files from an earlier drag are not overwritten.
    QVERIFY(QFileInfo(again->urls().first().toLocalFile()).absolutePath() != folder);
}

// A press on a selected row and a move start the toolkit's drag with the exported
// files, and the window it came from imports nothing.
void TestWindowEditing::dragStartsFromTheTable()
{
    QVERIFY(WriteArchive(path("a.img"), 2, kRecords));
    OSTREVALE w;
    OpenShown(w, path("a.img"));
    SelectByName(w, {"b.dff", "a.txd"});
    QWidget *viewport = Table(w)->viewport();
    const QPoint from = Table(w)->visualRect(CellsOf(w, {"a.txd"}).first()).center();
    // Moving three times the start distance is sure to pass the threshold that starts a drag.
    const QPoint to = from + QPoint(0, 3 * QApplication::startDragDistance());
    // Snapshot of the archive file, to prove below that the drag changed nothing on disk.
    const QByteArray before = ReadFile(path("a.img"));

    // Should the platform's drag wait for the button, it is let go over the table.
    QTimer::singleShot(100, viewport,
                       [viewport, to] { QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to); });
    // The press lands on "a.txd", which is already selected, so the drag takes both selected rows
    // rather than reselecting.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    // The first move marks the drag, the second starts it; it returns when the drag has ended.
    for (int i = 0; i < 2; ++i) {
        // Qt::NoButton as the button and LeftButton as the held buttons, as a real move with the
        // button down is reported.
        QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    // The toolkit deletes the finished drag later: its data is still there to see.
    const QDrag *drag = Table(w)->findChild<QDrag *>();
    QVERIFY(drag);
    QCOMPARE(drag->supportedActions(), Qt::CopyAction);
    const QList<QUrl> urls = drag->mimeData()->urls();
    QCOMPARE(urls.size(), 2);
    QCOMPARE(QFileInfo(urls[0].toLocalFile()).fileName(), QStringLiteral("b.dff"));
    // The second URL is "a.txd", directory index 1 with size 5 in kRecords, so its bytes are
    // Pattern(1, 5 × SECTOR_SIZE).
    QCOMPARE(ReadFile(urls[1].toLocalFile()), Pattern(1, 5 * SECTOR_SIZE));
    QCOMPARE(Archive(w)->directory.size(), kRecords.size());
    QCOMPARE(ReadFile(path("a.img")), before);
}

// The exported files outlive closing the archive but are removed, folder and all, when the window
// is destroyed at the end of the inner scope.
void TestWindowEditing::dragFolderGoesWithWindow()
{
    QVERIFY(WriteArchive(path("a.img"), 2, kRecords));
    QString file;
    {
        // The window lives only in this block, so its destructor runs before the checks after it.
        OSTREVALE w;
        OpenShown(w, path("a.img"));
        std::unique_ptr<QMimeData> data(Proxy(w)->mimeData(CellsOf(w, {"a.txd"})));
        QVERIFY(data);
        file = data->urls().first().toLocalFile();
        QVERIFY(QFileInfo::exists(file));
        w.CloseIMG(); // the files outlive the archive: a drop may still be reading them
        QVERIFY(QFileInfo::exists(file));
    }
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!QFileInfo::exists(QFileInfo(file).absolutePath()));
}

// A drag made from a window's own table is refused by that same window. Another window accepts the
// same data as plain files and imports them.
void TestWindowEditing::dropFromOwnTableIgnored()
{
    QVERIFY(WriteArchive(path("a.img"), 2, kRecords));
    QVERIFY(WriteArchive(path("other.img"), 1, kGapped));
    OSTREVALE w;
    OpenShown(w, path("a.img"));
    std::unique_ptr<QMimeData> data(Proxy(w)->mimeData(CellsOf(w, {"a.txd", "C.dff"})));
    QVERIFY(data);
    const QByteArray before = ReadFile(path("a.img"));
    // Refused at the enter, so no drop is delivered: the directory and the file bytes stay the
    // same.
    QVERIFY(!DragOver(w, data.get(), true));
    QCOMPARE(Archive(w)->directory.size(), kRecords.size());
    QCOMPARE(ReadFile(path("a.img")), before);

    // Another window takes the same drag as any dropped files.
    OSTREVALE other;
    OpenShown(other, path("other.img"));
    // The other archive holds "b.dff" and "a.txd". The dropped "a.txd" and "C.dff" leave three
    // rows, and "a.txd" keeps directory index 1, so the duplicate name adds no second entry.
    QVERIFY(DragOver(other, data.get(), true));
    QCOMPARE(Shown(other), (QStringList{"b.dff", "a.txd", "C.dff"}));
    QCOMPARE(NameOf(*Archive(other), 1), QStringLiteral("a.txd"));
}

void TestWindowEditing::statusBarFollowsChanges_data()
{
    AddVersionRows();
}

// Follows the status bar labels from an empty window through opening, filtering, deleting,
// importing, rebuilding and closing an archive. kGapped gives 2 entries with unused sectors
// between them.
void TestWindowEditing::statusBarFollowsChanges()
{
    QFETCH(int, version);
    QVERIFY(WriteArchive(path("a.img"), version, kGapped));
    OSTREVALE w;
    // Before anything is opened the labels are hidden or absent, so Figure gives empty strings.
    QCOMPARE(Figure(w, "label_entry_count"), QString());
    QCOMPARE(Figure(w, "label_version"), QString());
    OpenShown(w, path("a.img"));
    QCOMPARE(Figure(w, "label_entry_count"), QStringLiteral("2 个条目"));
    QCOMPARE(Figure(w, "label_version"), QStringLiteral("版本 %1").arg(version));
    QCOMPARE(Figure(w, "label_read_only"), QString());
    const ArchiveSpace space = ArchiveChecker(*Archive(w)).MeasureSpace();
    // kGapped leaves sectors that no entry uses, so there is something to reclaim from the start.
    QVERIFY(space.unreferencedBytes > 0);
    QCOMPARE(Figure(w, "label_reclaimable"), ExpectedReclaimable(w));

    // The filter: how many rows are shown of how many.
    Search(w)->setText(QStringLiteral("txd"));
    // The filter "txd" matches only "a.txd", so the label shows 1 shown of 2 entries.
    QCOMPARE(Figure(w, "label_entry_count"), QStringLiteral("显示 1 / 2 个条目"));
    Search(w)->clear();
    QCOMPARE(Figure(w, "label_entry_count"), QStringLiteral("2 个条目"));

    // Deleting frees a sector: more to reclaim.
    SelectByName(w, {"b.dff"});
    w.DeleteSelectedFiles();
    QCOMPARE(Figure(w, "label_entry_count"), QStringLiteral("1 个条目"));
    // The deleted entry's sector joins the unused space, so the count grows by at least one
    // sector. It may grow more if neighbouring space merges.
    QVERIFY(ArchiveChecker(*Archive(w)).MeasureSpace().unreferencedBytes >=
            space.unreferencedBytes + SECTOR_SIZE);
    QCOMPARE(Figure(w, "label_reclaimable"), ExpectedReclaimable(w));

    // Importing counts at once, also under a filter that hides the new entry.
    QVERIFY(WriteFile(path("new.col"), Pattern(9, 100)));
    Search(w)->setText(QStringLiteral("txd"));
    // The import happens while the filter hides "new.col", yet the total rises to 2 while 1 is
    // shown.
    w.ImportFileList({path("new.col")});
    QCOMPARE(Figure(w, "label_entry_count"), QStringLiteral("显示 1 / 2 个条目"));

    // After a rebuild the figure is the engine's again (a fresh opening).
    w.RebuildIMG();
    QCOMPARE(Figure(w, "label_reclaimable"), ExpectedReclaimable(w));
    QCOMPARE(Figure(w, "label_entry_count"), QStringLiteral("2 个条目"));
    w.CloseIMG();
    QCOMPARE(Figure(w, "label_entry_count"), QString());
    QCOMPARE(Figure(w, "label_version"), QString());
}

// Opens the archive read-only through the window's IMGClass directly, skipping OpenIMGFile, and
// checks that the status bar follows the archive itself.
void TestWindowEditing::statusBarSaysReadOnly()
{
    QVERIFY(WriteArchive(path("a.img"), 1, kRecords));
    OSTREVALE w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(Archive(w)->OpenArchive(path("a.img"), IMGClass::OpenReadOnly));
    QCOMPARE(Figure(w, "label_read_only"), QStringLiteral("只读"));
    QCOMPARE(Figure(w, "label_version"), QStringLiteral("版本 1"));
    QCOMPARE(Figure(w, "label_entry_count"), QStringLiteral("5 个条目"));
    // Closing the archive directly also hides the read-only label.
    Archive(w)->CloseArchive();
    QCOMPARE(Figure(w, "label_read_only"), QString());
}

// Expected texts for ReclaimableText, using 1024-based units. For example, 12897485 / 1048576 ≈
// 12.3 MB and 12897485 / 322437120 ≈ 4%. 2048 of 4 GiB is below one percent, so it shows "<1%".
void TestWindowEditing::reclaimableText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("dataFileBytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("bytes") << qint64(512) << qint64(1024) << "可回收 512 B (50%)";
    QTest::newRow("kilobytes") << qint64(2048) << qint64(8192) << "可回收 2.0 KB (25%)";
    QTest::newRow("megabytes") << qint64(12897485) << qint64(322437120) << "可回收 12.3 MB (4%)";
    QTest::newRow("gigabytes") << qint64(3) * 1024 * 1024 * 1024 << qint64(4) * 1024 * 1024 * 1024
                               << "可回收 3.0 GB (75%)";
    QTest::newRow("a sliver") << qint64(2048) << qint64(4) * 1024 * 1024 * 1024 << "可回收 2.0 KB (<1%)";
    // In the C locale 1000 bytes are grouped as "1,000", and 1000 of 1000 is 100%.
    QTest::newRow("grouped") << qint64(1000) << qint64(1000) << "可回收 1,000 B (100%)";
}

void TestWindowEditing::reclaimableText()
{
    QFETCH(qint64, bytes);
    QFETCH(qint64, dataFileBytes);
    QFETCH(QString, text);
    QCOMPARE(StatusBarFigures::ReclaimableText(bytes, dataFileBytes), text);
}

void TestWindowEditing::checkListsProblems_data()
{
    AddVersionRows();
}

// Builds an archive of four entries with known faults and reads the check dialog's title, summary
// and problem table. Each problem row is joined as "index|name|message".
void TestWindowEditing::checkListsProblems()
{
    using namespace RwFixtures;
    QFETCH(int, version);
    Native body;
    body.name = "body";
    // One texture level of four zero bytes; its pixels do not matter, only that the dictionary has
    // this one texture.
    body.levels = {QByteArray(4, '\0')};
    QVERIFY(WriteArchive(path("a.img"), version,
                         {{"car.dff", Model({{"body", "wheel"}})},
                          {"car.txd", Dictionary({NativeChunk(body)}, kSA, 2)},
                          {"x.dff", QByteArray("plain text")},
                          {"X.DFF", QByteArray("plain text")}}));
    OSTREVALE w;
    OpenShown(w, path("a.img"));

    QStringList rows;
    QString summary;
    QString title;
    // The answerer reads everything before accepting the dialog, since the dialog is gone once the
    // action returns.
    ModalAnswerer answerer({[&](QWidget *dialog) {
        title = dialog->windowTitle();
        summary = dialog->findChild<QLabel *>(QStringLiteral("label_summary"))->text();
        const auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tableProblems"));
        // The table check in the loop condition lets a missing table give an empty row list
        // instead of a crash.
        for (int row = 0; table && row < table->rowCount(); ++row)
            rows << table->item(row, 0)->text() + QLatin1Char('|') + table->item(row, 1)->text() +
                        QLatin1Char('|') + table->item(row, 2)->text();
        static_cast<QDialog *>(dialog)->accept();
    }});
    Action(w, "action_check")->trigger();
    QCOMPARE(answerer.answered, 1);
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(title, QStringLiteral("检查IMG"));
    QCOMPARE(summary, QStringLiteral("检查了 4 个条目, 发现 5 个问题"));
    // Rows come in entry order. Entry 3, "X.DFF", gives two rows: its clash with entry 2, "x.dff",
    // and its content check.
    QCOMPARE(rows, (QStringList{"0|car.dff|模型的材质使用贴图 wheel, 但 car.txd 中没有",
                                "1|car.txd|贴图字典记录了 2 个贴图, 实际有 1 个",
                                "2|x.dff|内容类型为 data, 与扩展名不符", "3|X.DFF|与第 2 号条目 x.dff 重名",
                                "3|X.DFF|内容类型为 data, 与扩展名不符"}));
    QCOMPARE(Progress(w)->windowTitle(), QStringLiteral("正在检查"));
    // The progress dialog titled for checking was used and is hidden again once the check ends.
    QVERIFY(Progress(w)->isHidden());
}

void TestWindowEditing::checkCleanArchive()
{
    // A single entry with plain text content.
    QVERIFY(WriteArchive(path("a.img"), 2, std::vector<Item>{{"a.ipl", QByteArray("# placements")}}));
    OSTREVALE w;
    OpenShown(w, path("a.img"));
    QString summary;
    bool hasTable = true;
    ModalAnswerer answerer({[&](QWidget *dialog) {
        summary = dialog->findChild<QLabel *>(QStringLiteral("label_summary"))->text();
        // A clean result shows only the summary, with no problems table.
        hasTable = dialog->findChild<QTableWidget *>() != nullptr;
        static_cast<QDialog *>(dialog)->accept();
    }});
    Action(w, "action_check")->trigger();
    QCOMPARE(answerer.answered, 1);
    QCOMPARE(summary, QStringLiteral("未发现问题"));
    QVERIFY(!hasTable);
}

void TestWindowEditing::saveAsOtherVersion_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("1 to 2") << 1 << 2;
    QTest::newRow("2 to 1") << 2 << 1;
    QTest::newRow("2 to 2") << 2 << 2;
}

// Saves a copy in the chosen version while the open archive stays as it was. It then reopens the
// copy read-only and compares every entry's name and bytes with kRecords.
void TestWindowEditing::saveAsOtherVersion()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QVERIFY(WriteArchive(path("a.img"), from, kRecords));
    OSTREVALE w;
    OpenShown(w, path("a.img"));
    const QString title = w.windowTitle();
    const QString copy = path("copy.img");

    ModalAnswerer::DialogRecord record;
    QString preselected;
    // Notes the filter the dialog preselected, then picks the filter for `to` and chooses the
    // copy's path. Picking the filter is what selects the copy's version.
    ModalAnswerer answerer({ModalAnswerer::Record(&record, [&](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        preselected = dialog->selectedNameFilter();
        dialog->selectNameFilter(to == 1 ? SaveAsCopy::kVersion1Filter : SaveAsCopy::kVersion2Filter);
        ModalAnswerer::Choose(copy)(widget);
    })});
    Action(w, "action_save_as")->trigger();
    QCOMPARE(answerer.answered, 1);
    QCOMPARE(record.caption, QStringLiteral("另存为"));
    QCOMPARE(record.directory, QFileInfo(path("a.img")).absolutePath());
    QCOMPARE(record.nameFilters, (QStringList{SaveAsCopy::kVersion1Filter, SaveAsCopy::kVersion2Filter}));
    QCOMPARE(record.acceptMode, QFileDialog::AcceptSave);
    // The dialog preselects the version other than the open archive's. For "2 to 2" it preselects
    // version 1, and the answerer switches it back to 2.
    QCOMPARE(preselected, from == 1 ? SaveAsCopy::kVersion2Filter : SaveAsCopy::kVersion1Filter);

    // The open archive stays open; the status bar says where the copy went.
    QCOMPARE(w.windowTitle(), title);
    QCOMPARE(Archive(w)->version, from);
    // The message shows the copy's path with native separators.
    QVERIFY(w.statusBar()->currentMessage().contains(QDir::toNativeSeparators(copy)));
    IMGClass written;
    QVERIFY(written.OpenArchive(copy, IMGClass::OpenReadOnly));
    QCOMPARE(written.version, to);
    QCOMPARE(written.directory.size(), kRecords.size());
    for (size_t i = 0; i < kRecords.size(); ++i) {
        QCOMPARE(EntryName(written.directory[i].entry), QString::fromUtf8(kRecords[i].name));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QVERIFY(written.WriteEntryTo(int(i), out, QStringLiteral("out")));
        // Entry i keeps Pattern(i, size × SECTOR_SIZE) in the copy, the same content WriteArchive
        // wrote into the source.
        QCOMPARE(out.data(), Pattern(int(i), qint64(kRecords[i].size) * SECTOR_SIZE));
    }
}

// Creates the QApplication that widget tests need and runs every private slot of
// TestWindowEditing.
QTEST_MAIN(TestWindowEditing)
#include "tst_window_editing.moc"
