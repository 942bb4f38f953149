/*
 * The editor's main window. It wires the ui's actions to commands on one IMGClass and shows that
 * object's directory through a table model behind a sort/filter proxy. It also builds helper
 * objects (edit menu, save-as, check, status bar figures, drag, details pane), each given
 * references to the window, its ui or the archive. Long commands run on the calling thread while
 * the progress dialog is shown. The archive object's progress signal advances the dialog and its
 * directory signal refreshes the table, with painting limited to frames. Opening always closes the
 * current archive first, and the archive controls are enabled only after a successful open.
 */
#include "app/OSTREVALE.h"

#include "app/CheckRunner.h"
#include "app/DetailsPane.h"
#include "app/EditMenu.h"
#include "app/EntryDrag.h"
#include "app/EntryItemDelegate.h"
#include "app/MyProgressDialog.h"
#include "app/ProgressLabel.h"
#include "app/SaveAsCopy.h"
#include "app/StatusBarFigures.h"
#include "archive/ErrorPieces.h"
#include "archive/IMGClass.h"
#include "view/IMGSortFilterProxyModel.h"
#include "view/IMGTableModel.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QMimeData>
#include <QRegExp>
#include <QUrl>

// The icons are compiled into this library; registering them from here, before
// main runs, keeps the linker from dropping them from any program that uses the window.
static int RegisterResources()
{
    Q_INIT_RESOURCE(OSTREVALE);
    return 0;
}
[[maybe_unused]] static const int resourcesRegistered = RegisterResources();

namespace {

// Every file dialog starts at the file system root.
const QString kDefaultIcon = QStringLiteral(":/Ostrevale/Resources/ostrevale.png");
const QString kVersion1Icon = QStringLiteral(":/Ostrevale/Resources/vc.png");
const QString kVersion2Icon = QStringLiteral(":/Ostrevale/Resources/sa.png");
const QString kImgFilter = QStringLiteral("IMG文件 (*.img)");
const QString kRoot = QStringLiteral("/");
// The progress dialog is drawn at most this often: ten frames a second.
constexpr qint64 kProgressFrameMs = 100;

} // namespace

