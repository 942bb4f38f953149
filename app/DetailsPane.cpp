/*
 * Implements the details dock. Table selection and model signals are merged into one deferred
 * Refresh, which either sums the sizes of several rows or shows a single entry. For one entry it
 * reads the head to detect the content type, writes the summary and picks a page. A dictionary or
 * model is read whole and decoded through the LatestOnlyRunner, whose finish closures fill the
 * page later; other content becomes text or a hex dump. ShowSelection and ShowEntry both cancel
 * pending reader work first, and modelNames and textureToChoose carry state across the deferred
 * steps.
 */
#include "app/DetailsPane.h"

#include "app/EntryText.h"
#include "app/LatestOnlyRunner.h"
#include "app/ModelPage.h"
#include "app/TexturePage.h"
#include "app/TextureViewer.h"
#include "archive/IMGClass.h"
#include "archive/format/ContentType.h"
#include "archive/format/RwChunkTypes.h"
#include "archive/io/OwnFiles.h"
#include "renderware/AsciiName.h"
#include "renderware/EntryBytes.h"
#include "renderware/ModelTextures.h"
#include "renderware/TextureDictionary.h"

#include <QAbstractProxyModel>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

bool IsRw(const ContentType &type, quint32 chunkType)
{
    // Matches only RenderWare content with this exact chunk type. Any other kind never matches,
    // whatever its chunkType holds.
    return type.kind == ContentType::Kind::RenderWare && type.chunkType == chunkType;
}

// "Texture Dictionary, RenderWare 3.6.0.3 (SA)", "COL2", "data".
QString KindText(const ContentType &type)
{
    // Content that is not RenderWare gives only its name, with no version or game.
    if (type.kind != ContentType::Kind::RenderWare)
        return type.Name();
    return QStringLiteral("%1，RenderWare %2 (%3)").arg(type.Name(), type.RwVersionText(), type.Game());
}

QString SizeText(qint64 sectors)
{
    // The byte count is sectors times SECTOR_SIZE, computed in qint64 because `sectors` is qint64.
    return QStringLiteral("%1 字节（%2 个扇区）").arg(sectors * SECTOR_SIZE).arg(sectors);
}

// The pane's first width beside the table, in pixels.
constexpr int kInitialWidth = 280;

// On the name's bytes: a model's selection looks at every entry, and most are no dictionary.
bool EndsWithTxd(const IMGDirectoryEntry &entry)
{
    const int length = EntryNameLength(entry);
    // A name shorter than four bytes cannot hold ".TXD".
    if (length < 4)
        return false;
    // Compares the last four name bytes, each case-folded, with ".TXD". The length comes from
    // EntryNameLength rather than from a search for a terminator.
    const char *end = entry.name + length - 4;
    for (int i = 0; i < 4; ++i)
        if (FoldAsciiCase(uchar(end[i])) != uchar(".TXD"[i]))
            return false;
    return true;
}

} // namespace

