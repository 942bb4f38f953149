/*
 * Builds the texture pane: a thumbnail list over a zoomable viewer, two rows of controls and a
 * status line. Choosing a row in the list starts decoding that texture's first level on the page's
 * LatestOnlyRunner. The picture, or the reason it failed, then goes to the viewer, and the texel
 * the viewer reports under the mouse is written to the status line. SetDictionary hands the
 * dictionary to the model, fits the columns once and chooses a row, and choosing it triggers the
 * decode. Exports gather the rows and pass them, with the archive's own files, to TextureExport,
 * then report the outcome in the status line.
 */
#include "app/TexturePage.h"

#include "app/LatestOnlyRunner.h"
#include "app/TextureListModel.h"
#include "app/TextureViewer.h"
#include "archive/io/OwnFiles.h"
#include "renderware/TextureDecoder.h"
#include "renderware/TextureDictionary.h"
#include "renderware/TextureExport.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

TexturePage::TexturePage(std::function<OwnFiles()> ownFiles, std::function<QString()> startFolder,
                         QWidget *parent)
    : QWidget(parent)
    , ownFiles(std::move(ownFiles))
    , startFolder(std::move(startFolder))
    , model(new TextureListModel(this))
    , list(new QTreeView(this))
    , viewer(new TextureViewer(this))
    , status(new QLabel(this))
    , runner(new LatestOnlyRunner(this))
{
    list->setObjectName(QStringLiteral("texture_list"));
    list->setModel(model);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    // Rows are as tall as a thumbnail, so uniform row heights hold whether or not a row's
    // thumbnail is decoded yet.
    list->setIconSize(QSize(TextureListModel::kThumbnailSide, TextureListModel::kThumbnailSide));
    list->header()->setSectionResizeMode(QHeaderView::Interactive);
    // Fitting a column measures the rows in view only: measuring asks for thumbnails.
    list->header()->setResizeContentsPrecision(0);
    viewer->setObjectName(QStringLiteral("texture_viewer"));
    status->setObjectName(QStringLiteral("texture_status"));
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The splitter shares the height between list and viewer; the controls and status line keep
    // their own rows below.
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(list);
    splitter->addWidget(viewer);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter, 1);
    layout->addWidget(MakeControls());
    layout->addWidget(status);

    connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TexturePage::DecodeChosen);
    connect(viewer, &TextureViewer::PixelHovered, this, &TexturePage::ShowPixel);
}

QWidget *TexturePage::MakeControls()
{
    // Two rows, so that the pane can stay narrow beside the table.
    auto *controls = new QWidget(this);
    auto *rows = new QVBoxLayout(controls);
    rows->setContentsMargins(0, 0, 0, 0);
    auto *view = new QHBoxLayout;
    auto *save = new QHBoxLayout;
    rows->addLayout(view);
    rows->addLayout(save);
    alpha = new QCheckBox(QStringLiteral("显示Alpha"), controls);
    alpha->setObjectName(QStringLiteral("texture_alpha"));
    // Starts checked, which matches the viewer's own default of showing alpha.
    alpha->setChecked(true);
    auto *fit = new QPushButton(QStringLiteral("适合窗口"), controls);
    fit->setObjectName(QStringLiteral("texture_fit"));
    auto *oneToOne = new QPushButton(QStringLiteral("1:1"), controls);
    oneToOne->setObjectName(QStringLiteral("texture_one_to_one"));
    exportChosen = new QPushButton(QStringLiteral("导出PNG..."), controls);
    exportChosen->setObjectName(QStringLiteral("texture_export"));
    exportAll = new QPushButton(QStringLiteral("全部导出PNG..."), controls);
    exportAll->setObjectName(QStringLiteral("texture_export_all"));
    // The list type is spelled out because a checkbox and buttons would not deduce one common
    // element type.
    for (QWidget *widget : std::initializer_list<QWidget *>{alpha, fit, oneToOne})
        view->addWidget(widget);
    view->addStretch();
    save->addWidget(exportChosen);
    save->addWidget(exportAll);
    save->addStretch();
    connect(alpha, &QCheckBox::toggled, viewer, &TextureViewer::SetAlphaShown);
    connect(fit, &QPushButton::clicked, viewer, &TextureViewer::ZoomToFit);
    connect(oneToOne, &QPushButton::clicked, viewer, &TextureViewer::ZoomOneToOne);
    // Both buttons share one path and differ only in whether every row is written.
    connect(exportChosen, &QPushButton::clicked, this, [this] { AskAndExport(false); });
    connect(exportAll, &QPushButton::clicked, this, [this] { AskAndExport(true); });
    return controls;
}

void TexturePage::SetDictionary(std::shared_ptr<const TextureDictionary> dictionary, int row)
{
    // Any decode still running for the old dictionary is cancelled before the model changes.
    runner->Cancel();
    model->SetDictionary(std::move(dictionary));
    status->clear();
    viewer->SetMessage(QString());
    // The buttons stay disabled for a null or empty dictionary, so Clear leaves them greyed out.
    const bool any = model->rowCount() > 0;
    exportChosen->setEnabled(any);
    exportAll->setEnabled(any);
    // Fitted once per dictionary: fitting on every change would measure every row again.
    for (int column = 0; column < TextureListModel::ColumnCount; ++column)
        list->resizeColumnToContents(column);
    if (any)
        ChooseTexture(row >= 0 && row < model->rowCount() ? row : 0);
    else
        viewer->SetMessage(QStringLiteral("字典中没有贴图"));
}

