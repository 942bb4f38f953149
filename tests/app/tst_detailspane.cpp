// The details dock of the real window under the offscreen platform: what it says
// about entries and selections, a dictionary's textures and their viewer, a
// model's missing textures, text and hex, hostile dictionaries, and selections
// that change faster than decoding.

#include "ContentFixtures.h"
#include "ModalAnswerer.h"
#include "RwFixtures.h"
#include "TestFolder.h"
#include "WindowProbe.h"

#include "app/DetailsPane.h"
#include "app/LatestOnlyRunner.h"
#include "app/ModelPage.h"
#include "app/TextureListModel.h"
#include "app/TexturePage.h"
#include "app/TextureViewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

using namespace Probe;
using namespace RwFixtures;

namespace {

// 2×2 8888: (0,0) red with alpha 0, (1,0) opaque blue, (0,1) opaque green, (1,1) half-transparent white.
QByteArray AlphaDictionary()
{
    // The 16 level bytes give each texel in B, G, R, A order, row by row: the first four bytes are
    // red with alpha 0, and the last four are white with alpha 0x80.
    Native n;
    n.name = "decal";
    n.width = n.height = 2;
    n.rasterFormat = 0x0500;
    n.compressionOrFlags = 0x01;
    n.levels = {QByteArray("\x00\x00\xFF\x00" "\xFF\x00\x00\xFF" "\x00\xFF\x00\xFF" "\xFF\xFF\xFF\x80", 16)};
    return DictionaryOf({n});
}

// A PS2 texture native: a short struct, then its names as strings.
QByteArray Ps2Native(const QByteArray &name)
{
    // Its struct has only two 32-bit fields, far shorter than the PC header.
    // listsDictionaryTextures expects this native's row to show "-" for size and levels and "PS2"
    // for the format.
    return Chunk(0x15, Struct(LE32(0x00325350) + LE32(0x1102)) + String(name) + String(name + "a") +
                           Struct(QByteArray(64, '\0')) + Extension());
}

// The pane is found by its object name. dockAndMenu verifies that it exists before the other tests
// rely on it.
DetailsPane *Pane(const OSTREVALE &w)
{
    return w.findChild<DetailsPane *>(QStringLiteral("dock_details"));
}

// Selects the one row of this name and waits until the pane has read and decoded it.
void Select(OSTREVALE &w, const QString &name)
{
    // SelectByName clears the selection first, so a name that matches no row leaves nothing
    // selected. Refresh starts the read, and the two QTRY waits poll until both the reader and the
    // texture decoder are idle, so the caller sees finished results.
    SelectByName(w, {name});
    DetailsPane *pane = Pane(w);
    pane->Refresh();
    QTRY_VERIFY(!pane->Reader()->Busy());
    QTRY_VERIFY(!pane->Textures()->Decoder()->Busy());
}

// Collects the display text of every column of one row, so a test can compare a whole list row in
// one QCOMPARE.
QStringList Row(const QAbstractItemModel *model, int row)
{
    QStringList out;
    for (int column = 0; column < model->columnCount(); ++column)
        out << model->index(row, column).data().toString();
    return out;
}

// toPoint rounds the fractional position to the nearest pixel. For example, (160.4, 160.6) reads
// pixel (160, 161).
QColor At(const QImage &image, QPointF point)
{
    return image.pixelColor(point.toPoint());
}

} // namespace

class TestDetailsPane : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void dockAndMenu();
    void describesEntriesAndSelections_data();
    void describesEntriesAndSelections();
    void listsDictionaryTextures_data();
    void listsDictionaryTextures();
    void thumbnailsFromTheirLevel();
    void thumbnailsOnlyForRowsInView();
    void viewerDrawsAlphaOverCheckerboard();
    void viewerZooms();
    void exportsChosenAndAll();
    void modelMissingTextures();
    void hostileDictionaries_data();
    void hostileDictionaries();
    void textAndHex_data();
    void textAndHex();
    void onlyTheLatestSelectionIsShown();
    void entryPastTheEndOfTheFile();
    void hiddenPaneReadsNothing();

private:
    // Writes the items to a.img in the per-test folder and opens it in `w`. A failed QVERIFY here
    // returns only from this helper, but the failure is still recorded.
    void Open(OSTREVALE &w, const std::vector<Fixtures::Item> &items, int version = 2);
    QString path(const QString &name) const { return dir.filePath(name); }
    TestFolder dir;
};

// QtTest runs init before every test function, so each test starts with a freshly renewed folder.
void TestDetailsPane::init()
{
    QVERIFY(dir.Renew());
}

