/*
 * Decodes level 0 of chosen textures of a dictionary and writes each as a PNG in a folder. Before
 * writing, it gathers every chosen texture's file name and every name already in the folder, ASCII
 * case folded. A texture whose file name an earlier texture of this run already wrote gets a free
 * ~N name instead. Textures that cannot be decoded are listed and skipped. A folder or file that
 * cannot be written stops the export.
 */
#include "renderware/TextureExport.h"

#include "archive/IMGClass.h"
#include "archive/format/EntryNameRules.h"
#include "archive/io/OwnFiles.h"
#include "renderware/PngWriter.h"
#include "renderware/RwText.h"
#include "renderware/TextureDecoder.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace {

// Inserts ~n before the last dot: "tree.png" with 2 gives "tree~2.png".
QString NumberedName(const QString &fileName, int n)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return fileName.left(dot) + QStringLiteral("~%1").arg(n) + fileName.mid(dot);
}

QString PngFileName(const QByteArray &textureName)
{
    return IMGClass::ExportFileName(QString::fromUtf8(textureName) + QStringLiteral(".png"));
}

} // namespace

TextureExport::Outcome TextureExport::Write(const TextureDictionary &dictionary, const QString &folder,
                                            const OwnFiles &ownFiles)
{
    // Every texture position, 0 to count-1, in dictionary order.
    std::vector<int> all(dictionary.Textures().size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    return WriteSome(dictionary, all, folder, ownFiles);
}

TextureExport::Outcome TextureExport::WriteSome(const TextureDictionary &dictionary, const std::vector<int> &which,
                                                const QString &folder, const OwnFiles &ownFiles)
{
    Outcome outcome;
    QDir out = QDir::current();
    if (!out.cd(folder)) {
        outcome.failure = RwText::tr("无法打开输出文件夹 '%1'").arg(folder);
        return outcome;
    }
    // Seeding with all chosen names as well as the folder's entries keeps a ~N name off a name
    // that a later texture will write as its own.
    QSet<QString> taken;
    for (int index : which)
        taken.insert(FoldedAsciiCase(PngFileName(dictionary.Textures()[size_t(index)].name)));
    for (const QString &existing :
         out.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        taken.insert(FoldedAsciiCase(existing));

    QSet<QString> written;
    std::vector<quint8> rgba;
    for (int index : which) {
        const TextureNative &texture = dictionary.Textures()[size_t(index)];
        QString error;
        // Undecodable textures are skipped with the decoder's reason. The rest go on, and `rgba`
        // is reused and resized by the decoder.
        if (!TextureDecoder::DecodeFirstLevel(dictionary.Bytes().constData(), texture, rgba, error)) {
            outcome.skipped << error;
            continue;
        }
        const QString name = QString::fromUtf8(texture.name);
        QString fileName = PngFileName(texture.name);
        // Only a repeat within this run is numbered; the first texture of a name takes it even
        // when a file of that name exists.
        const bool numbered = written.contains(FoldedAsciiCase(fileName));
        if (numbered) {
            // Counts up from 2 until the folded name is neither taken nor existing, then reserves
            // it.
            int n = 2;
            while (taken.contains(FoldedAsciiCase(NumberedName(fileName, n))))
                ++n;
            fileName = NumberedName(fileName, n);
            taken.insert(FoldedAsciiCase(fileName));
        }
        QFile file(out.absoluteFilePath(fileName));
        // The flag is true only for a name's first file in this run.
        if (!ownFiles.OpenForExport(file, !numbered)) {
            outcome.failure = RwText::tr("无法创建 %1").arg(file.fileName());
            return outcome;
        }
        // The PNG's size is the texture's width and height, which are level 0's sides as
        // DecodeFirstLevel produced them.
        if (!PngWriter::Write(file, texture.width, texture.height, rgba, error) || !file.flush()) {
            file.close();
            file.remove(); // a cut-off file must not pass for the texture
            outcome.failure = RwText::tr("无法写入 %1: %2").arg(file.fileName(), error);
            return outcome;
        }
        file.close();
        written.insert(FoldedAsciiCase(fileName));
        // Recorded whenever the file name differs from the texture name plus ".png", whether
        // ExportFileName altered it or numbering did.
        if (fileName != name + QStringLiteral(".png"))
            outcome.renamed.emplace_back(name, fileName);
    }
    return outcome;
}
