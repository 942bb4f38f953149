/*
 * Wraps an IMGTableModel for display. Edits of the name column are handed to a Renamer callback
 * and drags to a DragSource callback, and each feature is active only once its callback is set.
 * When the source is an IMGTableModel and the sort settings are the defaults, sorting compares the
 * model's raw names, sizes, rows and offsets; otherwise it defers to QSortFilterProxyModel. While
 * a FilterChange object lives, every row passes the filter.
 */
#include "view/IMGSortFilterProxyModel.h"

#include "view/IMGTableModel.h"

#include <QMimeData>

#include <algorithm>

IMGSortFilterProxyModel::IMGSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

void IMGSortFilterProxyModel::setSourceModel(QAbstractItemModel *model)
{
    // The cast yields null for any other model type. DirectSource then returns null, and lessThan
    // falls back to the base class.
    table = dynamic_cast<const IMGTableModel *>(model);
    QSortFilterProxyModel::setSourceModel(model);
}

void IMGSortFilterProxyModel::SetRenamer(Renamer newRenamer)
{
    renamer = std::move(newRenamer);
}

void IMGSortFilterProxyModel::SetDragSource(DragSource source)
{
    dragSource = std::move(source);
}

Qt::ItemFlags IMGSortFilterProxyModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QSortFilterProxyModel::flags(index);
    if (!index.isValid())
        return result;
    // Name cells are editable only while a renamer is set. With a drag source set, every valid
    // cell can be dragged.
    if (renamer && index.column() == IMGTableModel::NameColumn)
        result |= Qt::ItemIsEditable;
    if (dragSource)
        result |= Qt::ItemIsDragEnabled;
    return result;
}

QVariant IMGSortFilterProxyModel::data(const QModelIndex &index, int role) const
{
    // The editor starts from the name as shown.
    if (role == Qt::EditRole && renamer && index.column() == IMGTableModel::NameColumn)
        role = Qt::DisplayRole;
    return QSortFilterProxyModel::data(index, role);
}

// Anything other than an EditRole edit of the name column with a renamer set goes to the base
// class. Otherwise, a name that differs from the shown one goes to the renamer with its source
// row, because proxy rows shift under sort and filter. The renamer's result is returned.
bool IMGSortFilterProxyModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !renamer || index.column() != IMGTableModel::NameColumn)
        return QSortFilterProxyModel::setData(index, value, role);
    const QString name = value.toString();
    if (name == data(index, Qt::DisplayRole).toString())
        return false; // unchanged: nothing to write
    return renamer(mapToSource(index).row(), name);
}

QStringList IMGSortFilterProxyModel::mimeTypes() const
{
    if (!dragSource)
        return QSortFilterProxyModel::mimeTypes();
    return {QStringLiteral("text/uri-list")};
}

QMimeData *IMGSortFilterProxyModel::mimeData(const QModelIndexList &indexes) const
{
    if (!dragSource)
        return QSortFilterProxyModel::mimeData(indexes);
    // The indexes can include several cells of one row. Rows are therefore mapped to the source,
    // sorted and made unique before the drag source builds the data, and an empty list yields no
    // data.
    std::vector<int> rows;
    for (const QModelIndex &index : indexes)
        rows.push_back(mapToSource(index).row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows.empty() ? nullptr : dragSource(rows);
}

Qt::DropActions IMGSortFilterProxyModel::supportedDragActions() const
{
    return dragSource ? Qt::CopyAction : QSortFilterProxyModel::supportedDragActions();
}

IMGSortFilterProxyModel::FilterChange::FilterChange(IMGSortFilterProxyModel &proxy, const QRegExp &filter)
    : proxy(proxy)
{
    // Only clearing a non-empty filter takes the rest of this path; any other change leaves
    // acceptAll off.
    if (!filter.isEmpty() || proxy.filterRegExp().isEmpty())
        return;
    // Rebuilds the rows as the new filter will have them, in one layout change.
    proxy.acceptAll = true;
    proxy.invalidate();
}

// Clears acceptAll, so from here on rows are filtered against the regular expression again.
IMGSortFilterProxyModel::FilterChange::~FilterChange()
{
    proxy.acceptAll = false;
}

bool IMGSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // What the plain proxy answers for an empty filter.
    return acceptAll || QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

const IMGTableModel *IMGSortFilterProxyModel::DirectSource() const
{
    // Returns the table only when sorting would otherwise compare display text case-sensitively
    // without locale, and the source is still the model cached in setSourceModel. Any other
    // setting gives null, so lessThan respects it through the base class.
    if (sortRole() != Qt::DisplayRole || sortCaseSensitivity() != Qt::CaseSensitive || isSortLocaleAware())
        return nullptr;
    return sourceModel() == table ? table : nullptr;
}

bool IMGSortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Compares model values so that numbers sort as numbers: 4096 sorts before 18432, whereas as
    // text "18432" would come first. The number column orders by source row, which is the value it
    // displays.
    const IMGTableModel *model = DirectSource();
    if (!model || left.column() != right.column() || left.model() != model || right.model() != model)
        return QSortFilterProxyModel::lessThan(left, right);
    const int l = left.row();
    const int r = right.row();
    switch (left.column()) {
    case IMGTableModel::NameColumn:
        return QString::compare(model->NameAt(l), model->NameAt(r), Qt::CaseSensitive) < 0;
    case IMGTableModel::SizeColumn:
        return model->SizeKBAt(l) < model->SizeKBAt(r);
    case IMGTableModel::NumberColumn:
        return l < r;
    case IMGTableModel::OffsetColumn:
        return model->OffsetAt(l) < model->OffsetAt(r);
    default:
        return QSortFilterProxyModel::lessThan(left, right);
    }
}