DetailsPane::DetailsPane(IMGClass &img, QTableView &table, QWidget *parent)
    : QDockWidget(QStringLiteral("详细信息"), parent)
    , img(img)
    , table(table)
    , summary(new QLabel)
    , problem(new QLabel)
    , pages(new QStackedWidget)
    , blank(new QWidget)
    , textures(new TexturePage(
          [&img] { return OwnFiles(img.imgFile, img.version == 1 ? &img.dirFile : nullptr); },
          [&img] { return QFileInfo(img.ImgFileName()).absolutePath(); }))
    , model(new ModelPage)
    , text(new QPlainTextEdit)
    , reader(new LatestOnlyRunner(this))
{
    setObjectName(QStringLiteral("dock_details"));
    summary->setObjectName(QStringLiteral("details_summary"));
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary->setWordWrap(true);
    problem->setObjectName(QStringLiteral("details_problem"));
    problem->setWordWrap(true);
    problem->setStyleSheet(QStringLiteral("color: #c00000"));
    problem->hide();
    text->setObjectName(QStringLiteral("details_text"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The blank page is added first, so it is the one shown before any entry is chosen.
    for (QWidget *page : std::initializer_list<QWidget *>{blank, textures, model, text})
        pages->addWidget(page);

    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->addWidget(summary);
    layout->addWidget(problem);
    layout->addWidget(pages, 1);
    setWidget(body);

    // A single click can fire both selectionChanged and currentRowChanged. These, together with
    // model resets, layout changes and the dock becoming visible, all go through ScheduleRefresh,
    // so a burst of signals leads to one Refresh.
    connect(table.selectionModel(), &QItemSelectionModel::selectionChanged, this, &DetailsPane::ScheduleRefresh);
    connect(table.selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DetailsPane::ScheduleRefresh);
    connect(table.model(), &QAbstractItemModel::modelReset, this, &DetailsPane::ScheduleRefresh);
    connect(table.model(), &QAbstractItemModel::layoutChanged, this, &DetailsPane::ScheduleRefresh);
    // Refresh does nothing while the dock is hidden, so becoming visible must trigger a refresh to
    // catch up with changes made in the meantime.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            ScheduleRefresh();
    });
    connect(model, &ModelPage::DictionaryChosen, this, &DetailsPane::CompareModelWith);
    connect(model, &ModelPage::TextureOpened, this, &DetailsPane::OpenTexture);
    // Called directly, not scheduled, so the summary is filled as soon as the pane is built.
    Refresh();
}

DetailsPane *DetailsPane::Install(QMainWindow &window, IMGClass &img, QTableView &table, QMenu &before)
{
    auto *pane = new DetailsPane(img, table, &window);
    window.addDockWidget(Qt::RightDockWidgetArea, pane);
    window.resizeDocks({pane}, {kInitialWidth}, Qt::Horizontal);
    auto *menu = new QMenu(QStringLiteral("查看(&V)"), window.menuBar());
    menu->setObjectName(QStringLiteral("menu_view"));
    QAction *toggle = pane->toggleViewAction();
    toggle->setObjectName(QStringLiteral("action_show_details"));
    toggle->setText(QStringLiteral("详细信息(&D)"));
    toggle->setShortcut(QKeySequence(Qt::Key_F3));
    menu->addAction(toggle);
    // Inserting before `before`'s menu action places this menu immediately to its left in the menu
    // bar.
    window.menuBar()->insertMenu(before.menuAction(), menu);
    return pane;
}

QWidget *DetailsPane::CurrentPage() const
{
    return pages->currentWidget();
}

void DetailsPane::ScheduleRefresh()
{
    // The flag is cleared at the start of Refresh, so at most one zero-delay call is ever queued.
    // It runs once control returns to the event loop.
    if (refreshScheduled)
        return;
    refreshScheduled = true;
    QTimer::singleShot(0, this, &DetailsPane::Refresh);
}

void DetailsPane::Refresh()
{
    refreshScheduled = false;
    // A hidden dock reads nothing; the visibilityChanged connection refreshes it later.
    if (isHidden())
        return;
    const QModelIndexList rows = table.selectionModel()->selectedRows();
    const auto *proxy = qobject_cast<const QAbstractProxyModel *>(table.model());
    // Anything other than exactly one selected row, or a table model that is no proxy, gets the
    // multi-row summary. Otherwise the proxy row is mapped to its source row, which is the
    // directory position, because sorting and filtering change view rows.
    if (rows.size() != 1 || !proxy) {
        ShowSelection(rows);
        return;
    }
    ShowEntry(proxy->mapToSource(rows.front()).row());
}

