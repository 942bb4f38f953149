// Drives the real editor window the way a user would and photographs the screen
// with ImageMagick's `import`. Run by tools/screenshot.sh under Xvfb, and as a
// Windows program under Wine by tools/windows/screenshot.sh: there the script
// photographs the screen when the driver asks it to (OSTREVALE_SCREENSHOT_HANDSHAKE).
//
//   ostrevale_screenshot table    WORKDIR OUTPUT.png   a sorted, filtered archive
//   ostrevale_screenshot progress WORKDIR OUTPUT.png   the progress dialog mid-import
//   ostrevale_screenshot editing  WORKDIR OUTPUT.png   the 编辑 menu open over a filtered
//                                                      table, the status bar's figures below
//   ostrevale_screenshot details-texture WORKDIR OUTPUT.png  a dictionary's texture with alpha
//   ostrevale_screenshot details-model WORKDIR OUTPUT.png    a model missing two textures
//   ostrevale_screenshot details-text WORKDIR OUTPUT.png     a text entry
//   ostrevale_screenshot menu-file|menu-operations|menu-view WORKDIR OUTPUT.png
//                                                      that menu open on its newest entry

#include "RwFixtures.h"
#include "app/OSTREVALE.h"
#include "archive/IMGClass.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressDialog>
#include <QTableView>
#include <QTest>

#include <cmath>
#include <cstdio>

namespace {

// Names of many shapes: Latin, Chinese, long ones that the table must elide.
QByteArray SampleName(int i)
{
    static const char *const stems[] = {"player", "车辆", "building", "建筑物_北区", "loadscreen", "武器",
                                        "traffic_light", "人物_警察", "hud", "天空"};
    static const char *const suffixes[] = {".dff", ".txd", ".col", ".ifp", ".dat"};
    return QByteArray(stems[i % 10]) + '_' + QByteArray::number(i) + suffixes[(i / 10) % 5];
}

// A version 2 archive of `count` entries; only the directory matters to the table.
bool WriteSampleArchive(const QString &path, int count)
{
    QByteArray header("VER2");
    header.append(QByteArray(4, '\0'));
    WriteUInt32LE(quint32(count), header.data() + 4);
    quint32 offset = 1 + quint32((8 + 32 * qint64(count) + SECTOR_SIZE - 1) / SECTOR_SIZE);
    quint32 seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        IMGDirectoryEntry e;
        e.offset = offset;
        e.size = quint16(1 + (seed >> 16) % 2400);
        SetEntryName(e, SampleName(i));
        QByteArray record(32, '\0');
        EncodeEntry(e, record.data());
        header += record;
        offset += e.size;
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(header) == header.size() &&
           f.resize(qint64(offset) * SECTOR_SIZE);
}

void Settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Asks the script for the photograph: writes the crop into HANDSHAKE/ready and waits,
// the window still painting, until the script has written HANDSHAKE/taken.
bool PhotographByHandshake(const QString &folder, const QString &crop)
{
    QDir dir(folder);
    QFile::remove(dir.filePath(QStringLiteral("taken")));
    QFile ready(dir.filePath(QStringLiteral("ready.tmp")));
    if (!ready.open(QIODevice::WriteOnly) || ready.write(crop.toUtf8()) < 0)
        return false;
    ready.close();
    if (!dir.rename(QStringLiteral("ready.tmp"), QStringLiteral("ready")))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(dir.filePath(QStringLiteral("taken")))) {
        if (waited.elapsed() > 60000)
            return false;
        Settle(50);
    }
    return true;
}

bool Photograph(const QWidget &window, const QString &output)
{
    QApplication::sync();
    const QRect r = window.frameGeometry();
    const QString crop = QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    const QString handshake = qEnvironmentVariable("OSTREVALE_SCREENSHOT_HANDSHAKE");
    if (!handshake.isEmpty())
        return PhotographByHandshake(handshake, crop);
    return QProcess::execute(QStringLiteral("import"),
                             {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"), crop,
                              QStringLiteral("+repage"), output}) == 0;
}

void ClickHeader(QTableView *table, int section)
{
    QHeaderView *header = table->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(section) + 20, header->height() / 2));
}

int Table(OSTREVALE &window, const QString &work, const QString &output)
{
    const QString archive = QDir(work).filePath(QStringLiteral("sample.img"));
    if (!WriteSampleArchive(archive, 400))
        return 1;
    window.OpenIMGFile(archive);
    auto *table = window.findChild<QTableView *>(QStringLiteral("tableView"));
    ClickHeader(table, 1); // by size, ascending
    ClickHeader(table, 1); // and again: descending
    auto *search = window.findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    QTest::keyClicks(search, QStringLiteral("txd|"));
    QInputMethodEvent chinese; // Chinese text arrives from the input method, not as key presses
    chinese.setCommitString(QStringLiteral("车辆"));
    QCoreApplication::sendEvent(search, &chinese);
    // Select two rows as a user would, with a click and a Ctrl+click.
    const int rowHeight = table->verticalHeader()->defaultSectionSize();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, rowHeight * 2 + 5));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(30, rowHeight * 4 + 5));
    Settle(500);
    std::printf("%d of 400 rows shown\n", table->model()->rowCount());
    return Photograph(window, output) ? 0 : 1;
}