OSTREVALE::OSTREVALE(QWidget *parent)
    : QMainWindow(parent)
{
    ui.setupUi(this);
    setWindowIcon(QIcon(kDefaultIcon));

    tableModel = new IMGTableModel(this);
    proxyModel = new IMGSortFilterProxyModel(this);
    // Filtering matches only column 0, so the search box's pattern is tested against that column
    // alone.
    proxyModel->setFilterKeyColumn(0);
    proxyModel->setSourceModel(tableModel);
    ui.tableView->setModel(proxyModel);
    ui.tableView->setItemDelegate(new EntryItemDelegate(ui.tableView));
    ui.tableView->addAction(ui.action_export);
    ui.tableView->addAction(ui.action_delete);
    ui.action_new_ver1->setIcon(QIcon(kVersion1Icon));
    ui.action_new_ver2->setIcon(QIcon(kVersion2Icon));

    // No cancel button (null text) and no close button (custom title bar hints).
    progressDialog = new MyProgressDialog(QStringLiteral(""), QString(), 0, 1, this,
                                          Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    // A ProgressLabel replaces the stock label so RunLongOperation and AdvanceProgress can make it
    // remeasure its text.
    progressLabel = new ProgressLabel(progressDialog);
    progressLabel->setText(QStringLiteral(""));
    progressDialog->setLabel(progressLabel);
    // Kept hidden until RunLongOperation opens it.
    progressDialog->close();

    imgClass = new IMGClass(this);

    connect(ui.action_new_ver1, &QAction::triggered, this, &OSTREVALE::NewIMGVersion1);
    connect(ui.action_new_ver2, &QAction::triggered, this, &OSTREVALE::NewIMGVersion2);
    connect(ui.action_open, &QAction::triggered, this, &OSTREVALE::OpenIMG);
    connect(ui.action_close, &QAction::triggered, this, &OSTREVALE::CloseIMG);
    // The exit action itself is the connection's context object; quit needs no receiver.
    connect(ui.action_exit, &QAction::triggered, ui.action_exit, &QCoreApplication::quit);
    connect(ui.action_import, &QAction::triggered, this, &OSTREVALE::ImportChosenFiles);
    connect(ui.action_import_folder, &QAction::triggered, this, &OSTREVALE::ImportFolder);
    connect(ui.action_export, &QAction::triggered, this, &OSTREVALE::ExportSelectedFiles);
    connect(ui.action_delete, &QAction::triggered, this, &OSTREVALE::DeleteSelectedFiles);
    connect(ui.action_rebuild, &QAction::triggered, this, &OSTREVALE::RebuildIMG);
    connect(ui.action_showqtinfo, &QAction::triggered, this, &OSTREVALE::ShowAboutQt);
    connect(imgClass, &IMGClass::IncreaseProgressBar, this, &OSTREVALE::AdvanceProgress);
    connect(imgClass, &IMGClass::ImportingFileFullPath, progressDialog, &QProgressDialog::setLabelText);
    connect(imgClass, &IMGClass::ExportingFileName, progressDialog, &QProgressDialog::setLabelText);
    connect(imgClass, &IMGClass::RebuildingFileName, progressDialog, &QProgressDialog::setLabelText);
    connect(imgClass, &IMGClass::IMGDirectoryChanged, this, &OSTREVALE::RefreshEntryTable);
    connect(imgClass, &IMGClass::ErrorOccoured, this, &OSTREVALE::ShowErrorMessage);
    connect(ui.lineEdit, &QLineEdit::textChanged, this, &OSTREVALE::FilterEntries);

    new EditMenu(*this, ui, *imgClass, *proxyModel);
    new SaveAsCopy(*this, ui, *imgClass);
    new CheckRunner(*this, ui, *imgClass);
    new StatusBarFigures(ui, *imgClass, *proxyModel);
    // Only the drag helper's pointer is kept: dragEnterEvent and dropEvent ask it whether a drag
    // came from this window's own table.
    entryDrag = new EntryDrag(*this, *imgClass, *proxyModel, *ui.tableView);
    DetailsPane::Install(*this, *imgClass, *ui.tableView, *ui.menu_misc);
}

OSTREVALE::~OSTREVALE() = default;

void OSTREVALE::OpenIMG()
{
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("选择一个IMG文件"), kRoot, kImgFilter);
    if (path.isEmpty())
        return;
    OpenIMGFile(path);
}

void OSTREVALE::OpenIMGFile(const QString &path)
{
    // Closing comes first, so a failed open still leaves the window in the closed state: controls
    // off, plain title, default icon.
    CloseIMG();
    if (!imgClass->OpenArchive(path))
        return;
    SetArchiveControlsEnabled(true);
    setWindowTitle(QStringLiteral("OSTREVALE (%1)").arg(path));
    // Runs after the open so the icon reflects the version just read.
    UpdateWindowIcon();
}

void OSTREVALE::NewIMGVersion1()
{
    NewIMG(1);
}

void OSTREVALE::NewIMGVersion2()
{
    NewIMG(2);
}

void OSTREVALE::NewIMG(int version)
{
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("选择保存位置"), kRoot, kImgFilter);
    if (path.isEmpty())
        return;
    // If creation fails, the current archive stays open, because CloseIMG is reached only through
    // OpenIMGFile.
    if (!imgClass->CreateArchive(path, version))
        return;
    OpenIMGFile(path);
}

void OSTREVALE::CloseIMG()
{
    imgClass->CloseArchive();
    // One past the last column: the proxy falls back to directory order, so the
    // next archive is not listed in the previous archive's sort order.
    ui.tableView->horizontalHeader()->setSortIndicator(IMGTableModel::ColumnCount, Qt::AscendingOrder);
    SetArchiveControlsEnabled(false);
    UpdateWindowIcon();
    setWindowTitle(QStringLiteral("OSTREVALE"));
}

void OSTREVALE::SetArchiveControlsEnabled(bool enabled)
{
    // Files can be dropped on the window only while an archive is open.
    setAcceptDrops(enabled);
    ui.tableView->setEnabled(enabled);
    ui.action_close->setEnabled(enabled);
    ui.action_import->setEnabled(enabled);
    ui.action_import_folder->setEnabled(enabled);
    ui.action_export->setEnabled(enabled);
    ui.action_delete->setEnabled(enabled);
    ui.action_rebuild->setEnabled(enabled);
    // Clearing the search box emits textChanged, so FilterEntries resets the filter before the box
    // is disabled or re-enabled.
    ui.lineEdit->clear();
    ui.lineEdit->setEnabled(enabled);
}