void TestDetailsPane::Open(OSTREVALE &w, const std::vector<Fixtures::Item> &items, int version)
{
    QVERIFY(Fixtures::WriteArchive(path("a.img"), version, items));
    // A fixed window size keeps the layout, and so the number of rows in view, the same from run
    // to run.
    w.resize(1200, 800);
    w.show();
    w.OpenIMGFile(path("a.img"));
    // Every item becomes exactly one table row, empty entries included.
    QCOMPARE(Table(w)->model()->rowCount(), int(items.size()));
}

void TestDetailsPane::dockAndMenu()
{
    OSTREVALE w;
    w.show();
    DetailsPane *pane = Pane(w);
    QVERIFY(pane);
    QCOMPARE(pane->windowTitle(), QStringLiteral("详细信息"));
    QCOMPARE(w.dockWidgetArea(pane), Qt::RightDockWidgetArea);
    QVERIFY(pane->isVisible());
    QStringList menus;
    for (const QAction *a : w.menuBar()->actions())
        menus << a->menu()->objectName();
    // Only the menus from menu_operations onward are checked, and they must be exactly these
    // three, in this order. Menus before it may be anything.
    QCOMPARE(menus.mid(menus.indexOf(QStringLiteral("menu_operations"))),
             (QStringList{"menu_operations", "menu_view", "menu_misc"}));
    auto *view = w.findChild<QMenu *>(QStringLiteral("menu_view"));
    QCOMPARE(view->title(), QStringLiteral("查看(&V)"));
    QAction *toggle = Action(w, "action_show_details");
    QCOMPARE(view->actions(), QList<QAction *>{toggle});
    QCOMPARE(toggle->text(), QStringLiteral("详细信息(&D)"));
    QCOMPARE(toggle->shortcut(), QKeySequence(Qt::Key_F3));
    QVERIFY(toggle->isChecked());
    // Triggering the checkable action toggles its checked state and the pane's visibility
    // together. The second trigger restores both.
    toggle->trigger();
    QVERIFY(!pane->isVisible());
    QVERIFY(!toggle->isChecked());
    toggle->trigger();
    QVERIFY(pane->isVisible());
}

void TestDetailsPane::describesEntriesAndSelections_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("dictionary") << QStringList{"car.txd"}
                                << QStringList{"名称：car.txd", "类型：Texture Dictionary，RenderWare 3.6.0.3 (SA)",
                                               "大小：2048 字节（1 个扇区）", "偏移：扇区 1（第 2048 字节）"};
    QTest::newRow("vice city model") << QStringList{"old.dff"}
                                     << QStringList{"名称：old.dff", "类型：Clump，RenderWare 3.4.0.3 (VC)",
                                                    "大小：2048 字节（1 个扇区）", "偏移：扇区 2（第 4096 字节）"};
    QTest::newRow("empty") << QStringList{"none.dat"}
                           << QStringList{"名称：none.dat", "类型：空条目", "大小：0 字节（0 个扇区）",
                                          "偏移：扇区 3（第 6144 字节）"};
    // Selecting several rows replaces the per-entry lines with a count and a sum: 2048 + 2048 =
    // 4096 bytes in 2 sectors.
    QTest::newRow("two") << QStringList{"car.txd", "old.dff"}
                         << QStringList{"已选择 2 个条目", "共 4096 字节（2 个扇区）"};
    QTest::newRow("nothing") << QStringList() << QStringList{"已选择 0 个条目", "共 0 字节（0 个扇区）"};
}

void TestDetailsPane::describesEntriesAndSelections()
{
    QFETCH(QStringList, selected);
    QFETCH(QStringList, lines);
    OSTREVALE w;
    Open(w, {{"car.txd", DictionaryOf(CarTextures(9))},
             {"old.dff", Model({{"body"}}, kVC)},
             {"none.dat", QByteArray()}});
    SelectByName(w, selected);
    Pane(w)->Refresh();
    QCOMPARE(Pane(w)->Summary()->text().split(QLatin1Char('\n')), lines);
    // Only the empty entry is checked for the problem line, which says the entry is size 0 and has
    // no content.
    if (selected == QStringList{"none.dat"}) {
        QVERIFY(Pane(w)->Problem()->isVisible());
        QCOMPARE(Pane(w)->Problem()->text(), QStringLiteral("这个条目大小为 0，没有内容。"));
    }
}

void TestDetailsPane::listsDictionaryTextures_data()
{
    QTest::addColumn<quint32>("platform");
    QTest::addColumn<int>("version");
    QTest::newRow("D3D8, version 1") << 8u << 1;
    QTest::newRow("D3D9, version 2") << 9u << 2;
}