int Progress(OSTREVALE &window, const QString &work, const QString &output)
{
    const int count = 3000;
    QDir dir(work);
    dir.mkdir(QStringLiteral("import"));
    QStringList files;
    for (int i = 0; i < count; ++i) {
        // Short names: every one must fit the directory's 23 bytes, or the import stops at it.
        static const char *const stems[] = {"player", "车辆", "hud", "天空", "weapon"};
        const QString name = QString::fromUtf8(stems[i % 5]) + QStringLiteral("_%1.dff").arg(i);
        const QString path = dir.filePath(QStringLiteral("import/") + name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(3000 + i, char(i))) < 0)
            return 1;
        files << path;
    }
    const QString archive = dir.filePath(QStringLiteral("progress.img"));
    auto *img = window.findChild<IMGClass *>();
    if (!img->CreateArchive(archive, 2))
        return 1;
    window.OpenIMGFile(archive);

    int steps = 0;
    bool taken = false;
    QObject::connect(img, &IMGClass::IncreaseProgressBar, &window, [&] {
        if (++steps != count / 2)
            return;
        Settle(500); // the dialog paints itself while the import waits here
        taken = Photograph(window, output);
    });
    window.ImportFileList(files);
    auto *table = window.findChild<QTableView *>(QStringLiteral("tableView"));
    std::printf("%d entries after the import, progress dialog %s\n", table->model()->rowCount(),
                window.findChild<QProgressDialog *>()->isVisible() ? "visible" : "hidden");
    return taken ? 0 : 1;
}

int Editing(OSTREVALE &window, const QString &work, const QString &output)
{
    const QString archive = QDir(work).filePath(QStringLiteral("sample.img"));
    if (!WriteSampleArchive(archive, 400))
        return 1;
    window.OpenIMGFile(archive);
    auto *table = window.findChild<QTableView *>(QStringLiteral("tableView"));
    // Deleting a run of entries leaves space that a rebuild would reclaim.
    const int rowHeight = table->verticalHeader()->defaultSectionSize();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, rowHeight * 1 + 5));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(30, rowHeight * 12 + 5));
    window.DeleteSelectedFiles();
    QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("lineEdit")), QStringLiteral("txd"));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, rowHeight * 3 + 5));
    Settle(300);
    auto *menuBar = window.findChild<QMenuBar *>(QStringLiteral("menuBar"));
    auto *menu = window.findChild<QMenu *>(QStringLiteral("menu_edit"));
    QTest::mouseClick(menuBar, Qt::LeftButton, Qt::NoModifier,
                      menuBar->actionGeometry(menu->menuAction()).center());
    Settle(500);
    // The entry under the mouse shows its status tip on the left of the status bar.
    menu->setActiveAction(window.findChild<QAction *>(QStringLiteral("action_rename")));
    Settle(300);
    return Photograph(window, output) ? 0 : 1;
}

// Opens the menu `menuName` from the menu bar and rests the mouse on `actionName`,
// whose status tip then shows on the left of the status bar.
int OpenMenu(OSTREVALE &window, const QString &work, const QString &output, const char *menuName,
             const char *actionName)
{
    const QString archive = QDir(work).filePath(QStringLiteral("sample.img"));
    if (!WriteSampleArchive(archive, 400))
        return 1;
    window.OpenIMGFile(archive);
    auto *table = window.findChild<QTableView *>(QStringLiteral("tableView"));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(30, table->verticalHeader()->defaultSectionSize() / 2));
    Settle(300);
    auto *menuBar = window.findChild<QMenuBar *>(QStringLiteral("menuBar"));
    auto *menu = window.findChild<QMenu *>(QString::fromLatin1(menuName));
    QTest::mouseClick(menuBar, Qt::LeftButton, Qt::NoModifier,
                      menuBar->actionGeometry(menu->menuAction()).center());
    Settle(500);
    menu->setActiveAction(window.findChild<QAction *>(QString::fromLatin1(actionName)));
    Settle(300);
    return Photograph(window, output) ? 0 : 1;
}

constexpr double kPi = 3.14159265358979323846; // MinGW's <cmath> has no M_PI in strict C++

