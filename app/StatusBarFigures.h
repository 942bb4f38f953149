#pragma once

#include <QObject>

class IMGClass;
class IMGSortFilterProxyModel;
class QLabel;
namespace Ui {
class OSTREVALEClass;
}

// Permanent figures on the right of the status bar (status tips keep the left):
// how many entries there are (and how many the filter shows), the version, the
// space a rebuild would reclaim, and whether the archive is open read-only.
class StatusBarFigures : public QObject
{
    Q_OBJECT

public:
    StatusBarFigures(Ui::OSTREVALEClass &ui, IMGClass &img, IMGSortFilterProxyModel &proxy);

    void Refresh();
    // "12.3 MB (4%)": a rebuild's gain in the unit that suits it, and its share of the data file.
    static QString ReclaimableText(qint64 bytes, qint64 dataFileBytes);

private:
    QLabel *AddLabel(const char *name);
    void RefreshCount();

    IMGClass &img;
    IMGSortFilterProxyModel &proxy;
    QLabel *count = nullptr;
    QLabel *version = nullptr;
    QLabel *reclaimable = nullptr;
    QLabel *readOnly = nullptr;
};
