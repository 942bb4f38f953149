/*
 * Reads the first chunk of an entry's bytes with ChunkWalker and returns it only when it fits
 * inside the bytes and has the expected type.
 */
#include "renderware/EntryChunk.h"

#include "renderware/RwText.h"

namespace EntryChunk {

bool Read(const QByteArray &bytes, quint32 type, const QString &typeName, RwChunk &chunk, QString &error)
{
    const char *data = bytes.constData();
    ChunkWalker top(data, 0, bytes.size());
    const bool found = top.Next();
    // PastParent means the first header's declared size overruns the bytes. The message compares
    // the chunk's full length, header included, with the entry's size.
    if (!found && top.status() == ChunkWalker::Status::PastParent) {
        const RwChunkHeader header = ReadRwChunkHeader(data);
        error = RwText::tr("它的数据块(%1 字节)超出了条目的末尾(%2 字节)")
                    .arg(qint64(header.size) + kRwChunkHeaderBytes)
                    .arg(bytes.size());
        return false;
    }
    if (!found || top.Current().header.type != type) {
        error = RwText::tr("它不是%1").arg(typeName);
        return false;
    }
    chunk = top.Current();
    return true;
}

} // namespace EntryChunk
