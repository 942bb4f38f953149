#pragma once

#include <QObject>

class IMGClass;
class OSTREVALE;
class QAction;
namespace Ui {
class OSTREVALEClass;
}

// 操作 → 检查IMG: the strict check (the engine's and the RenderWare reader's
// findings) under the progress dialog, then its result in a CheckDialog.
class CheckRunner : public QObject
{
public:
    CheckRunner(OSTREVALE &window, Ui::OSTREVALEClass &ui, IMGClass &img);

    void Run();

private:
    OSTREVALE &window;
    IMGClass &img;
    QAction *action = nullptr;
};
