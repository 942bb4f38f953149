#pragma once

#include <QModelIndex>
#include <QObject>

class IMGClass;
class IMGSortFilterProxyModel;
class OSTREVALE;
class QAction;
class QMenu;
namespace Ui {
class OSTREVALEClass;
}

// The window's 编辑 menu, between 文件 and 操作: undo and redo, rename in place
// and replace. Rename and replace are at the end of the table's context menu too.
class EditMenu : public QObject
{
public:
    EditMenu(OSTREVALE &window, Ui::OSTREVALEClass &ui, IMGClass &img, IMGSortFilterProxyModel &proxy);

private:
    void UpdateActions();
    // The one selected row of the table (a proxy index of column 0), or an invalid index.
    QModelIndex SelectedRow() const;
    void StartRename();
    bool Rename(int sourceRow, const QString &name);
    // Asks for one file and puts its bytes into the selected entry.
    void ReplaceSelected();
    void SelectSourceRow(int sourceRow);

    OSTREVALE &window;
    Ui::OSTREVALEClass &ui;
    IMGClass &img;
    IMGSortFilterProxyModel &proxy;
    QMenu *menu = nullptr;
    QAction *undo = nullptr;
    QAction *redo = nullptr;
    QAction *rename = nullptr;
    QAction *replace = nullptr;
};
