/*
 * Shows a model's texture names against a chosen dictionary: a bold count line, a combo box of the
 * archive's dictionaries, and a two-column list of names with their status. SetTextures rebuilds
 * the list. Each row keeps, in item data, whether its name was found and the name's raw bytes, so
 * a double-click on a found row reports the chosen dictionary and those exact bytes. Choosing a
 * dictionary only emits its name; the list changes only when SetTextures is called again.
 */
#include "app/ModelPage.h"

#include "renderware/AsciiName.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Both roles live on column 0. Keeping the raw bytes means opening does not depend on the UTF-8
// decoding shown in the cell.
constexpr int kFoundRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

} // namespace

ModelPage::ModelPage(QWidget *parent)
    : QWidget(parent)
    , count(new QLabel(this))
    , dictionaries(new QComboBox(this))
    , names(new QTreeWidget(this))
{
    count->setObjectName(QStringLiteral("model_missing_count"));
    QFont bold = count->font();
    bold.setBold(true);
    count->setFont(bold);
    dictionaries->setObjectName(QStringLiteral("model_dictionary"));
    names->setObjectName(QStringLiteral("model_textures"));
    names->setRootIsDecorated(false);
    names->setHeaderLabels({QStringLiteral("贴图"), QStringLiteral("状态")});
    names->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    names->header()->setStretchLastSection(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(count);
    auto *choice = new QFormLayout;
    choice->addRow(QStringLiteral("贴图字典："), dictionaries);
    layout->addLayout(choice);
    layout->addWidget(names, 1);

    // activated is emitted only on a user's choice, not by setCurrentIndex, so refilling the combo
    // in SetDictionaries emits nothing.
    connect(dictionaries, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { emit DictionaryChosen(dictionaries->itemText(index)); });
    connect(names, &QTreeWidget::itemDoubleClicked, this, &ModelPage::OpenItem);
}

void ModelPage::SetDictionaries(const QStringList &list, int chosen)
{
    dictionaries->clear();
    dictionaries->addItems(list);
    dictionaries->setCurrentIndex(chosen);
}

QString ModelPage::ChosenDictionary() const
{
    // With no selection (chosen -1, or an empty list) this returns an empty string rather than
    // whatever text the combo holds.
    return dictionaries->currentIndex() < 0 ? QString() : dictionaries->currentText();
}

void ModelPage::SetTextures(const std::vector<QByteArray> &used, const std::vector<QByteArray> &lacking,
                            const QString &problem)
{
    names->clear();
    // A non-empty problem makes the lack unknown. Every row then shows "?" with found false, so
    // none can be opened, and the count line shows the problem instead of a number.
    const bool known = problem.isEmpty();
    if (known)
        count->setText(QStringLiteral("缺少 %1 个贴图").arg(lacking.size()));
    else
        count->setText(problem);
    for (const QByteArray &name : used) {
        const bool found = known && !ContainsAsciiName(lacking, name);
        auto *item = new QTreeWidgetItem(names);
        item->setText(0, QString::fromUtf8(name));
        item->setText(1, !known ? QStringLiteral("?") : found ? QStringLiteral("找到") : QStringLiteral("缺少"));
        item->setData(0, kFoundRole, found);
        item->setData(0, kNameRole, name);
        // Only names known to be lacking are drawn in red; rows whose status is unknown keep the
        // default colour.
        if (known && !found) {
            item->setForeground(0, QColor(0xC0, 0x00, 0x00));
            item->setForeground(1, QColor(0xC0, 0x00, 0x00));
        }
    }
}

void ModelPage::OpenItem(QTreeWidgetItem *item)
{
    if (item && item->data(0, kFoundRole).toBool())
        emit TextureOpened(ChosenDictionary(), item->data(0, kNameRole).toByteArray());
}