// A 64×64 8888 texture: a disc in a rainbow of hues whose alpha falls off to 0
// at its rim, on a fully transparent ground.
RwFixtures::Native Decal(const QByteArray &name)
{
    RwFixtures::Native n;
    n.name = name;
    n.width = n.height = 64;
    n.compressionOrFlags = 0x01;
    QByteArray level;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const double dx = x - 31.5, dy = y - 31.5;
            const double r = std::sqrt(dx * dx + dy * dy) / 32.0;
            const QColor c = QColor::fromHsvF(std::fmod(std::atan2(dy, dx) / (2 * kPi) + 1.0, 1.0), 0.8, 0.95);
            const int alpha = r >= 1.0 ? 0 : int(255 * std::min(1.0, (1.0 - r) * 2.5));
            level += char(c.blue());
            level += char(c.green());
            level += char(c.red());
            level += char(alpha);
        }
    }
    n.levels = {level};
    return n;
}

// An opaque 32×32 8888 texture of stripes in two colours.
RwFixtures::Native Stripes(const QByteArray &name, QRgb a, QRgb b)
{
    RwFixtures::Native n;
    n.name = name;
    n.width = n.height = 32;
    QByteArray level;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb c = ((x + y) / 4) % 2 ? a : b;
            level += char(qBlue(c));
            level += char(qGreen(c));
            level += char(qRed(c));
            level += char(0xFF);
        }
    n.levels = {level};
    return n;
}

QByteArray DictionaryOf(const std::vector<RwFixtures::Native> &natives)
{
    std::vector<QByteArray> chunks;
    for (const RwFixtures::Native &n : natives)
        chunks.push_back(RwFixtures::NativeChunk(n));
    return RwFixtures::Dictionary(chunks);
}

bool WriteRenderWareArchive(const QString &path)
{
    return Fixtures::WriteArchive(
        path, 2,
        {{"handling.cfg", "; vehicle handling\nINFERNUS 1500.0 2725.0 1.5\n"},
         {"infernus.ide", "# 车辆定义\ncars\n"
                          "411, infernus, infernus, car, INFERNUS, INFERNUS, null, executive, 10, 0, 0, -1, 0.7, 0.7, 0\n"
                          "415, cheetah, cheetah, car, CHEETAH, CHEETAH, null, executive, 10, 0, 0, -1, 0.7, 0.7, 0\n"
                          "541, bullet, bullet, car, BULLET, BULLET, null, executive, 10, 0, 0, -1, 0.7, 0.7, 0\n"
                          "end\n"},
         {"infernus.dff", RwFixtures::Model({{"infernus92body", "infernus92glass"}, {"wheel", "lights"}})},
         {"infernus.txd", DictionaryOf({Stripes("infernus92body", 0xFFC02020, 0xFF801010),
                                        Stripes("infernus92glass", 0xFF6080A0, 0xFF405060)})},
         {"decals.txd", DictionaryOf({Decal("decal_alpha"), Stripes("tyre", 0xFF202020, 0xFF404040)})},
         {"wheels.txd", DictionaryOf({Stripes("wheel", 0xFF909090, 0xFF606060)})}});
}

int Details(OSTREVALE &window, const QString &work, const QString &output, const QString &entry)
{
    const QString archive = QDir(work).filePath(QStringLiteral("details.img"));
    if (!WriteRenderWareArchive(archive))
        return 1;
    window.resize(1000, 700);
    window.resizeDocks({window.findChild<QDockWidget *>(QStringLiteral("dock_details"))}, {440}, Qt::Horizontal);
    window.OpenIMGFile(archive);
    auto *table = window.findChild<QTableView *>(QStringLiteral("tableView"));
    for (int row = 0; row < table->model()->rowCount(); ++row)
        if (table->model()->index(row, 0).data().toString() == entry)
            table->selectRow(row);
    Settle(800);
    return Photograph(window, output) ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s table|progress|editing|details-texture|details-model|details-text|"
                     "menu-file|menu-operations|menu-view WORKDIR OUTPUT.png\n",
                     argv[0]);
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);
    const QString output = QString::fromLocal8Bit(argv[3]);

    OSTREVALE window;
    window.move(0, 0);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    Settle(300);
    if (mode == QLatin1String("table"))
        return Table(window, work, output);
    if (mode == QLatin1String("progress"))
        return Progress(window, work, output);
    if (mode == QLatin1String("editing"))
        return Editing(window, work, output);
    if (mode == QLatin1String("details-texture"))
        return Details(window, work, output, QStringLiteral("decals.txd"));
    if (mode == QLatin1String("details-model"))
        return Details(window, work, output, QStringLiteral("infernus.dff"));
    if (mode == QLatin1String("details-text"))
        return Details(window, work, output, QStringLiteral("infernus.ide"));
    if (mode == QLatin1String("menu-file"))
        return OpenMenu(window, work, output, "menu_file", "action_save_as");
    if (mode == QLatin1String("menu-operations"))
        return OpenMenu(window, work, output, "menu_operations", "action_check");
    if (mode == QLatin1String("menu-view"))
        return OpenMenu(window, work, output, "menu_view", "action_show_details");
    return 2;
}
