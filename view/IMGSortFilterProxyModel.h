#pragma once

#include <QRegExp>
#include <QSortFilterProxyModel>

#include <functional>
#include <vector>

class IMGTableModel;

// The entry table's sort and filter proxy. It sorts and filters exactly as a
// plain QSortFilterProxyModel over IMGTableModel would (the filter is set with
// setFilterRegExp as always), only faster at 100,000 rows:
// - it compares the entries' typed values straight from the model instead of
//   through two model indexes and two QVariants per comparison;
// - a FilterChange around setFilterRegExp brings every row back in one layout
//   change when a filter is cleared, where the plain proxy inserts them range by
//   range between the rows still shown, moving its whole mapping each time.
class IMGSortFilterProxyModel : public QSortFilterProxyModel
{
public:
    explicit IMGSortFilterProxyModel(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *model) override;

    // Editing and dragging, which the table model never offers itself. With a
    // renamer the name cells are editable, and a finished edit calls it with the
    // entry's source row; with a drag source every row may be dragged, and the
    // drag carries what the source makes of the rows (nullptr: no drag).
    using Renamer = std::function<bool(int sourceRow, const QString &name)>;
    using DragSource = std::function<QMimeData *(const std::vector<int> &sourceRows)>;
    void SetRenamer(Renamer renamer);
    void SetDragSource(DragSource source);

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    // The dragged rows in directory order, each once.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    // Scope of one setFilterRegExp(filter) call. When `filter` shows every row
    // and the current one does not, the rows are put back and sorted once, here,
    // keeping the selection and the other persistent indexes; setFilterRegExp
    // then finds nothing left to insert.
    class FilterChange
    {
    public:
        FilterChange(IMGSortFilterProxyModel &proxy, const QRegExp &filter);
        ~FilterChange();
        FilterChange(const FilterChange &) = delete;
        FilterChange &operator=(const FilterChange &) = delete;

    private:
        IMGSortFilterProxyModel &proxy;
    };

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    // The source as an IMGTableModel when it is one and the proxy sorts as the
    // direct comparison assumes (display role, case-sensitive, not by locale);
    // otherwise nullptr, and the plain proxy's comparison runs.
    const IMGTableModel *DirectSource() const;

    const IMGTableModel *table = nullptr; // the source, when it is an IMGTableModel
    Renamer renamer;
    DragSource dragSource;
    bool acceptAll = false;               // inside a FilterChange to a filter that shows all
};