void OSTREVALE::UpdateWindowIcon()
{
    // Version 1 or 2 selects its own icon; any other value, including the 0 that Ask in the
    // save-as helper treats as no archive, shows the default.
    switch (imgClass->version) {
    case 1:
        setWindowIcon(QIcon(kVersion1Icon));
        break;
    case 2:
        setWindowIcon(QIcon(kVersion2Icon));
        break;
    default:
        setWindowIcon(QIcon(kDefaultIcon));
        break;
    }
}

template <typename Operation>
void OSTREVALE::RunLongOperation(const QString &title, int maximum, Operation operation)
{
    progressDialog->setWindowTitle(title);
    progressDialog->setRange(0, maximum);
    progressDialog->setValue(0);
    // An invalid clock makes the first AdvanceProgress of this operation draw a frame straight
    // away.
    progressFrameClock.invalidate();
    progressLabel->Remeasure();
    // Qualified because QProgressDialog's own open overload, which takes a receiver and a slot,
    // hides QDialog::open by name.
    progressDialog->QDialog::open();
    operation();
    progressDialog->close();
    // AdvanceProgress may have left updates off between frames, and RefreshEntryTable turns the
    // table's off while the dialog is visible. Both are restored here, and the table is repainted
    // once if it had been frozen.
    progressDialog->setUpdatesEnabled(true);
    if (!ui.tableView->updatesEnabled()) {
        ui.tableView->setUpdatesEnabled(true);
        ui.tableView->repaint();
    }
}

void OSTREVALE::RunWithProgress(const QString &title, int maximum,
                                const std::function<void(const ProgressStep &)> &operation)
{
    // The operation runs inside this call, so capturing it by reference is enough. Each call of
    // the step sets the label text and advances the dialog by one.
    RunLongOperation(title, maximum, [&] {
        operation([this](const QString &label) {
            progressDialog->setLabelText(label);
            AdvanceProgress();
        });
    });
}

void OSTREVALE::ImportChosenFiles()
{
    ImportFileList(QFileDialog::getOpenFileNames(this, QStringLiteral("选择要导入的文件"), kRoot,
                                                 QStringLiteral("所有文件 (*.*)")));
}

void OSTREVALE::ImportFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("选择要导入的文件夹"),
                                                             kRoot, QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    const QStringList files = CollectFolderFiles(QDir(folder));
    if (files.isEmpty()) {
        ShowErrorMessage({QStringLiteral("没有文件可以导入")});
        return;
    }
    ImportFileList(files);
}

void OSTREVALE::ImportFileList(const QStringList &files)
{
    if (files.isEmpty())
        return;
    // The maximum is the number of files; each IncreaseProgressBar from the archive object
    // advances the dialog by one.
    RunLongOperation(QStringLiteral("正在导入"), files.size(), [&] { imgClass->ImportFiles(files); });
}

void OSTREVALE::ExportSelectedFiles()
{
    ExportSelectedFilesTo(QFileDialog::getExistingDirectory(this, QStringLiteral("选择导出文件存放的文件夹"),
                                                            kRoot, QFileDialog::ShowDirsOnly));
}

void OSTREVALE::ExportSelectedFilesTo(const QString &folder)
{
    // One index per fully selected row, in proxy coordinates.
    QModelIndexList rows = ui.tableView->selectionModel()->selectedRows(0);
    // A cancelled folder dialog returns an empty string, and nothing is exported.
    if (folder.isEmpty() || rows.isEmpty())
        return;
    // The proxy's sorting and filtering change row numbers, so the rows are mapped to source rows
    // before they reach the archive object.
    MapRowsToSource(rows);
    RunLongOperation(QStringLiteral("正在导出"), rows.size(), [&] { imgClass->ExportEntries(folder, rows); });
}

void OSTREVALE::DeleteSelectedFiles()
{
    QModelIndexList rows = ui.tableView->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return;
    MapRowsToSource(rows);
    // Deletion runs without the progress dialog; the directory signal refreshes the table.
    imgClass->DeleteEntries(rows);
}