void TexturePage::Clear()
{
    // A null dictionary empties the list, disables both buttons and puts the no-textures sentence
    // in the viewer.
    SetDictionary(nullptr);
}

void TexturePage::ChooseTexture(int row)
{
    const QModelIndex index = model->index(row, 0);
    list->setCurrentIndex(index);
    list->scrollTo(index);
}

int TexturePage::ChosenTexture() const
{
    // Gives -1 when no row is current.
    return list->currentIndex().isValid() ? list->currentIndex().row() : -1;
}

void TexturePage::DecodeChosen()
{
    const std::shared_ptr<const TextureDictionary> dictionary = model->Dictionary();
    const int row = ChosenTexture();
    // With no dictionary or no current row, the viewer is left as it is.
    if (!dictionary || row < 0)
        return;
    const TextureNative &texture = dictionary->Textures()[size_t(row)];
    // Only PC textures are decoded; for any other, a decode in flight is cancelled and a sentence
    // is shown instead.
    if (!texture.IsPc()) {
        runner->Cancel();
        viewer->SetMessage(QStringLiteral("不支持预览"));
        return;
    }
    viewer->SetMessage(QStringLiteral("正在解码..."));
    // The work captures the dictionary through its own shared pointer and the row by value, so it
    // stays valid if SetDictionary runs meanwhile.
    runner->Run([this, dictionary, row]() -> LatestOnlyRunner::Finish {
        const TextureNative &texture = dictionary->Textures()[size_t(row)];
        // Shared pointers carry the pixels and error text from the work into the finishing step,
        // which runs after this lambda has returned.
        auto rgba = std::make_shared<std::vector<quint8>>();
        auto error = std::make_shared<QString>();
        const bool ok = TextureDecoder::DecodeFirstLevel(dictionary->Bytes().constData(), texture, *rgba, *error);
        const int width = texture.width;
        const int height = texture.height;
        return [this, ok, rgba, error, width, height]() {
            if (!ok) {
                viewer->SetMessage(QStringLiteral("无法解码：%1").arg(*error));
                return;
            }
            // SetImage converts the image to ARGB32, which copies it, so the wrapped buffer only
            // has to live through this call.
            viewer->SetImage(QImage(rgba->data(), width, height, width * 4, QImage::Format_RGBA8888));
        };
    });
}

void TexturePage::ShowPixel(int x, int y, unsigned rgba)
{
    // A negative x is the viewer's signal that the mouse is off the texture.
    if (x < 0) {
        status->clear();
        return;
    }
    status->setText(QStringLiteral("(%1, %2)  R %3  G %4  B %5  A %6")
                        .arg(x)
                        .arg(y)
                        .arg(qRed(rgba))
                        .arg(qGreen(rgba))
                        .arg(qBlue(rgba))
                        .arg(qAlpha(rgba)));
}

void TexturePage::AskAndExport(bool all)
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("选择导出贴图存放的文件夹"),
                                                             startFolder(), QFileDialog::ShowDirsOnly);
    // An empty folder means the dialog was cancelled, and nothing is exported.
    if (!folder.isEmpty())
        ExportTo(folder, all);
}

void TexturePage::ExportChosenTo(const QString &folder)
{
    ExportTo(folder, false);
}

void TexturePage::ExportAllTo(const QString &folder)
{
    ExportTo(folder, true);
}

void TexturePage::ExportTo(const QString &folder, bool all)
{
    const std::shared_ptr<const TextureDictionary> dictionary = model->Dictionary();
    // Exporting the chosen texture needs a current row; exporting all needs only a dictionary.
    if (!dictionary || (!all && ChosenTexture() < 0))
        return;
    std::vector<int> which;
    // With all false only the current row is taken; for example, row 4 gives which = {4}.
    for (int row = 0; row < model->rowCount(); ++row)
        if (all || row == ChosenTexture())
            which.push_back(row);
    const TextureExport::Outcome outcome = TextureExport::WriteSome(*dictionary, which, folder, ownFiles());
    QStringList said;
    if (!outcome.failure.isEmpty())
        said << QStringLiteral("导出失败：%1").arg(outcome.failure);
    for (const QString &skipped : outcome.skipped)
        said << QStringLiteral("未导出：%1").arg(skipped);
    for (const auto &renamed : outcome.renamed)
        said << QStringLiteral("%1 -> %2").arg(renamed.first, renamed.second);
    // Skipped textures are subtracted from the count: 10 rows with 2 skipped report 8 written.
    const int written = int(which.size()) - outcome.skipped.size();
    // A failure replaces the count. Otherwise any skipped and renamed notes follow it, joined by
    // full-width semicolons.
    status->setText(outcome.failure.isEmpty()
                        ? QStringLiteral("已导出 %1 个贴图").arg(written) + (said.isEmpty() ? QString() : QStringLiteral("；") + said.join(QStringLiteral("；")))
                        : said.join(QStringLiteral("；")));
}
