/*
 * Turns rows dragged from the table into file URLs. The proxy's drag hook calls MakeDrag, which
 * exports the entries into a new numbered subfolder of one lazily created temporary folder. It
 * then builds mime data holding those file paths plus a window mark. The mark combines the process
 * id with the window's address in hex, so IsOwn can tell a drop from this window apart from one
 * coming from another window or process.
 */
#include "app/EntryDrag.h"

#include "app/OSTREVALE.h"
#include "archive/IMGClass.h"
#include "view/IMGSortFilterProxyModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QMimeData>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>

#include <map>

const char *const EntryDrag::kWindowMarkFormat = "application/x-ostrevale-window";

EntryDrag::EntryDrag(OSTREVALE &window, IMGClass &img, IMGSortFilterProxyModel &proxy, QTableView &table)
    : QObject(&window)
    , window(window)
    , img(img)
    , mark(QByteArray::number(QCoreApplication::applicationPid()) + ':' +
           QByteArray::number(quintptr(&window), 16))
{
    proxy.SetDragSource([this](const std::vector<int> &entries) { return MakeDrag(entries); });
    // Rows leave the table; nothing is dropped on it (drops go to the window).
    table.setDragDropMode(QAbstractItemView::DragOnly);
}

EntryDrag::~EntryDrag() = default;

QString EntryDrag::FreshFolder()
{
    // The root folder is created on the first drag. If that fails, it is dropped so the next drag
    // tries again.
    if (!root) {
        root =
            std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("ostrevale-drag-XXXXXX")));
        if (!root->isValid()) {
            root.reset();
            return QString();
        }
    }
    // Each drag gets its own subfolder, "1", "2" and so on, so one drag's files never overwrite
    // another's.
    const QString folder = root->filePath(QString::number(++drags));
    return QDir().mkpath(folder) ? folder : QString();
}

QMimeData *EntryDrag::MakeDrag(const std::vector<int> &entries)
{
    const QString folder = FreshFolder();
    if (folder.isEmpty()) {
        OSTREVALE::ShowErrorMessage({QStringLiteral("无法创建临时文件夹")});
        return nullptr;
    }
    std::vector<RenamedExport> renamed;
    bool exported = false;
    const int count = int(entries.size());
    // The progress dialog appears only above kProgressFrom entries; a drag of exactly 100 entries
    // exports directly.
    if (count > kProgressFrom)
        window.RunWithProgress(QStringLiteral("正在导出"), count, [&](const OSTREVALE::ProgressStep &) {
            exported = img.ExportEntriesNumbered(folder, entries, renamed);
        });
    else
        exported = img.ExportEntriesNumbered(folder, entries, renamed);
    if (!exported)
        return nullptr;

    // Entries whose exported file was given another name are looked up here. All others use the
    // plain export name, and the URLs keep the order of `entries`.
    std::map<int, QString> numbered;
    for (const RenamedExport &file : renamed)
        numbered[file.entry] = file.fileName;
    QList<QUrl> urls;
    const QDir out(folder);
    for (const int entry : entries) {
        const auto found = numbered.find(entry);
        const QString fileName =
            found != numbered.end() ? found->second
                                    : IMGClass::ExportFileName(EntryName(img.directory[size_t(entry)].entry));
        urls << QUrl::fromLocalFile(out.filePath(fileName));
    }
    auto *data = new QMimeData;
    data->setUrls(urls);
    data->setData(QLatin1String(kWindowMarkFormat), mark);
    return data;
}

bool EntryDrag::IsOwn(const QMimeData *data) const
{
    // Null data is never this window's own drag, and the mark must match byte for byte.
    return data && data->data(QLatin1String(kWindowMarkFormat)) == mark;
}
