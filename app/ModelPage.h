#pragma once

#include <QByteArray>
#include <QStringList>
#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// A model's textures: first the count of those its dictionary lacks, then every
// name its materials use marked "找到" or "缺少", and a choice of the dictionary
// they are looked up in.
class ModelPage : public QWidget
{
    Q_OBJECT

public:
    explicit ModelPage(QWidget *parent = nullptr);

    // The archive's dictionaries to choose from, `chosen` selected (-1: none).
    void SetDictionaries(const QStringList &names, int chosen);
    QString ChosenDictionary() const;
    // The model's texture names and those of them the chosen dictionary lacks;
    // `problem`, when not empty, says why the dictionary could not be read.
    void SetTextures(const std::vector<QByteArray> &names, const std::vector<QByteArray> &lacking,
                     const QString &problem);

    QLabel *CountLine() const { return count; }
    QTreeWidget *Names() const { return names; }
    QComboBox *DictionaryChoice() const { return dictionaries; }

signals:
    // Another dictionary was chosen in the combo box.
    void DictionaryChosen(const QString &name);
    // A found name was double-clicked: show it in its dictionary.
    void TextureOpened(const QString &dictionary, const QByteArray &texture);

private:
    void OpenItem(QTreeWidgetItem *item);

    QLabel *count = nullptr;
    QComboBox *dictionaries = nullptr;
    QTreeWidget *names = nullptr;
};
