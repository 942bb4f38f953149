/*
 * Adds a save-as command to the file menu that writes the open archive as a copy in version 1 or
 * version 2, chosen through the file dialog's filter. The action's enabled state follows the
 * archive object's directory signal. Ask picks a path and version, and SaveTo runs the conversion
 * under the window's progress dialog and reports success in the status bar.
 */
#include "app/SaveAsCopy.h"

#include "app/OSTREVALE.h"
#include "app/WindowAction.h"
#include "archive/IMGClass.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStatusBar>

const QString SaveAsCopy::kVersion1Filter = QStringLiteral("IMG文件 版本1 (*.img)");
const QString SaveAsCopy::kVersion2Filter = QStringLiteral("IMG文件 版本2 (*.img)");

SaveAsCopy::SaveAsCopy(OSTREVALE &window, Ui::OSTREVALEClass &ui, IMGClass &img)
    : QObject(&window)
    , window(window)
    , ui(ui)
    , img(img)
{
    action = WindowAction::Make(&window, "action_save_as", QStringLiteral("另存为...(&S)"),
                                QStringLiteral("另存为"),
                                QStringLiteral("把当前IMG另存一份副本, 可选版本1或版本2"));
    ui.menu_file->insertAction(ui.action_exit, action);
    connect(action, &QAction::triggered, this, &SaveAsCopy::Ask);
    // Re-evaluated on every directory announcement; disabled while the version is 0.
    connect(&img, &IMGClass::IMGDirectoryChanged, action,
            [this] { action->setEnabled(this->img.version != 0); });
}

void SaveAsCopy::Ask()
{
    if (img.version == 0)
        return;
    // The other version is offered first: that is what a copy is usually for.
    QString chosenFilter = img.version == 1 ? kVersion2Filter : kVersion1Filter;
    const QString path = QFileDialog::getSaveFileName(
        &window, QStringLiteral("另存为"), QFileInfo(img.ImgFileName()).absolutePath(),
        kVersion1Filter + QStringLiteral(";;") + kVersion2Filter, &chosenFilter);
    if (path.isEmpty())
        return;
    // Any filter other than the version 1 text gives version 2.
    SaveTo(path, chosenFilter == kVersion1Filter ? 1 : 2);
}

bool SaveAsCopy::SaveTo(const QString &path, int version)
{
    bool saved = false;
    // The file dialog has asked before an existing file is chosen.
    window.RunWithProgress(
        QStringLiteral("正在另存为"), int(img.directory.size()),
        [&](const OSTREVALE::ProgressStep &) { saved = img.ConvertTo(path, version, true); });
    if (saved)
        ui.statusBar->showMessage(
            QStringLiteral("已另存为版本%1: %2").arg(version).arg(QDir::toNativeSeparators(path)));
    return saved;
}
