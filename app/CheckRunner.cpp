/*
 * Adds the strict check to the operations menu and runs it on demand. The action is enabled only
 * while an archive is open, meaning its version is non-zero. Run drives a StrictCheck under the
 * window's progress dialog, reporting each entry's name as a step. It then turns every finding
 * into a row holding the entry's number, its name and a worded problem, and shows the rows in a
 * CheckDialog.
 */
#include "app/CheckRunner.h"

#include "app/CheckDialog.h"
#include "app/OSTREVALE.h"
#include "app/ProblemWording.h"
#include "app/WindowAction.h"
#include "archive/IMGClass.h"
#include "renderware/StrictCheck.h"

#include <QAction>

CheckRunner::CheckRunner(OSTREVALE &window, Ui::OSTREVALEClass &ui, IMGClass &img)
    : QObject(&window)
    , window(window)
    , img(img)
{
    action = WindowAction::Make(&window, "action_check", QStringLiteral("检查IMG(&K)"),
                                QStringLiteral("检查IMG"), QStringLiteral("检查IMG中的问题(不做任何修改)"));
    ui.menu_operations->addAction(action); // after action_rebuild
    connect(action, &QAction::triggered, this, &CheckRunner::Run);
    // The enabled state is recomputed on each directory change.
    connect(&img, &IMGClass::IMGDirectoryChanged, action,
            [this] { action->setEnabled(this->img.version != 0); });
}

void CheckRunner::Run()
{
    if (img.version == 0)
        return;
    StrictCheck check(img);
    std::vector<CheckFinding> findings;
    window.RunWithProgress(QStringLiteral("正在检查"), int(img.directory.size()),
                           [&](const OSTREVALE::ProgressStep &step) {
                               // The hook captures `step` by reference, so it is installed and
                               // used only inside this lambda, while that reference lives.
                               check.onEntry = [&step](int, const QString &name) { step(name); };
                               findings = check.Run();
                           });
    // The data file's size is read once and passed to the wording of every finding.
    const qint64 dataFileBytes = img.imgFile.size();
    std::vector<CheckDialog::Row> rows;
    for (const CheckFinding &finding : findings) {
        // Each finding's entry must be a valid directory position, because the directory is
        // indexed with it unchecked.
        const int entry = finding.Entry();
        rows.push_back(
            {entry, EntryName(img.directory[size_t(entry)].entry),
             ProblemWording::Describe(finding, img.directory, dataFileBytes, check.ContentTypes())});
    }
    CheckDialog dialog(rows, int(img.directory.size()), &window);
    dialog.exec();
}
