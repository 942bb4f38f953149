#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class LatestOnlyRunner;
class OwnFiles;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeView;
class TextureDictionary;
class TextureListModel;
class TextureViewer;

// A dictionary's textures: their list with thumbnails, the chosen one in a viewer,
// its export as PNG and, in a status line, the texel under the mouse.
class TexturePage : public QWidget
{
    Q_OBJECT

public:
    // `ownFiles` gives the archive's own files, never written by an export;
    // `startFolder` the folder the export's folder dialog opens in.
    TexturePage(std::function<OwnFiles()> ownFiles, std::function<QString()> startFolder,
                QWidget *parent = nullptr);

    // Shows `dictionary` and chooses its texture `row` (when there is one).
    void SetDictionary(std::shared_ptr<const TextureDictionary> dictionary, int row = 0);
    void Clear();
    void ChooseTexture(int row);
    int ChosenTexture() const;

    // Writes the chosen texture, or all, into `folder`, as the command line does;
    // what went wrong is said in the status line.
    void ExportChosenTo(const QString &folder);
    void ExportAllTo(const QString &folder);

    TextureListModel *List() const { return model; }
    TextureViewer *Viewer() const { return viewer; }
    QLabel *StatusLine() const { return status; }
    LatestOnlyRunner *Decoder() const { return runner; }

private:
    QWidget *MakeControls();
    void DecodeChosen();
    void ShowPixel(int x, int y, unsigned rgba);
    void ExportTo(const QString &folder, bool all);
    void AskAndExport(bool all);

    std::function<OwnFiles()> ownFiles;
    std::function<QString()> startFolder;
    TextureListModel *model = nullptr;
    QTreeView *list = nullptr;
    TextureViewer *viewer = nullptr;
    QCheckBox *alpha = nullptr;
    QPushButton *exportChosen = nullptr;
    QPushButton *exportAll = nullptr;
    QLabel *status = nullptr;
    LatestOnlyRunner *runner = nullptr;
};