void OSTREVALE::RebuildIMG()
{
    // The dialog's maximum is the number of directory entries at the start of the rebuild.
    RunLongOperation(QStringLiteral("正在重建"), int(imgClass->directory.size()),
                     [&] { imgClass->Rebuild(); });
    // The rebuild replaced the archive's files and left them closed: read them again.
    OpenIMGFile(imgClass->ImgFileName());
}

void OSTREVALE::MapRowsToSource(QModelIndexList &rows)
{
    for (QModelIndex &row : rows)
        row = proxyModel->mapToSource(row);
}

void OSTREVALE::AdvanceProgress()
{
    // Every step sets the value and every file its label, but painting them
    // costs more than copying a small file: between frames the dialog's updates
    // are off, and switching them on again repaints the whole dialog once.
    const bool frameDue = !progressFrameClock.isValid() || progressFrameClock.elapsed() >= kProgressFrameMs;
    if (frameDue)
        progressFrameClock.start();
    // Set before setValue, so the new value is painted only on a due frame.
    progressDialog->setUpdatesEnabled(frameDue);
    if (frameDue) {
        // The dialog grows to fit the latest label, and the table shows the latest directory.
        progressLabel->Remeasure();
        // Setting the current text again lets the dialog fit itself to the remeasured label.
        progressDialog->setLabelText(progressDialog->labelText());
        // Undoes the freeze that RefreshEntryTable applies while the dialog is visible, so each
        // frame also shows the directory's latest state.
        ui.tableView->setUpdatesEnabled(true);
    }
    // The value grows by one from wherever it stands, so the number of steps should match the
    // maximum given to RunLongOperation.
    progressDialog->setValue(progressDialog->value() + 1);
}

void OSTREVALE::RefreshEntryTable(const std::vector<IMGDirectoryEntryWrap> &newData)
{
    // The proxy's source is the tableModel set in the constructor.
    static_cast<IMGTableModel *>(proxyModel->sourceModel())->SetEntries(newData);
    // An import that makes room in a version 2 directory announces it many times;
    // while the progress dialog is up the table is drawn with the dialog's frames.
    if (progressDialog->isVisible())
        ui.tableView->setUpdatesEnabled(false);
    else
        ui.tableView->repaint();
}

void OSTREVALE::FilterEntries(const QString &text)
{
    ui.tableView->clearSelection();
    // The text is a case-sensitive regular expression, not a plain substring.
    const QRegExp filter(text, Qt::CaseSensitive, QRegExp::RegExp);
    // A cleared filter brings every row back in one layout change.
    const IMGSortFilterProxyModel::FilterChange change(*proxyModel, filter);
    proxyModel->setFilterRegExp(filter);
}

void OSTREVALE::ShowErrorMessage(std::initializer_list<QString> args)
{
    // Static, so there is no window to parent the box; a null parent shows it as a top-level
    // message box.
    QMessageBox::critical(nullptr, QStringLiteral("错误"), JoinErrorPieces(args), QMessageBox::Ok,
                          QMessageBox::NoButton);
}

void OSTREVALE::ShowAboutQt()
{
    QMessageBox::aboutQt(this, QStringLiteral("关于Qt"));
}

void OSTREVALE::dragEnterEvent(QDragEnterEvent *event)
{
    // Only file lists from outside are accepted: dragging entries out of the table and back onto
    // the window does not import them again.
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")) && !entryDrag->IsOwn(event->mimeData()))
        event->acceptProposedAction();
}

void OSTREVALE::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Checked again on drop, since dragEnterEvent is the only gate on what arrives.
    if (urls.isEmpty() || entryDrag->IsOwn(event->mimeData()))
        return;

    QStringList files;
    for (const QUrl &url : urls) {
        const QString path = url.toLocalFile();
        // A URL without a local path (a web address) gives an empty path, which
        // QFileInfo would take for the working folder: it is no file of ours.
        if (path.isEmpty())
            continue;
        // A dropped folder contributes the files CollectFolderFiles finds in it; any other path is
        // imported as given.
        if (QFileInfo(path).isDir())
            files << CollectFolderFiles(QDir(path));
        else
            files << path;
    }
    // Reached when every URL was non-local, or every dropped folder gave no files.
    if (files.isEmpty()) {
        ShowErrorMessage({QStringLiteral("没有文件可以导入")});
        return;
    }
    ImportFileList(files);
}
