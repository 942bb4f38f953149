/*
 * Presents a texture dictionary as a five-column table and fills in the name column's thumbnails
 * lazily. When data() asks Thumbnail() for a row not decoded yet, it gets a transparent
 * placeholder and the row is recorded in wanted. One zero-delay timer per batch then runs
 * DecodeWanted. DecodeWanted decodes the collected rows through the LatestOnlyRunner, and its
 * finishing step stores the pixmaps and emits a single dataChanged. SetDictionary clears the
 * thumbnails and wanted rows and cancels the runner inside one model reset.
 */
#include "app/TextureListModel.h"

#include "app/LatestOnlyRunner.h"
#include "renderware/AsciiName.h"
#include "renderware/TextureDecoder.h"
#include "renderware/TextureDictionary.h"

#include <QImage>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

QImage ThumbnailOf(const TextureDictionary &dictionary, const TextureNative &texture)
{
    const int level = TextureDecoder::SmallestLevelAtLeast(texture, TextureListModel::kThumbnailSide);
    std::vector<quint8> rgba;
    QString error;
    // A texture that fails to decode yields a null image; the model stores it and afterwards shows
    // the empty placeholder for that row.
    if (!TextureDecoder::DecodeLevel(dictionary.Bytes().constData(), texture, level, rgba, error))
        return QImage();
    const int width = texture.LevelWidth(level);
    const int height = texture.LevelHeight(level);
    // Wraps the decoded buffer without copying it; each row is width × 4 bytes of RGBA.
    const QImage image(rgba.data(), width, height, width * 4, QImage::Format_RGBA8888);
    const int side = TextureListModel::kThumbnailSide;
    // Larger levels are averaged down; smaller textures are magnified sharp.
    const Qt::TransformationMode mode =
        width > side || height > side ? Qt::SmoothTransformation : Qt::FastTransformation;
    // A copy either way (scaled to its own size gives the image itself): `rgba` goes away.
    return image.scaled(side, side, Qt::KeepAspectRatio, mode).copy();
}

} // namespace

TextureListModel::TextureListModel(QObject *parent)
    : QAbstractTableModel(parent)
    , runner(new LatestOnlyRunner(this))
{
}

void TextureListModel::SetDictionary(std::shared_ptr<const TextureDictionary> newDictionary)
{
    beginResetModel();
    // Cancelling, clearing and swapping all happen inside the reset, so views see a single change.
    runner->Cancel();
    dictionary = std::move(newDictionary);
    thumbnails.clear();
    wanted.clear();
    endResetModel();
}

int TextureListModel::RowNamed(const QByteArray &name) const
{
    if (!dictionary)
        return -1;
    const auto &textures = dictionary->Textures();
    // A linear search: the first texture whose name matches is returned, even if a later one
    // matches too.
    for (size_t i = 0; i < textures.size(); ++i)
        if (SameAsciiName(textures[i].name, name))
            return int(i);
    return -1;
}

int TextureListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows, and it has none while no dictionary is set.
    return parent.isValid() || !dictionary ? 0 : int(dictionary->Textures().size());
}

int TextureListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TextureListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !dictionary)
        return QVariant();
    const TextureNative &texture = dictionary->Textures()[size_t(index.row())];
    // The thumbnail is the name column's decoration; every role other than that and display gives
    // nothing.
    if (role == Qt::DecorationRole && index.column() == NameColumn)
        return Thumbnail(index.row());
    if (role != Qt::DisplayRole)
        return QVariant();
    const QString none = QStringLiteral("-");
    switch (index.column()) {
    case NameColumn:
        return QString::fromUtf8(texture.name);
    case SizeColumn:
        // Non-PC textures show a dash for size and levels, and their platform name where PC ones
        // show a format.
        return texture.IsPc() ? QStringLiteral("%1×%2").arg(texture.width).arg(texture.height) : none;
    case FormatColumn:
        return texture.IsPc() ? texture.FormatName() : texture.PlatformName();
    case LevelsColumn:
        return texture.IsPc() ? QString::number(texture.levelCount) : none;
    case AlphaColumn:
        return texture.HasAlpha() ? QStringLiteral("有") : QStringLiteral("无");
    default:
        return QVariant();
    }
}

QVariant TextureListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    static const char *const names[] = {"名称", "尺寸", "格式", "Mip层数", "Alpha"};
    // The names follow the order of the Column enum.
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(names[section]) : QVariant();
}

QVariant TextureListModel::Thumbnail(int row) const
{
    // Rows without a picture (yet, or ever) hold its room all the same: the name
    // column is fitted before any thumbnail is decoded, and the names stay in view.
    static const QPixmap empty = [] {
        QPixmap pixmap(kThumbnailSide, kThumbnailSide);
        pixmap.fill(Qt::transparent);
        return pixmap;
    }();
    // A stored null pixmap marks a failed decode, so the placeholder is returned for good and the
    // row is never asked for again.
    const auto found = thumbnails.constFind(row);
    if (found != thumbnails.constEnd())
        return found->isNull() ? empty : *found;
    // wanted is a set, so a row painted many times before the timer fires is decoded only once;
    // decodeScheduled keeps it to one timer per batch.
    wanted.insert(row);
    if (!decodeScheduled) {
        decodeScheduled = true;
        // The zero delay lets every visible row's data() call add its row before decoding starts.
        // The const_cast is needed because data() is const while the timer needs a non-const
        // receiver.
        QTimer::singleShot(0, const_cast<TextureListModel *>(this), &TextureListModel::DecodeWanted);
    }
    return empty;
}

void TextureListModel::DecodeWanted()
{
    decodeScheduled = false;
    if (wanted.isEmpty() || !dictionary)
        return;
    // The copied shared pointer keeps the dictionary alive for the work even if SetDictionary
    // replaces it meanwhile.
    const std::shared_ptr<const TextureDictionary> source = dictionary;
    const QList<int> rows = wanted.values();
    runner->Run([this, source, rows]() -> LatestOnlyRunner::Finish {
        auto images = std::make_shared<QHash<int, QImage>>();
        for (int row : rows)
            images->insert(row, ThumbnailOf(*source, source->Textures()[size_t(row)]));
        return [this, images]() {
            // first starts past the last row and last below zero, so min and max narrow to the
            // decoded span. For example, rows 7, 3 and 12 give one change covering rows 3 to 12.
            int first = rowCount();
            int last = -1;
            for (auto it = images->constBegin(); it != images->constEnd(); ++it) {
                // A null image becomes a null pixmap, which records the failure.
                thumbnails.insert(it.key(), QPixmap::fromImage(it.value()));
                wanted.remove(it.key());
                first = std::min(first, it.key());
                last = std::max(last, it.key());
            }
            // One signal for all: each makes the view lay out its rows again.
            if (last >= 0)
                emit dataChanged(index(first, NameColumn), index(last, NameColumn), {Qt::DecorationRole});
            // Rows asked for while this batch ran start the next batch straight away.
            if (!wanted.isEmpty())
                DecodeWanted();
        };
    });
}
