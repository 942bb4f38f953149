#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QPixmap>
#include <QSet>

#include <memory>

class LatestOnlyRunner;
class TextureDictionary;

// The textures of one dictionary, a row each: name (with a thumbnail), W×H,
// format, mip levels, alpha. Thumbnails are decoded off the user-interface
// thread for the rows a view asks to draw, from the smallest level at least
// kThumbnailSide texels on each side.
class TextureListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, SizeColumn, FormatColumn, LevelsColumn, AlphaColumn, ColumnCount };
    static constexpr int kThumbnailSide = 64;

    explicit TextureListModel(QObject *parent = nullptr);

    void SetDictionary(std::shared_ptr<const TextureDictionary> dictionary);
    const std::shared_ptr<const TextureDictionary> &Dictionary() const { return dictionary; }
    // The row of the texture of this name (ASCII case ignored), or -1.
    int RowNamed(const QByteArray &name) const;
    // Whether the thumbnail of `row` has been decoded (or found undecodable).
    bool HasThumbnail(int row) const { return thumbnails.contains(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant Thumbnail(int row) const;
    void DecodeWanted();

    std::shared_ptr<const TextureDictionary> dictionary;
    LatestOnlyRunner *runner = nullptr;
    // Decoded thumbnails (a null pixmap: the texture cannot be decoded).
    QHash<int, QPixmap> thumbnails;
    // Rows asked for and not decoded yet; their decoding is scheduled.
    mutable QSet<int> wanted;
    mutable bool decodeScheduled = false;
};