void DetailsPane::ShowSelection(const QModelIndexList &rows)
{
    reader->Cancel();
    shownPosition = -1;
    const auto *proxy = qobject_cast<const QAbstractProxyModel *>(table.model());
    qint64 sectors = 0;
    for (const QModelIndex &row : rows) {
        // Without a proxy every row maps to -1 and adds nothing. Rows outside the directory are
        // skipped too, so the total can be 0.
        const int position = proxy ? proxy->mapToSource(row).row() : -1;
        if (position >= 0 && size_t(position) < img.directory.size())
            sectors += img.directory[size_t(position)].entry.size;
    }
    // For example, two entries of 4 and 6 sectors give a count of 2 and a size of 10 sectors.
    summary->setText(QStringLiteral("已选择 %1 个条目\n共 %2").arg(rows.size()).arg(SizeText(sectors)));
    ShowProblem(QString());
    ShowPage(blank);
}

void DetailsPane::ShowEntry(int position)
{
    // A position outside the directory falls back to the summary of an empty selection.
    if (position < 0 || size_t(position) >= img.directory.size())
        return ShowSelection({});
    const IMGDirectoryEntry &entry = img.directory[size_t(position)].entry;
    reader->Cancel();
    shownPosition = position;
    ShowProblem(QString());
    // The summary is first written with "?" as the kind, so a failed read below still leaves the
    // name, size and offset on screen.
    Describe(position, QStringLiteral("?"));
    QByteArray head;
    // Only the first kContentHeadBytes are read, to detect the type. The full size is passed
    // separately, and an empty entry skips the read and keeps an empty head.
    if (entry.size > 0 && !ReadEntry(position, kContentHeadBytes, head))
        return;
    const ContentType type = DetectContentType(head, qint64(entry.size) * SECTOR_SIZE);
    Describe(position, entry.size ? KindText(type) : QStringLiteral("空条目"));
    if (entry.size == 0) {
        ShowProblem(QStringLiteral("这个条目大小为 0，没有内容。"));
        return ShowPage(blank);
    }
    // This is how many bytes of the entry lie past the end of the IMG file. For example, an offset
    // of 10 sectors and a size of 2 sectors in a file 11 sectors long leaves one sector's worth of
    // bytes beyond the end.
    const qint64 beyond = SectorToBytes(entry.offset) + qint64(entry.size) * SECTOR_SIZE - img.imgFile.size();
    ShowContent(position, type);
    // Reported only when showing the content set no other problem, so a read error is not
    // overwritten.
    if (beyond > 0 && problem->text().isEmpty())
        ShowProblem(QStringLiteral("这个条目有 %1 字节在IMG文件的末尾之后，读到的只是它的前一部分。").arg(beyond));
}

void DetailsPane::Describe(int position, const QString &kind)
{
    const IMGDirectoryEntry &entry = img.directory[size_t(position)].entry;
    summary->setText(QStringLiteral("名称：%1\n类型：%2\n大小：%3\n偏移：扇区 %4（第 %5 字节）")
                         .arg(EntryName(entry), kind, SizeText(entry.size))
                         .arg(entry.offset)
                         .arg(SectorToBytes(entry.offset)));
}

void DetailsPane::ShowContent(int position, const ContentType &type)
{
    // Only dictionaries and models are read whole, with a limit of -1; every other kind reads just
    // a head in ShowPlain.
    const bool dictionary = IsRw(type, RwChunkTypes::kTextureDictionary);
    if (!dictionary && !IsRw(type, RwChunkTypes::kClump)) {
        // A texture to choose applies only to the dictionary it was requested for, so any other
        // content discards it.
        textureToChoose.clear();
        return ShowPlain(position, type);
    }
    QByteArray bytes;
    if (!ReadEntry(position, -1, bytes))
        return;
    if (dictionary)
        return ShowDictionary(bytes);
    textureToChoose.clear();
    ShowModel(position, bytes);
}

bool DetailsPane::ReadEntry(int position, qint64 limit, QByteArray &bytes)
{
    QString error;
    // When the read fails, the error is shown and the page is blanked here, and the caller simply
    // stops.
    if (EntryBytes::Read(img, position, bytes, error, limit))
        return true;
    ShowProblem(QStringLiteral("无法读取这个条目：%1").arg(error));
    ShowPage(blank);
    return false;
}