void TestDetailsPane::listsDictionaryTextures()
{
    QFETCH(quint32, platform);
    QFETCH(int, version);
    OSTREVALE w;
    // The library ID also decides the count field in Dictionary: kSA writes a 16-bit count and a
    // device ID, while kVC writes a single 32-bit count.
    const quint32 library = platform == 9 ? kSA : kVC;
    std::vector<QByteArray> natives;
    for (const Native &n : CarTextures(platform))
        natives.push_back(NativeChunk(n, library));
    // The PS2 native is appended after the two PC ones, so it becomes row 2 of the three.
    natives.push_back(Ps2Native("ps2tex"));
    Open(w, {{"readme.txt", "x"}, {"vehicle.bin", Dictionary(natives, library)}}, version);
    Select(w, QStringLiteral("vehicle.bin")); // told by its content
    DetailsPane *pane = Pane(w);
    QCOMPARE(pane->CurrentPage(), pane->Textures());
    const TextureListModel *list = pane->Textures()->List();
    QCOMPARE(list->rowCount(), 3);
    // Body has one DXT1 level and its last column says "有" (has); glass, with the default raster
    // format 0x0500, shows as 8888 with two levels and "无" (none). Both platforms give the same
    // rows.
    QCOMPARE(Row(list, 0), (QStringList{"body", "4×4", "DXT1", "1", "有"}));
    QCOMPARE(Row(list, 1), (QStringList{"glass", "2×1", "8888", "2", "无"}));
    QCOMPARE(Row(list, 2), (QStringList{"ps2tex", "-", "PS2", "-", "无"}));
    // The first texture is shown; red and blue as DXT1 decodes them.
    const QImage shown = pane->Textures()->Viewer()->Image();
    QCOMPARE(shown.size(), QSize(4, 4));
    // c0 0xF800 is pure red and c1 0x001F pure blue in 565. Indices 0x4 give pixel 0 the bits 00
    // (c0) and pixel 1 the bits 01 (c1), so (0,0) is red and (1,0) blue.
    QCOMPARE(shown.pixelColor(0, 0), QColor(255, 0, 0));
    QCOMPARE(shown.pixelColor(1, 0), QColor(0, 0, 255));
    // Thumbnails of the visible rows, 64 texels on their longer side.
    QTRY_VERIFY(list->HasThumbnail(0) && list->HasThumbnail(1) && list->HasThumbnail(2));
    const QPixmap thumbnail = list->index(0, 0).data(Qt::DecorationRole).value<QPixmap>();
    // The 4×4 texture scaled to 64×64 makes each texel 16 pixels wide. Pixel (20, 5) falls in
    // texel (1, 0), since 20 / 16 = 1, which is the blue one.
    QCOMPARE(thumbnail.size(), QSize(64, 64));
    QCOMPARE(thumbnail.toImage().pixelColor(20, 5), QColor(0, 0, 255));
    // A texture that cannot be drawn keeps the picture's room, empty, so names line up.
    const QImage none = list->index(2, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
    QCOMPARE(none.size(), QSize(64, 64));
    QCOMPARE(none.pixelColor(32, 32).alpha(), 0);
    // A PS2 texture is named, not drawn.
    pane->Textures()->ChooseTexture(2);
    QCOMPARE(pane->Textures()->Viewer()->Message(), QStringLiteral("不支持预览"));
    QVERIFY(pane->Textures()->Viewer()->Image().isNull());
}

void TestDetailsPane::thumbnailsFromTheirLevel()
{
    // 64×64 all green; 128×128 red whose 64×64 level is blue: the thumbnail is drawn from that level.
    Native exact;
    exact.name = "exact";
    exact.width = exact.height = 64;
    // Each of the 4096 zero bytes is replaced by four bytes, which gives 64×64 texels of opaque
    // green in B, G, R, A order.
    exact.levels = {QByteArray(64 * 64, '\0').replace(QByteArray(1, '\0'), QByteArray("\x00\xFF\x00\xFF", 4))};
    Native mipped;
    mipped.name = "mipped";
    mipped.width = mipped.height = 128;
    QByteArray red, blue;
    for (int i = 0; i < 128 * 128; ++i)
        red += QByteArray("\x00\x00\xFF\xFF", 4);
    for (int i = 0; i < 64 * 64; ++i)
        blue += QByteArray("\xFF\x00\x00\xFF", 4);
    mipped.levels = {red, blue};
    OSTREVALE w;
    Open(w, {{"t.txd", DictionaryOf({exact, mipped})}});
    Select(w, QStringLiteral("t.txd"));
    const TextureListModel *list = Pane(w)->Textures()->List();
    QTRY_VERIFY(list->HasThumbnail(0) && list->HasThumbnail(1));
    const QImage first = list->index(0, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
    const QImage second = list->index(1, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
    QCOMPARE(first.size(), QSize(64, 64));
    QCOMPARE(second.size(), QSize(64, 64));
    // If the thumbnail were scaled down from the 128×128 red level 0, these points would be red.
    // Blue at all three shows that the 64×64 level 1 was used directly.
    for (const QPoint p : {QPoint(0, 0), QPoint(31, 40), QPoint(63, 63)}) {
        QCOMPARE(first.pixelColor(p), QColor(0, 255, 0));
        QCOMPARE(second.pixelColor(p), QColor(0, 0, 255));
    }
}

void TestDetailsPane::thumbnailsOnlyForRowsInView()
{
    std::vector<Native> natives;
    // 200 copies of glass, named t0 to t199, give far more rows than the list can show at once.
    for (int i = 0; i < 200; ++i) {
        Native n = CarTextures(9)[1];
        n.name = "t" + QByteArray::number(i);
        natives.push_back(n);
    }
    OSTREVALE w;
    Open(w, {{"many.txd", DictionaryOf(natives)}});
    Select(w, QStringLiteral("many.txd"));
    const TextureListModel *list = Pane(w)->Textures()->List();
    QTRY_VERIFY(list->HasThumbnail(0));
    // The 50 ms wait gives the decoder time to run past the visible rows, if it were going to,
    // before the count below is taken.
    QTest::qWait(50);
    QVERIFY(!list->HasThumbnail(199));
    int decoded = 0;
    for (int row = 0; row < 200; ++row)
        decoded += list->HasThumbnail(row) ? 1 : 0;
    // Fewer than 20 thumbnails out of 200 shows that decoding follows the rows in view and not the
    // whole list.
    QVERIFY2(decoded < 20, qPrintable(QString::number(decoded)));
    // Scrolled to the end, the rows there get theirs.
    w.findChild<QTreeView *>(QStringLiteral("texture_list"))->scrollToBottom();
    QTRY_VERIFY(list->HasThumbnail(199));
}

void TestDetailsPane::viewerDrawsAlphaOverCheckerboard()
{
    OSTREVALE w;
    Open(w, {{"decal.txd", AlphaDictionary()}});
    Select(w, QStringLiteral("decal.txd"));
    TextureViewer *viewer = Pane(w)->Textures()->Viewer();
    viewer->setFixedSize(200, 200);
    QTRY_COMPARE(viewer->size(), QSize(200, 200));
    viewer->ZoomToFit();
    // A 2×2 texture fitted into 200×200 pixels gets 100 pixels per texel, and Zoom reports that as
    // the scale factor 100.
    QCOMPARE(viewer->Zoom(), 100.0);
    const QRectF r = viewer->ImageRect();
    // Adding 60 to x*100 and y*100 lands well inside texel (x, y). For example, texel(1, 1) is the
    // image's top-left corner plus (160, 160).
    const auto texel = [&r](int x, int y) { return r.topLeft() + QPointF(x * 100 + 60, y * 100 + 60); };
    QImage image = viewer->grab().toImage();
    // Alpha 0: only the checkerboard; opaque texels as they are; half alpha blended.
    const QColor under = At(image, texel(0, 0));
    // With alpha 0, only the checkerboard shows through, and it is white or 0xCC grey depending on
    // which square the point falls in.
    QVERIFY2(under == QColor(0xFF, 0xFF, 0xFF) || under == QColor(0xCC, 0xCC, 0xCC), qPrintable(under.name()));
    QCOMPARE(At(image, texel(1, 0)), QColor(0, 0, 255));
    QCOMPARE(At(image, texel(0, 1)), QColor(0, 255, 0));
    // Squares of 8 pixels alternate.
    QVERIFY(At(image, texel(0, 0)) != At(image, texel(0, 0) + QPointF(8, 0)));

    // With the alpha box unchecked, texels are drawn opaque: the alpha-0 red texel shows as red,
    // and the half-transparent one as plain white.
    w.findChild<QCheckBox *>(QStringLiteral("texture_alpha"))->setChecked(false);
    QVERIFY(!viewer->AlphaShown());
    image = viewer->grab().toImage();
    QCOMPARE(At(image, texel(0, 0)), QColor(255, 0, 0));
    QCOMPARE(At(image, texel(1, 1)), QColor(255, 255, 255));
    // The texel under the mouse and its colour in the status line.
    QMouseEvent move(QEvent::MouseMove, texel(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewer, &move);
    QCOMPARE(Pane(w)->Textures()->StatusLine()->text(), QStringLiteral("(1, 1)  R 255  G 255  B 255  A 128"));
}

void TestDetailsPane::viewerZooms()
{
    OSTREVALE w;
    Open(w, {{"decal.txd", AlphaDictionary()}});
    Select(w, QStringLiteral("decal.txd"));
    TextureViewer *viewer = Pane(w)->Textures()->Viewer();
    viewer->setFixedSize(200, 200);
    QTRY_COMPARE(viewer->size(), QSize(200, 200));
    w.findChild<QPushButton *>(QStringLiteral("texture_one_to_one"))->click();
    QCOMPARE(viewer->Zoom(), 1.0);
    // At 1:1 the 2×2 image is centred in 200×200 pixels: (200 − 2) / 2 = 99 for both x and y.
    QCOMPARE(viewer->ImageRect(), QRectF(99, 99, 2, 2));
    // An angle delta of 120 is one wheel notch. Each notch multiplies the zoom by 1.25, so eight
    // notches give 1.25^8 ≈ 5.96.
    QWheelEvent up(QPointF(100, 100), viewer->mapToGlobal(QPoint(100, 100)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    for (int i = 0; i < 8; ++i)
        QCoreApplication::sendEvent(viewer, &up);
    QVERIFY(qAbs(viewer->Zoom() - std::pow(1.25, 8)) < 1e-9);
    // Magnified texels stay sharp: every pixel of a texel has its colour.
    viewer->ZoomOneToOne();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::sendEvent(viewer, &up);
    w.findChild<QCheckBox *>(QStringLiteral("texture_alpha"))->setChecked(false);
    const QRectF r = viewer->ImageRect();
    const QImage image = viewer->grab().toImage();
    // One pixel left of the image centre lies in texel (0, 0), and two pixels to its right lies in
    // texel (1, 0). Pure red then pure blue shows that no smoothing blends the boundary.
    const QPointF edge(r.center().x() - 1, r.top() + 1);
    QCOMPARE(At(image, edge), QColor(255, 0, 0));
    QCOMPARE(At(image, edge + QPointF(2, 0)), QColor(0, 0, 255));
    w.findChild<QPushButton *>(QStringLiteral("texture_fit"))->click();
    QCOMPARE(viewer->Zoom(), 100.0);
}

void TestDetailsPane::exportsChosenAndAll()
{
    OSTREVALE w;
    Open(w, {{"car.txd", DictionaryOf(CarTextures(9))}});
    Select(w, QStringLiteral("car.txd"));
    TexturePage *page = Pane(w)->Textures();
    QVERIFY(QDir(path(".")).mkdir(QStringLiteral("one")));
    QVERIFY(QDir(path(".")).mkdir(QStringLiteral("all")));
    // Row 1 is glass. ExportChosenTo writes only the chosen texture, and the status line says that
    // one texture was exported.
    page->ChooseTexture(1);
    page->ExportChosenTo(path("one"));
    QCOMPARE(QDir(path("one")).entryList(QDir::Files), QStringList{"glass.png"});
    QCOMPARE(page->StatusLine()->text(), QStringLiteral("已导出 1 个贴图"));
    page->ExportAllTo(path("all"));
    QCOMPARE(QDir(path("all")).entryList(QDir::Files), (QStringList{"body.png", "glass.png"}));
    // The exported PNG holds the decoded pixels: pixel (1, 0) of the DXT1 body is blue, as in the
    // viewer.
    QCOMPARE(QImage(path("all/body.png")).pixelColor(1, 0), QColor(0, 0, 255));
    // A folder that does not exist is not created. The failure goes to the status line, with the
    // folder's path in it.
    page->ExportAllTo(path("missing"));
    QCOMPARE(page->StatusLine()->text(),
             QStringLiteral("导出失败：无法打开输出文件夹 '%1'").arg(path("missing")));

    // The button asks for the folder, starting in the archive's own.
    QVERIFY(QDir(path(".")).mkdir(QStringLiteral("asked")));
    ModalAnswerer::DialogRecord record;
    // The answerer has to exist before the click, because the click does not return until the
    // modal folder dialog closes. Record captures the dialog's setup, then Choose answers with the
    // asked folder.
    ModalAnswerer answerer({ModalAnswerer::Record(&record, ModalAnswerer::Choose(path("asked")))});
    w.findChild<QPushButton *>(QStringLiteral("texture_export"))->click();
    QCOMPARE(answerer.answered, 1);
    QCOMPARE(record.caption, QStringLiteral("选择导出贴图存放的文件夹"));
    QCOMPARE(record.directory, QFileInfo(path("a.img")).absolutePath());
    // The button exports the texture that is still chosen, glass, so the asked folder receives
    // only glass.png.
    QCOMPARE(QDir(path("asked")).entryList(QDir::Files), QStringList{"glass.png"});
}

void TestDetailsPane::modelMissingTextures()
{
    OSTREVALE w;
    // The model names Body, roof and body, while CAR.TXD holds body and glass. The expected rows
    // show that names match regardless of case, that the duplicate body is listed once, and that
    // only roof is missing.
    Open(w, {{"CAR.TXD", DictionaryOf(CarTextures(9))},
             {"other.txd", DictionaryOf({CarTextures(9)[1]})},
             {"car.dff", Model({{"Body", "roof"}, {"body"}})}});
    Select(w, QStringLiteral("car.dff"));
    DetailsPane *pane = Pane(w);
    ModelPage *page = pane->Model();
    QCOMPARE(pane->CurrentPage(), page);
    QCOMPARE(page->CountLine()->text(), QStringLiteral("缺少 1 个贴图"));
    QCOMPARE(page->DictionaryChoice()->currentText(), QStringLiteral("CAR.TXD"));
    // Both dictionaries in the archive are offered as choices.
    QCOMPARE(page->DictionaryChoice()->count(), 2);
    QTreeWidget *names = page->Names();
    QCOMPARE(names->topLevelItemCount(), 2);
    QCOMPARE(names->topLevelItem(0)->text(0), QStringLiteral("Body"));
    QCOMPARE(names->topLevelItem(0)->text(1), QStringLiteral("找到"));
    QCOMPARE(names->topLevelItem(1)->text(0), QStringLiteral("roof"));
    QCOMPARE(names->topLevelItem(1)->text(1), QStringLiteral("缺少"));

    // Another dictionary: both missing.
    page->DictionaryChoice()->setCurrentIndex(1);
    emit page->DictionaryChoice()->activated(1);
    // other.txd holds only glass, so both Body and roof are missing.
    QTRY_COMPARE(page->CountLine()->text(), QStringLiteral("缺少 2 个贴图"));
    page->DictionaryChoice()->setCurrentIndex(0);
    emit page->DictionaryChoice()->activated(0);
    QTRY_COMPARE(page->CountLine()->text(), QStringLiteral("缺少 1 个贴图"));

    // A missing name goes nowhere; a found one opens its dictionary at that texture.
    emit names->itemDoubleClicked(names->topLevelItem(1), 0);
    QCOMPARE(pane->CurrentPage(), page);
    // Double-clicking a found name selects its dictionary in the table, switches the pane to the
    // texture page and chooses that texture: body is row 0 of CAR.TXD.
    emit names->itemDoubleClicked(names->topLevelItem(0), 0);
    QTRY_COMPARE(pane->CurrentPage(), pane->Textures());
    QCOMPARE(Table(w)->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(Table(w)->selectionModel()->selectedRows().front().data().toString(), QStringLiteral("CAR.TXD"));
    QTRY_COMPARE(pane->Textures()->List()->rowCount(), 2);
    QCOMPARE(pane->Textures()->ChosenTexture(), 0);
    // The same for a texture that is not the first.
    Open(w, {{"car.txd", DictionaryOf(CarTextures(9))}, {"car.dff", Model({{"GLASS"}})}});
    Select(w, QStringLiteral("car.dff"));
    QCOMPARE(page->CountLine()->text(), QStringLiteral("缺少 0 个贴图"));
    emit names->itemDoubleClicked(names->topLevelItem(0), 0);
    QTRY_COMPARE(pane->Textures()->ChosenTexture(), 1);
    QTRY_COMPARE(pane->Textures()->Viewer()->Image().size(), QSize(2, 1));
}

void TestDetailsPane::hostileDictionaries_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("rows");
    const QByteArray valid = DictionaryOf(CarTextures(9));
    QByteArray pastParent = valid;
    // The dictionary's header is 12 bytes, then its struct header is 12 and its packed count 4, so
    // the first native starts at byte 28, as the reason says. Its size field follows the 4-byte
    // type, at 32. 0x7FFFFFF0 is 2147483632.
    pastParent.replace(12 + 12 + 4 + 4, 4, LE32(0x7FFFFFF0)); // the first native's size
    QTest::newRow("native past its parent") << pastParent << QStringLiteral("无法读取这个贴图字典：")
                                            << QStringLiteral("字节 28 处的数据块 0x15 声称有 2147483632 字节, 超出了")
                                            << 0;
    // A level size of 0xFFFFFFFF makes the whole dictionary unreadable, so no rows are listed.
    QTest::newRow("65535 x 65535 claiming 4 GiB")
        << HugeDictionary() << QStringLiteral("无法读取这个贴图字典：")
        << QStringLiteral("贴图 't' 超出了它的数据块: 第 0 级在结构字节 92 处声称有 4294967295 字节") << 0;
    // The same huge dimensions, but with an honest 8-byte level size: the dictionary is read and
    // its one row listed, and the problem names level 0's 8 bytes.
    Native claiming;
    claiming.name = "big";
    claiming.width = claiming.height = 65535;
    claiming.levels = {QByteArray(8, '\0')};
    QTest::newRow("65535 x 65535 in 8 bytes") << DictionaryOf({claiming}) << QStringLiteral("这个贴图字典有问题：")
                                              << QStringLiteral("贴图 'big': 第 0 级只有 8 字节") << 1;
    QByteArray model = Model({{"body"}});
    // The Clump chunk's 12-byte header is followed by its struct's 4-byte type, so the struct's
    // size field sits at byte 16.
    model.replace(16, 4, LE32(0x7FFFFFF0)); // the Clump's struct
    QTest::newRow("model past its parent") << model << QStringLiteral("无法读取这个模型：")
                                          << QStringLiteral("声称有 2147483632 字节, 超出了") << 0;
}

void TestDetailsPane::hostileDictionaries()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, sentence);
    QFETCH(QString, reason);
    QFETCH(int, rows);
    OSTREVALE w;
    Open(w, {{"bad.bin", content}, {"car.txd", DictionaryOf(CarTextures(9))}});
    Select(w, QStringLiteral("bad.bin"));
    // A bad entry has to be reported inside the pane, never in a modal box.
    QVERIFY(!QApplication::activeModalWidget());
    DetailsPane *pane = Pane(w);
    QVERIFY(pane->Problem()->isVisible());
    const QString text = pane->Problem()->text();
    QVERIFY2(text.startsWith(sentence) && text.contains(reason), qPrintable(text));
    // The reader's reason in Chinese, not the command line's English.
    QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("\\b(the|its|is|has|bytes|claims|runs|past)\\b"))),
             qPrintable(text));
    QCOMPARE(pane->Textures()->List()->rowCount(), rows);
    // The next entry is shown as if nothing happened.
    Select(w, QStringLiteral("car.txd"));
    QVERIFY(!pane->Problem()->isVisible());
    QCOMPARE(pane->Textures()->List()->rowCount(), 2);
}

void TestDetailsPane::textAndHex_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("kind");
    QTest::newRow("item definitions")
        << QByteArray("objs\r\n1000, car, car, 100, 0\r\nend\r\n") << QStringLiteral("objs\r\n1000, car, car, 100, 0\r\nend\r\n")
        << QStringLiteral("文本");
    // The content starts with COLL, so it is shown in hex with kind "COLL". Its 12 bytes are
    // followed by the zero bytes that fill the sector.
    QTest::newRow("collision") << QByteArray("COLL\x10\x00\x00\x00" "abc\x01", 12)
                               << QStringLiteral("00000000  43 4f 4c 4c 10 00 00 00  61 62 63 01 00 00 00 00 |COLL....abc.....|\n")
                               << QStringLiteral("COLL");
    QTest::newRow("binary") << QByteArray("\x7f\x45LF\x02\x01", 6)
                            << QStringLiteral("00000000  7f 45 4c 46 02 01 00 00  00 00 00 00 00 00 00 00 |.ELF............|\n")
                            << QStringLiteral("数据");
}

