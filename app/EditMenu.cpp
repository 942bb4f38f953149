/*
 * Builds the edit menu's four actions, puts the menu before the operations menu, and adds replace
 * and rename to the table's actions behind a separator. Enabled states and the undo and redo texts
 * are recomputed on each directory change and each selection change. Renaming goes through the
 * table's editor: StartRename opens it on the selected name cell, and the proxy's renamer hook
 * calls Rename, which defers the archive change to the event loop. Replace asks for a file,
 * imports it under the progress dialog and selects the entry again.
 */
#include "app/EditMenu.h"

#include "app/OSTREVALE.h"
#include "app/WindowAction.h"
#include "archive/IMGClass.h"
#include "view/IMGSortFilterProxyModel.h"
#include "view/IMGTableModel.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

EditMenu::EditMenu(OSTREVALE &window, Ui::OSTREVALEClass &ui, IMGClass &img, IMGSortFilterProxyModel &proxy)
    : QObject(&window)
    , window(window)
    , ui(ui)
    , img(img)
    , proxy(proxy)
{
    undo = WindowAction::Make(&window, "action_undo", QStringLiteral("撤销(&U)"), QStringLiteral("撤销"),
                              QStringLiteral("撤销上一次修改(重建IMG后不能再撤销之前的修改)"),
                              QKeySequence::Undo);
    redo = WindowAction::Make(&window, "action_redo", QStringLiteral("重做(&R)"), QStringLiteral("重做"),
                              QStringLiteral("重做上一次撤销的修改"), QKeySequence::Redo);
    rename =
        WindowAction::Make(&window, "action_rename", QStringLiteral("重命名(&N)"), QStringLiteral("重命名"),
                           QStringLiteral("重命名选中的文件"), QKeySequence(Qt::Key_F2));
    replace =
        WindowAction::Make(&window, "action_replace", QStringLiteral("替换...(&P)"), QStringLiteral("替换"),
                           QStringLiteral("用一个文件替换选中的文件"), QKeySequence());

    menu = new QMenu(QStringLiteral("编辑(&E)"), ui.menuBar);
    menu->setObjectName(QStringLiteral("menu_edit"));
    menu->addAction(undo);
    menu->addAction(redo);
    menu->addSeparator();
    menu->addAction(rename);
    menu->addAction(replace);
    ui.menuBar->insertMenu(ui.menu_operations->menuAction(), menu);

    // This separator action keeps replace and rename apart from the actions added to the table
    // earlier.
    auto *separator = new QAction(&window);
    separator->setSeparator(true);
    ui.tableView->addAction(separator);
    ui.tableView->addAction(replace);
    ui.tableView->addAction(rename);

    // The name cells are edited only through the rename command, never by a click.
    ui.tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The proxy calls this hook when an edited name is committed.
    proxy.SetRenamer([this](int sourceRow, const QString &name) { return Rename(sourceRow, name); });

    connect(undo, &QAction::triggered, &img, &IMGClass::Undo);
    connect(redo, &QAction::triggered, &img, &IMGClass::Redo);
    connect(rename, &QAction::triggered, this, &EditMenu::StartRename);
    connect(replace, &QAction::triggered, this, &EditMenu::ReplaceSelected);
    connect(&img, &IMGClass::IMGDirectoryChanged, this, &EditMenu::UpdateActions);
    connect(ui.tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &EditMenu::UpdateActions);
}

QModelIndex EditMenu::SelectedRow() const
{
    const QModelIndexList rows = ui.tableView->selectionModel()->selectedRows(IMGTableModel::NameColumn);
    // No selected row, or more than one, gives an invalid index, which disables rename and
    // replace.
    return rows.size() == 1 ? rows.first() : QModelIndex();
}

void EditMenu::UpdateActions()
{
    // With no archive open, or a read-only one, all four actions are disabled.
    const bool changeable = img.version != 0 && !img.IsReadOnly();
    const bool oneRow = changeable && SelectedRow().isValid();
    rename->setEnabled(oneRow);
    replace->setEnabled(oneRow);
    undo->setEnabled(changeable && img.CanUndo());
    redo->setEnabled(changeable && img.CanRedo());
    // The texts name the change: "撤销导入 3 个文件". An ampersand in a name is no mnemonic.
    const auto named = [](const QString &change) {
        // For example, a change named "A&B" becomes "A&&B", which the menu shows as "A&B" rather
        // than underlining B.
        return QString(change).replace(QLatin1Char('&'), QStringLiteral("&&"));
    };
    undo->setText(undo->isEnabled() ? QStringLiteral("撤销%1(&U)").arg(named(img.UndoText()))
                                    : QStringLiteral("撤销(&U)"));
    redo->setText(redo->isEnabled() ? QStringLiteral("重做%1(&R)").arg(named(img.RedoText()))
                                    : QStringLiteral("重做(&R)"));
}

void EditMenu::StartRename()
{
    const QModelIndex row = SelectedRow();
    if (!row.isValid())
        return;
    ui.tableView->scrollTo(row);
    // edit() opens the editor even with NoEditTriggers set, because the edit triggers govern only
    // user gestures.
    ui.tableView->edit(row);
}

bool EditMenu::Rename(int sourceRow, const QString &name)
{
    // After the editor has closed, and never once the window is going: an editor
    // that loses the focus to the window's destruction commits too.
    QTimer::singleShot(0, this, [this, sourceRow, name] {
        // A rename that fails leaves the selection as it is.
        if (!img.RenameEntry(sourceRow, name))
            return;
        // The new directory reset the table: the entry is selected again wherever the sort put it.
        SelectSourceRow(sourceRow);
    });
    // The edit is accepted here, before the deferred rename has been attempted.
    return true;
}

void EditMenu::ReplaceSelected()
{
    const QModelIndex row = SelectedRow();
    if (!row.isValid())
        return;
    // The source row is taken before the file dialog opens, so it names the entry that was
    // selected at that moment.
    const int sourceRow = proxy.mapToSource(row).row();
    const QString path = QFileDialog::getOpenFileName(&window, QStringLiteral("选择用来替换的文件"),
                                                      QFileInfo(img.ImgFileName()).absolutePath(),
                                                      QStringLiteral("所有文件 (*.*)"));
    if (path.isEmpty())
        return;
    // The import counts as a single step, and the step callback is not used.
    window.RunWithProgress(QStringLiteral("正在导入"), 1,
                           [&](const OSTREVALE::ProgressStep &) { img.ReplaceEntry(sourceRow, path); });
    // As after a rename, the entry is selected again by its source row, wherever the sort now puts
    // it.
    SelectSourceRow(sourceRow);
}

void EditMenu::SelectSourceRow(int sourceRow)
{
    const QAbstractItemModel *source = proxy.sourceModel();
    const QModelIndex row = proxy.mapFromSource(source->index(sourceRow, IMGTableModel::NameColumn));
    // An entry hidden by the filter is left unselected.
    if (!row.isValid())
        return;
    ui.tableView->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
    ui.tableView->scrollTo(row);
}