void DetailsPane::ShowDictionary(const QByteArray &bytes)
{
    ShowPage(textures);
    textures->Clear();
    textures->Viewer()->SetMessage(QStringLiteral("正在读取..."));
    // The request is copied out and cleared, so only this one display of a dictionary consumes it.
    const QByteArray wanted = textureToChoose;
    textureToChoose.clear();
    // The worker captures `bytes` by value. The dictionary is held by a shared_ptr so it outlives
    // the worker and can be handed to the finish closure and then to the page.
    reader->Run([this, bytes, wanted]() -> LatestOnlyRunner::Finish {
        auto dictionary = std::make_shared<TextureDictionary>();
        const bool ok = dictionary->Read(bytes);
        return [this, dictionary, ok, wanted]() {
            if (!ok) {
                textures->Clear();
                textures->Viewer()->SetMessage(QString());
                return ShowProblem(QStringLiteral("无法读取这个贴图字典：%1").arg(dictionary->Error()));
            }
            const auto &all = dictionary->Textures();
            // If no texture has the wanted name, the first texture (index 0) is chosen.
            const auto found = std::find_if(all.begin(), all.end(),
                                            [&](const TextureNative &t) { return SameAsciiName(t.name, wanted); });
            // A dictionary that reads with problems is still shown, with its problems joined into
            // the red sentence.
            if (!dictionary->Problems().isEmpty())
                ShowProblem(QStringLiteral("这个贴图字典有问题：%1").arg(dictionary->Problems().join(QStringLiteral("；"))));
            textures->SetDictionary(dictionary, found == all.end() ? 0 : int(found - all.begin()));
        };
    });
}

void DetailsPane::ShowModel(int position, const QByteArray &bytes)
{
    ShowPage(model);
    const QString own = ModelTextures::DictionaryNameFor(EntryName(img.directory[size_t(position)].entry));
    QStringList dictionaries;
    int chosen = -1;
    const QByteArray ownName = own.toUtf8();
    // Every `.txd` entry is listed in directory order. `chosen` is the first one whose name
    // matches the model's own dictionary name, ignoring ASCII case, or -1 if none does.
    for (const IMGDirectoryEntryWrap &wrap : img.directory) {
        if (!EndsWithTxd(wrap.entry))
            continue;
        const QString name = EntryName(wrap.entry);
        if (chosen < 0 && SameAsciiName(name.toUtf8(), ownName))
            chosen = dictionaries.size();
        dictionaries << name;
    }
    model->SetDictionaries(dictionaries, chosen);
    // Clearing the names makes CompareModelWith do nothing until this model's names arrive. A
    // dictionary chosen meanwhile is therefore never compared with the previous model's names.
    modelNames.reset();
    model->SetTextures({}, {}, QStringLiteral("正在读取..."));
    reader->Run([this, bytes, own]() -> LatestOnlyRunner::Finish {
        auto names = std::make_shared<std::vector<QByteArray>>();
        auto error = std::make_shared<QString>();
        const bool ok = ModelTextures::Read(bytes, *names, *error);
        return [this, names, error, ok, own]() {
            if (!ok) {
                model->SetTextures({}, {}, QString());
                return ShowProblem(QStringLiteral("无法读取这个模型：%1").arg(*error));
            }
            modelNames = names;
            // An empty choice means no dictionary in the archive matched, so the user is asked to
            // pick one. Otherwise the comparison with the chosen dictionary starts at once.
            if (model->ChosenDictionary().isEmpty())
                model->SetTextures(*names, {}, QStringLiteral("档案中没有 %1，请选择一个贴图字典").arg(own));
            else
                CompareModelWith(model->ChosenDictionary());
        };
    });
}

