/*
 * Walks a Clump's chunk tree recursively, entering only chunks that match the next step of kPath,
 * and collects the first String of each Texture as a name. Walk carries the shared name list and
 * error string through the recursion, so a failure at any depth ends the whole read. Lacking
 * compares the result against a dictionary's names. DictionaryNameFor derives the dictionary a
 * model's textures are looked up in.
 */
#include "renderware/ModelTextures.h"

#include "archive/format/ChunkWalker.h"
#include "archive/format/RwChunkTypes.h"
#include "renderware/AsciiName.h"
#include "renderware/EntryChunk.h"
#include "renderware/RwReadError.h"
#include "renderware/RwText.h"

namespace {

// The path from the Clump down to a texture's name, one chunk type per depth.
constexpr quint32 kPath[] = {RwChunkTypes::kGeometryList, RwChunkTypes::kGeometry, RwChunkTypes::kMaterialList,
                             RwChunkTypes::kMaterial,     RwChunkTypes::kTexture};
constexpr int kPathDepth = int(sizeof(kPath) / sizeof(kPath[0]));

class Walk
{
public:
    Walk(const char *data, std::vector<QByteArray> &names, QString &error)
        : data(data)
        , names(names)
        , error(error)
    {
    }

    // The children of `parent`, which is at `depth` of the path (-1: the Clump).
    bool Children(const RwChunk &parent, int depth)
    {
        ChunkWalker children(data, parent);
        while (children.Next()) {
            const RwChunk &child = children.Current();
            // Chunks of any other type are skipped without being entered, so geometry data and
            // extensions are never parsed.
            if (depth + 1 < kPathDepth) {
                if (child.header.type == kPath[depth + 1] && !Children(child, depth + 1))
                    return false;
            } else if (child.header.type == RwChunkTypes::kString) {
                // Returning here ends the Texture's scan at its first String, so its walker status
                // is not checked afterwards.
                return TakeName(child); // the first String of a Texture is its name; the second its mask
            }
        }
        // Stopping for any status other than End means a child ran past its parent. RwReadError
        // builds the message using the parent's end.
        if (children.status() != ChunkWalker::Status::End) {
            error = RwReadError::OfWalker(children, data, parent.End());
            return false;
        }
        return true;
    }

private:
    bool TakeName(const RwChunk &string)
    {
        QByteArray name;
        if (!ReadZeroEndedName(data + string.body, string.header.size, name)) {
            error = RwText::tr("字节 %1 处的贴图名称没有结尾的零字节").arg(string.body);
            return false;
        }
        // Empty names are dropped. A name equal to an earlier one, ASCII case aside, keeps only
        // the first spelling: "Tire" then "TIRE" gives just "Tire".
        if (!name.isEmpty() && !ContainsAsciiName(names, name))
            names.push_back(name);
        return true;
    }

    const char *data;
    std::vector<QByteArray> &names;
    QString &error;
};

} // namespace

bool ModelTextures::Read(const QByteArray &bytes, std::vector<QByteArray> &names, QString &error)
{
    names.clear();
    RwChunk clump;
    if (!EntryChunk::Read(bytes, RwChunkTypes::kClump, RwText::tr("模型(Clump)"), clump, error))
        return false;
    return Walk(bytes.constData(), names, error).Children(clump, -1);
}

std::vector<QByteArray> ModelTextures::Lacking(const std::vector<QByteArray> &names,
                                               const std::vector<QByteArray> &known)
{
    // Order and spelling come from names, and each name is searched linearly through known.
    std::vector<QByteArray> lacking;
    for (const QByteArray &name : names)
        if (!ContainsAsciiName(known, name))
            lacking.push_back(name);
    return lacking;
}

QString ModelTextures::DictionaryNameFor(const QString &modelName)
{
    const int dot = modelName.lastIndexOf(QLatin1Char('.'));
    // dot <= 0 also treats a leading dot as no extension. So ".dff" gives empty, "car.dff" gives
    // "car.txd", and "a.b.dff" gives "a.b.txd".
    return dot <= 0 ? QString() : modelName.left(dot) + QStringLiteral(".txd");
}