void TestDetailsPane::textAndHex()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, shown);
    QFETCH(QString, kind);
    OSTREVALE w;
    // Every case uses the name entry.ide, so the kind comes from the content, not from the name.
    Open(w, {{"entry.ide", content}});
    Select(w, QStringLiteral("entry.ide"));
    DetailsPane *pane = Pane(w);
    QVERIFY2(pane->Summary()->text().contains(QStringLiteral("\n类型：") + kind + QLatin1Char('\n')),
             qPrintable(pane->Summary()->text()));
    QCOMPARE(pane->CurrentPage(), pane->Text());
    QVERIFY(pane->Text()->isReadOnly());
    const QString text = pane->Text()->toPlainText();
    // The zero bytes that fill the sector are no text; hex shows them, 4 KiB at most.
    if (shown.startsWith(QLatin1String("0000"))) {
        QCOMPARE(text.split(QLatin1Char('\n')).first() + QLatin1Char('\n'), shown);
        // One 2048-byte sector at 16 bytes per line gives 128 lines, each ending in a newline, and
        // the last one starts at offset 0x7f0 = 2032.
        QCOMPARE(text.count(QLatin1Char('\n')), 128);
        QVERIFY(text.endsWith(QLatin1String("000007f0  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00 |................|\n")));
    } else {
        // Text is shown with \r\n turned into \n and without the trailing zero bytes.
        QCOMPARE(text, QString(shown).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    }
}