void DetailsPane::CompareModelWith(const QString &dictionaryName)
{
    // Nothing can be compared until a model's texture names have been read.
    if (!modelNames)
        return;
    // This copy keeps the names alive for the closures even if another model later replaces
    // modelNames.
    const std::shared_ptr<const std::vector<QByteArray>> names = modelNames;
    const int position = img.FindEntry(dictionaryName.toUtf8());
    QByteArray bytes;
    if (position < 0 || !ReadEntry(position, -1, bytes))
        return model->SetTextures(*names, {}, QStringLiteral("无法读取 %1").arg(dictionaryName));
    // The type is detected the same way ShowEntry does it, from the head bytes and the whole size.
    const ContentType type = DetectContentType(bytes.left(kContentHeadBytes), bytes.size());
    if (!IsRw(type, RwChunkTypes::kTextureDictionary))
        return model->SetTextures(*names, {},
                                  QStringLiteral("%1 不是贴图字典：它是 %2").arg(dictionaryName, KindText(type)));
    reader->Run([this, bytes, names, dictionaryName]() -> LatestOnlyRunner::Finish {
        TextureDictionary dictionary;
        const bool ok = dictionary.Read(bytes);
        // The missing textures are computed only after a successful read. On failure the names are
        // shown with none marked missing, along with the error.
        const std::vector<QByteArray> lacking = ok ? ModelTextures::Lacking(*names, dictionary.Names())
                                                   : std::vector<QByteArray>();
        const QString error = dictionary.Error();
        return [this, names, lacking, ok, error, dictionaryName]() {
            model->SetTextures(*names, lacking,
                               ok ? QString() : QStringLiteral("无法读取 %1：%2").arg(dictionaryName, error));
        };
    });
}

void DetailsPane::ShowPlain(int position, const ContentType &type)
{
    QByteArray head;
    // Only the first kTextBytes of the entry are read.
    if (!ReadEntry(position, EntryText::kTextBytes, head))
        return;
    const QByteArray content = EntryText::WithoutPadding(head);
    // Only plain data whose first kHexBytes look like text is shown as text; every recognised kind
    // gets a hex dump. For data, the summary's kind is then narrowed to "文本" (text) or "数据"
    // (data).
    const bool asText =
        type.kind == ContentType::Kind::Data && EntryText::LooksLikeText(content.left(EntryText::kHexBytes));
    if (type.kind == ContentType::Kind::Data)
        Describe(position, asText ? QStringLiteral("文本") : QStringLiteral("数据"));
    // Text uses the default proportional font, while the hex dump uses the system's fixed-pitch
    // font so its columns line up.
    text->setFont(asText ? QFont() : QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setPlainText(asText ? QString::fromUtf8(content) : EntryText::HexDump(head.left(EntryText::kHexBytes)));
    const qint64 whole = qint64(img.directory[size_t(position)].entry.size) * SECTOR_SIZE;
    const int shown = asText ? EntryText::kTextBytes : EntryText::kHexBytes;
    // The note is appended after the Describe call above, since that call rewrites the whole
    // summary. For example, a text entry larger than kTextBytes gets the line saying only the
    // first kTextBytes bytes are shown.
    if (whole > shown)
        summary->setText(summary->text() + QStringLiteral("\n只显示前 %1 字节").arg(shown));
    ShowPage(text);
}

void DetailsPane::ShowProblem(const QString &sentence)
{
    problem->setText(sentence);
    // An empty sentence hides the label, which is how callers clear a problem.
    problem->setVisible(!sentence.isEmpty());
}

void DetailsPane::ShowPage(QWidget *page)
{
    pages->setCurrentWidget(page);
}

void DetailsPane::OpenTexture(const QString &dictionaryName, const QByteArray &texture)
{
    const int position = img.FindEntry(dictionaryName.toUtf8());
    const auto *proxy = qobject_cast<const QAbstractProxyModel *>(table.model());
    if (position < 0 || !proxy)
        return;
    // Turns the directory position into the view's row, which is invalid when a filter hides the
    // entry.
    const QModelIndex row = proxy->mapFromSource(proxy->sourceModel()->index(position, 0));
    if (!row.isValid())
        return; // filtered out of the table
    // This is set before the selection changes, so the deferred refresh that follows reaches
    // ShowDictionary with the texture already recorded.
    textureToChoose = texture;
    table.selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table.scrollTo(row);
}
