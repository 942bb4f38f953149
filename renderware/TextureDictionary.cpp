/*
 * Reads a whole texture dictionary entry. It checks the dictionary chunk, takes the declared count
 * from its leading struct, and reads each texture native child into `textures`. Natives keep
 * offsets into `bytes` rather than copies, so decoders are given Bytes() alongside them. A chunk
 * that overruns its parent makes Read fail, with `error` set through Fail. A count mismatch and
 * short levels leave the textures usable and are listed in `problems`.
 */
#include "renderware/TextureDictionary.h"

#include "archive/format/ContentType.h"
#include "archive/format/IMGFormat.h"
#include "archive/format/RwChunkTypes.h"
#include "renderware/AsciiName.h"
#include "renderware/EntryChunk.h"
#include "renderware/RwReadError.h"
#include "renderware/RwText.h"

bool TextureDictionary::Fail(const QString &message)
{
    error = message;
    return false;
}

bool TextureDictionary::Read(const QByteArray &entryBytes)
{
    // Every field is reset, so an object reused for another entry keeps nothing from the one
    // before.
    bytes = entryBytes;
    textures.clear();
    problems.clear();
    error.clear();
    declaredCount = 0;
    deviceId = 0;
    const char *data = bytes.constData();

    RwChunk dictionary;
    if (!EntryChunk::Read(bytes, RwChunkTypes::kTextureDictionary, RwText::tr("贴图字典"),
                          dictionary, error))
        return false;

    ChunkWalker children(data, dictionary);
    // A walker that stops with a status other than End has met a header or size that overruns the
    // dictionary. End with no child at all means the dictionary has no struct.
    if (!children.Next()) {
        if (children.status() != ChunkWalker::Status::End)
            return Fail(RwReadError::OfWalker(children, data, dictionary.End()));
        return Fail(RwText::tr("字典中没有结构数据块"));
    }
    const RwChunk info = children.Current();
    if (info.header.type != RwChunkTypes::kStruct || info.header.size < 4)
        return Fail(RwText::tr("字典的开头不是它 4 字节的结构数据块"));
    // From 3.6 the four bytes are a 16-bit count and a device id; before, one 32-bit count.
    const quint32 word = ReadUInt32LE(data + info.body);
    // For example, the word 0x00020005 gives a count of 5 and device id 2 from version 3.6 on.
    if (RwVersionFromLibraryId(dictionary.header.libraryId) >= 0x36000) {
        declaredCount = int(word & 0xFFFF);
        deviceId = int(word >> 16);
    } else {
        // Clamped, so a 32-bit count above the int range cannot turn negative.
        declaredCount = int(std::min<quint32>(word, 0x7FFFFFFF));
    }

    while (children.Next()) {
        const RwChunk &child = children.Current();
        if (child.header.type != RwChunkTypes::kTextureNative)
            continue; // the extension, and anything a later version adds
        TextureNative native;
        QString nativeError;
        if (!TextureNative::Read(data, child, native, nativeError))
            return Fail(nativeError);
        textures.push_back(std::move(native));
    }
    // The loop ends either at End or at a chunk that overruns. Only the latter fails.
    if (children.status() != ChunkWalker::Status::End)
        return Fail(RwReadError::OfWalker(children, data, dictionary.End()));

    // A disagreeing count is reported, not fatal: the natives actually found are kept.
    if (declaredCount != int(textures.size()))
        problems << RwText::tr("它的结构记录了 %1 个贴图, 实际有 %2 个")
                        .arg(declaredCount)
                        .arg(textures.size());
    for (const TextureNative &texture : textures) {
        for (int level = 0; level < int(texture.levels.size()); ++level) {
            const QString shortfall = texture.LevelShortfall(level);
            if (!shortfall.isEmpty())
                problems << shortfall;
        }
    }
    return true;
}

// Linear scan in dictionary order; the first texture whose name matches ends it.
bool TextureDictionary::Contains(const QByteArray &name) const
{
    for (const TextureNative &texture : textures)
        if (SameAsciiName(texture.name, name))
            return true;
    return false;
}

std::vector<QByteArray> TextureDictionary::Names() const
{
    std::vector<QByteArray> names;
    names.reserve(textures.size());
    for (const TextureNative &texture : textures)
        names.push_back(texture.name);
    return names;
}
