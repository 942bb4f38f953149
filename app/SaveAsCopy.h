#pragma once

#include <QObject>
#include <QString>

class IMGClass;
class OSTREVALE;
class QAction;
namespace Ui {
class OSTREVALEClass;
}

// 文件 → 另存为: writes a copy of the open archive as version 1 or 2 (the file
// dialog's type list chooses); the open archive stays open.
class SaveAsCopy : public QObject
{
public:
    static const QString kVersion1Filter;
    static const QString kVersion2Filter;

    SaveAsCopy(OSTREVALE &window, Ui::OSTREVALEClass &ui, IMGClass &img);

    void Ask();
    // Writes the copy; true when it was written (the engine reports a failure).
    bool SaveTo(const QString &path, int version);

private:
    OSTREVALE &window;
    Ui::OSTREVALEClass &ui;
    IMGClass &img;
    QAction *action = nullptr;
};
