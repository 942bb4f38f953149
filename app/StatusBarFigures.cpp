/*
 * Keeps four permanent status-bar labels in step with the archive and its filter. The
 * directory-changed signal redraws everything, including the reclaimable-space measure. The
 * proxy's row and layout signals only recount the entries, which is cheaper. Labels start hidden
 * and appear only while an archive is open, which the code tests as a nonzero version.
 */
#include "app/StatusBarFigures.h"

#include "archive/ArchiveChecker.h"
#include "archive/IMGClass.h"
#include "ui_OSTREVALE.h"
#include "view/IMGSortFilterProxyModel.h"

#include <QLabel>
#include <QLocale>
#include <QStatusBar>

namespace {

// The user's locale, always with digit grouping ("16,316").
QLocale Grouped()
{
    QLocale locale;
    // Clearing the omit flag turns grouping on even where the default locale has it switched off.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

// Parented to the status bar, so it is destroyed along with it.
StatusBarFigures::StatusBarFigures(Ui::OSTREVALEClass &ui, IMGClass &img, IMGSortFilterProxyModel &proxy)
    : QObject(ui.statusBar)
    , img(img)
    , proxy(proxy)
{
    count = AddLabel("label_entry_count");
    version = AddLabel("label_version");
    reclaimable = AddLabel("label_reclaimable");
    readOnly = AddLabel("label_read_only");
    // The status bar takes the labels in this order, left to right after any already there.
    for (QLabel *label : {count, version, reclaimable, readOnly})
        ui.statusBar->addPermanentWidget(label);

    connect(&img, &IMGClass::IMGDirectoryChanged, this, &StatusBarFigures::Refresh);
    // The filter shows and hides rows without a new directory.
    connect(&proxy, &QAbstractItemModel::rowsInserted, this, &StatusBarFigures::RefreshCount);
    connect(&proxy, &QAbstractItemModel::rowsRemoved, this, &StatusBarFigures::RefreshCount);
    connect(&proxy, &QAbstractItemModel::layoutChanged, this, &StatusBarFigures::RefreshCount);
    connect(&proxy, &QAbstractItemModel::modelReset, this, &StatusBarFigures::RefreshCount);
    // Run once here so the labels match an archive that is already open when this is built.
    Refresh();
}

QLabel *StatusBarFigures::AddLabel(const char *name)
{
    auto *label = new QLabel;
    label->setObjectName(QLatin1String(name));
    label->hide();
    return label;
}

void StatusBarFigures::Refresh()
{
    const bool open = img.version != 0;
    RefreshCount();
    version->setVisible(open);
    readOnly->setVisible(open && img.IsReadOnly());
    // Hidden first and shown again only when a rebuild would free something.
    reclaimable->setVisible(false);
    if (!open)
        return;
    version->setText(QStringLiteral("版本 %1").arg(img.version));
    readOnly->setText(QStringLiteral("只读"));
    // Measured on each directory change only, never on filter changes.
    const ArchiveSpace space = ArchiveChecker(img).MeasureSpace();
    if (space.unreferencedBytes > 0) {
        reclaimable->setText(ReclaimableText(space.unreferencedBytes, space.dataFileBytes));
        reclaimable->setVisible(true);
    }
}

void StatusBarFigures::RefreshCount()
{
    const bool open = img.version != 0;
    count->setVisible(open);
    if (!open)
        return;
    const QLocale locale = Grouped();
    const int all = int(img.directory.size());
    // The proxy's count: with a filter leaving 3 of 10 rows, the label reads "显示 3 / 10 个条目".
    const int shown = proxy.rowCount();
    count->setText(
        shown == all
            ? QStringLiteral("%1 个条目").arg(locale.toString(all))
            : QStringLiteral("显示 %1 / %2 个条目").arg(locale.toString(shown), locale.toString(all)));
}

QString StatusBarFigures::ReclaimableText(qint64 bytes, qint64 dataFileBytes)
{
    const QLocale locale = Grouped();
    // Each unit divides once more while the value is still 1024 or more. For 1,572,864 bytes this
    // gives 1,536.0 KB, then 1.5 MB, and stops there. Below 1024 bytes the "B" form stays.
    static const char *const kUnits[] = {"KB", "MB", "GB", "TB"};
    QString amount = QStringLiteral("%1 B").arg(locale.toString(bytes));
    double value = double(bytes);
    for (const char *unit : kUnits) {
        if (value < 1024)
            break;
        value /= 1024;
        amount = locale.toString(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(unit);
    }
    // A zero data-file size gives a 0% share instead of dividing by zero.
    const double share = dataFileBytes > 0 ? 100.0 * double(bytes) / double(dataFileBytes) : 0;
    // A share above 0 but under 0.5 would round to 0, so it is written as "<1". For example, 1 MB
    // of a 400 MB file is 0.25% and shows as "<1%".
    const QString percent = share > 0 && share < 0.5 ? QStringLiteral("<1") : QString::number(qRound(share));
    return QStringLiteral("可回收 %1 (%2%)").arg(amount, percent);
}
