#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>
#include <vector>

class IMGClass;
class IMGSortFilterProxyModel;
class OSTREVALE;
class QMimeData;
class QTableView;
class QTemporaryDir;

// Rows dragged out of the entry table, offered as files: at the start of the
// drag the entries are exported, as `extract --duplicates number` names them,
// into a fresh folder inside a temporary folder that goes when the window does.
// The drag also carries a mark of this window, so that a drop back onto the
// window it came from imports nothing.
class EntryDrag : public QObject
{
    Q_OBJECT

public:
    // Drags of more entries than this show the export's progress first.
    static constexpr int kProgressFrom = 100;
    static const char *const kWindowMarkFormat;

    EntryDrag(OSTREVALE &window, IMGClass &img, IMGSortFilterProxyModel &proxy, QTableView &table);
    ~EntryDrag() override;

    // The files of the given entries (directory positions, in directory order);
    // nullptr when the export failed (the engine has said why).
    QMimeData *MakeDrag(const std::vector<int> &entries);
    // Whether `data` is a drag out of this window's own table.
    bool IsOwn(const QMimeData *data) const;

private:
    QString FreshFolder();

    OSTREVALE &window;
    IMGClass &img;
    std::unique_ptr<QTemporaryDir> root;
    int drags = 0;
    QByteArray mark;
};
