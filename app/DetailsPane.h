#pragma once

#include <QByteArray>
#include <QDockWidget>
#include <QModelIndexList>

#include <memory>
#include <vector>

class IMGClass;
class LatestOnlyRunner;
class QLabel;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class QTableView;
class ModelPage;
class TexturePage;
struct ContentType;
struct IMGDirectoryEntry;

// The details dock: what the table's selected entry is and what it holds. A
// dictionary shows its textures, a model the textures it uses and which of them
// its dictionary lacks, a text file its text, anything else a hex dump. Several
// or no rows selected: their count and size. Entries are read on this thread,
// decoded off it; what cannot be read is said in a sentence.
class DetailsPane : public QDockWidget
{
    Q_OBJECT

public:
    DetailsPane(IMGClass &img, QTableView &table, QWidget *parent = nullptr);

    // Docks a pane on the right of `window` and puts the menu 查看 with its
    // toggle (F3) before the menu `before`.
    static DetailsPane *Install(QMainWindow &window, IMGClass &img, QTableView &table, QMenu &before);

    QLabel *Summary() const { return summary; }
    QLabel *Problem() const { return problem; }
    TexturePage *Textures() const { return textures; }
    ModelPage *Model() const { return model; }
    QPlainTextEdit *Text() const { return text; }
    QWidget *CurrentPage() const;
    LatestOnlyRunner *Reader() const { return reader; }

    // Shows the table's selection now (it is otherwise shown once events are handled).
    void Refresh();

private:
    void ScheduleRefresh();
    void ShowSelection(const QModelIndexList &rows);
    void ShowEntry(int position);
    // The summary's lines for the entry at `position`, `kind` saying what it is.
    void Describe(int position, const QString &kind);
    void ShowContent(int position, const ContentType &type);
    void ShowDictionary(const QByteArray &bytes);
    void ShowModel(int position, const QByteArray &bytes);
    void CompareModelWith(const QString &dictionaryName);
    void ShowPlain(int position, const ContentType &type);
    void ShowProblem(const QString &sentence);
    void OpenTexture(const QString &dictionaryName, const QByteArray &texture);
    bool ReadEntry(int position, qint64 limit, QByteArray &bytes);
    void ShowPage(QWidget *page);

    IMGClass &img;
    QTableView &table;
    QLabel *summary = nullptr;
    QLabel *problem = nullptr;
    QStackedWidget *pages = nullptr;
    QWidget *blank = nullptr;
    TexturePage *textures = nullptr;
    ModelPage *model = nullptr;
    QPlainTextEdit *text = nullptr;
    LatestOnlyRunner *reader = nullptr;
    bool refreshScheduled = false;
    int shownPosition = -1;
    // The model shown: its texture names, for a comparison with another dictionary.
    std::shared_ptr<const std::vector<QByteArray>> modelNames;
    // The texture to choose once the dictionary being read is shown.
    QByteArray textureToChoose;
};