void TestDetailsPane::onlyTheLatestSelectionIsShown()
{
    OSTREVALE w;
    std::vector<Fixtures::Item> items;
    for (int i = 0; i < 40; ++i) {
        Native n = CarTextures(9)[0];
        n.name = QByteArray("tex") + QByteArray::number(i);
        // Dictionary d<i>.txd holds the single texture tex<i>, so the first row of the list tells
        // which dictionary was listed.
        items.push_back({QByteArray("d") + QByteArray::number(i) + ".txd", DictionaryOf({n})});
    }
    Open(w, items);
    DetailsPane *pane = Pane(w);
    QStringList shown;
    // Every model reset that leaves rows records which dictionary was listed.
    connect(pane->Textures()->List(), &QAbstractItemModel::modelReset, [&] {
        if (pane->Textures()->List()->rowCount() > 0)
            shown << pane->Textures()->List()->index(0, 0).data().toString();
    });
    QTableView *t = Table(w);
    // Forty selections, each followed by Refresh, come faster than one read can finish.
    for (int row = 0; row < 40; ++row) {
        t->selectionModel()->setCurrentIndex(t->model()->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        pane->Refresh();
    }
    QTRY_VERIFY(!pane->Reader()->Busy());
    QTRY_VERIFY(!pane->Textures()->Decoder()->Busy());
    QCOMPARE(pane->Textures()->List()->rowCount(), 1);
    QCOMPARE(pane->Textures()->List()->index(0, 0).data().toString(), QStringLiteral("tex39"));
    // The first reading ran while the others came and was dropped, the 38 between
    // were never started: only the last dictionary was ever listed.
    QCOMPARE(shown, QStringList{"tex39"});
}

void TestDetailsPane::entryPastTheEndOfTheFile()
{
    OSTREVALE w;
    // The last entry claims 3 sectors; the file ends after its 3 bytes.
    QVERIFY(Fixtures::WriteArchive(path("a.img"), 2,
                                   {{"car.txd", DictionaryOf(CarTextures(9))}, {"cut.txt", "abc", 0, 3}}, true));
    w.show();
    w.OpenIMGFile(path("a.img"));
    Select(w, QStringLiteral("cut.txt"));
    DetailsPane *pane = Pane(w);
    QCOMPARE(pane->Problem()->text(),
             QStringLiteral("这个条目有 6141 字节在IMG文件的末尾之后，读到的只是它的前一部分。"));
    // Only the bytes that are present are shown as the entry's text.
    QCOMPARE(pane->Text()->toPlainText(), QStringLiteral("abc"));
}

void TestDetailsPane::hiddenPaneReadsNothing()
{
    OSTREVALE w;
    Open(w, {{"a.txt", "first"}, {"b.txt", "second"}});
    Select(w, QStringLiteral("a.txt"));
    DetailsPane *pane = Pane(w);
    // Hiding the pane through its action makes the later Select find nothing to read.
    Action(w, "action_show_details")->trigger();
    QVERIFY(pane->isHidden());
    Select(w, QStringLiteral("b.txt"));
    // The summary still names a.txt, so a hidden pane ignores the new selection, Refresh included.
    QVERIFY(pane->Summary()->text().startsWith(QStringLiteral("名称：a.txt")));
    Action(w, "action_show_details")->trigger();
    // Showing the pane again catches up with the current selection, b.txt, without another Select.
    QTRY_VERIFY(pane->Summary()->text().startsWith(QStringLiteral("名称：b.txt")));
    QCOMPARE(pane->Text()->toPlainText(), QStringLiteral("second"));
}

// QTEST_MAIN creates the application object the window needs. The moc include is required because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDetailsPane)
#include "tst_detailspane.moc"
