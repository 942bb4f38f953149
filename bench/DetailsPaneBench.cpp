// The details pane in the real window (offscreen): from selecting a 1024 × 1024
// DXT1 dictionary to its first texture drawn; a dictionary of 100 textures listed
// with the thumbnails of its visible rows; the arrow key held over 1,000
// dictionaries, timing every event-loop iteration. Run in a Release build:
//   QT_QPA_PLATFORM=offscreen ostrevale-panebench [ROUNDS]

#include "ContentFixtures.h"
#include "RwFixtures.h"

#include "app/DetailsPane.h"
#include "app/LatestOnlyRunner.h"
#include "app/OSTREVALE.h"
#include "app/TextureListModel.h"
#include "app/TexturePage.h"
#include "app/TextureViewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <cstdio>

namespace {

using namespace RwFixtures;

// A DXT1 texture of `side` texels with its full mip chain, each block its own colours.
Native Dxt1Texture(const QByteArray &name, int side)
{
    // The seed below is taken from the name, so textures with different names get different block
    // contents.
    Native n;
    n.name = name;
    n.width = n.height = quint16(side);
    n.rasterFormat = 0x0100;
    n.depth = 16;
    n.d3dFormat = FourCc("DXT1");
    quint32 seed = quint32(qHash(name));
    // Levels halve until side 1, so 1024 gives 11 levels. Blocks per level are (s / 4)², but at
    // least one: 1024 gives 65,536 blocks of 8 bytes, and levels 2 and 1 get one block each.
    for (int s = side; s >= 1; s /= 2) {
        const int blocks = std::max(1, s / 4) * std::max(1, s / 4);
        QByteArray level;
        level.reserve(blocks * 8);
        for (int b = 0; b < blocks; ++b) {
            // The seed advances once per block, so each block gets different arguments.
            seed = seed * 1103515245u + 12345u;
            level += Dxt1Block(quint16(seed >> 16), quint16(seed), seed * 2654435761u);
        }
        n.levels.push_back(level);
    }
    return n;
}

void SelectRow(OSTREVALE &w, int row)
{
    QTableView *table = w.findChild<QTableView *>(QStringLiteral("tableView"));
    // The current index is set with ClearAndSelect | Rows, so exactly the one row is selected and
    // current.
    table->selectionModel()->setCurrentIndex(table->model()->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Milliseconds from selecting `row` until `done` holds, handling events meanwhile.
template <typename Done> double Until(OSTREVALE &w, int row, Done done)
{
    DetailsPane *pane = w.findChild<DetailsPane *>(QStringLiteral("dock_details"));
    QElapsedTimer clock;
    clock.start();
    SelectRow(w, row);
    pane->Refresh(); // what the next event-loop iteration does
    // The loop keeps handling events while the pane's reader is busy, even after done() would
    // hold. done() is called only once the reader is idle.
    while (pane->Reader()->Busy() || !done())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return double(clock.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // For an even count this takes the upper middle: with 20 rounds, sorted index 10, not the mean
    // of 9 and 10.
    return values[values.size() / 2];
}

bool VisibleThumbnailsDone(DetailsPane *pane, int textures)
{
    const TextureListModel *list = pane->Textures()->List();
    // The row count must match first, so that rows left from the previously selected dictionary
    // are not checked.
    if (list->rowCount() != textures)
        return false;
    auto *view = pane->findChild<QTreeView *>(QStringLiteral("texture_list"));
    // The rows under the viewport's top and bottom pixels bound the visible rows. indexAt gives
    // row -1 where there is no row: first is clamped to 0, and a last of -1 means the list ends
    // above the bottom, so all rows up to the end are checked.
    const int first = view->indexAt(QPoint(1, 1)).row();
    int last = view->indexAt(QPoint(1, view->viewport()->height() - 2)).row();
    if (last < 0)
        last = textures - 1;
    for (int row = std::max(0, first); row <= last; ++row)
        if (!list->HasThumbnail(row))
            return false;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // A ROUNDS of zero, a negative number or text becomes 1; with no argument there are 20 rounds.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QTemporaryDir dir;
    std::vector<Fixtures::Item> items;
    // The code relies on the table rows following this order: rows 0–1 hold the large
    // dictionaries, rows 2–3 the 100-texture ones, and rows 4 to 1003 hold d0 to d999.
    items.push_back({"big.txd", DictionaryOf({Dxt1Texture("big", 1024)})});
    items.push_back({"big2.txd", DictionaryOf({Dxt1Texture("big2", 1024)})});
    std::vector<Native> hundred;
    for (int i = 0; i < 100; ++i)
        hundred.push_back(Dxt1Texture("t" + QByteArray::number(i), 128));
    items.push_back({"hundred.txd", DictionaryOf(hundred)});
    items.push_back({"hundred2.txd", DictionaryOf(hundred)});
    for (int i = 0; i < 1000; ++i)
        items.push_back({"d" + QByteArray::number(i) + ".txd", DictionaryOf({Dxt1Texture("d" + QByteArray::number(i), 256)})});
    const QString path = dir.filePath(QStringLiteral("bench.img"));
    if (!Fixtures::WriteArchive(path, 2, items))
        return 1;

    OSTREVALE w;
    w.resize(1200, 800);
    w.show();
    // Waiting for exposure lets the views take their real sizes before anything is measured, since
    // the visible rows come from the viewport's height.
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    w.OpenIMGFile(path);
    DetailsPane *pane = w.findChild<DetailsPane *>(QStringLiteral("dock_details"));
    TextureViewer *viewer = pane->Textures()->Viewer();

    std::vector<double> firstDrawn, listed;
    for (int i = 0; i < rounds; ++i) {
        // Done once the list shows one row, the decoder is idle and the viewer has an image.
        // repaint() then draws at once, inside the timed span.
        firstDrawn.push_back(Until(w, i % 2, [&] {
            if (pane->Textures()->List()->rowCount() != 1 || pane->Textures()->Decoder()->Busy() ||
                viewer->Image().isNull())
                return false;
            viewer->repaint();
            return true;
        }));
        // Rounds alternate between rows 2 and 3 as the first measure alternates between rows 0 and
        // 1, so each selection changes the current row.
        listed.push_back(Until(w, 2 + i % 2, [&] {
            if (!VisibleThumbnailsDone(pane, 100))
                return false;
            pane->Textures()->repaint();
            return true;
        }));
    }
    // The first round pays any warm-up cost; the median keeps it from skewing the typical figure,
    // while the max shows it.
    std::printf("(%d rounds, the first included)\n", rounds);
    if (qEnvironmentVariableIsSet("OSTREVALE_BENCH_ROUNDS_SHOWN"))
        for (int i = 0; i < rounds; ++i)
            std::printf("  round %d: %.1f ms, %.1f ms\n", i, firstDrawn[size_t(i)], listed[size_t(i)]);
    std::printf("1024x1024 DXT1 selected -> first texture drawn: median %.1f ms, max %.1f ms\n",
                Median(firstDrawn), *std::max_element(firstDrawn.begin(), firstDrawn.end()));
    std::printf("100 textures listed with visible thumbnails: median %.1f ms, max %.1f ms\n", Median(listed),
                *std::max_element(listed.begin(), listed.end()));

    // The arrow key held down: a key press per iteration, every iteration timed.
    SelectRow(w, 4);
    QTableView *table = w.findChild<QTableView *>(QStringLiteral("tableView"));
    double longest = 0;
    QElapsedTimer clock;
    // Starting at row 4 (d0), 999 presses reach row 1003 (d999). Each iteration times one key
    // press plus one pass of the event loop, and longest keeps the worst.
    for (int i = 0; i < 999; ++i) {
        clock.start();
        QTest::keyClick(table, Qt::Key_Down);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, double(clock.nsecsElapsed()) / 1e6);
    }
    // Once the keys are done, the reader and decoder are drained, and these passes are timed too.
    while (pane->Reader()->Busy() || pane->Textures()->Decoder()->Busy()) {
        clock.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, double(clock.nsecsElapsed()) / 1e6);
    }
    // Success only if the pane ends on d999's single texture, the last selection; the exit code
    // follows.
    const bool last = pane->Textures()->List()->rowCount() == 1 &&
                      pane->Textures()->List()->index(0, 0).data().toString() == QStringLiteral("d999");
    std::printf("arrow key over 1,000 dictionaries: longest event-loop iteration %.1f ms; last shown: %s\n",
                longest, last ? "yes" : "no");
    return last ? 0 : 1;
}
