#include "renderware/EntryChunk.h"

namespace EntryChunk {

bool Read(const QByteArray &bytes, quint32 type, const QString &typeName, RwChunk &chunk, QString &error)
{
    const char *data = bytes.constData();
    ChunkWalker top(data, 0, bytes.size());
    const bool found = top.Next();
    if (!found && top.status() == ChunkWalker::Status::PastParent) {
        const RwChunkHeader header = ReadRwChunkHeader(data);
        error = QStringLiteral("its chunk of %1 bytes runs past the end of the entry (%2 bytes)")
                    .arg(qint64(header.size) + kRwChunkHeaderBytes)
                    .arg(bytes.size());
        return false;
    }
    if (!found || top.Current().header.type != type) {
        error = QStringLiteral("it is not a %1").arg(typeName);
        return false;
    }
    chunk = top.Current();
    return true;
}

} // namespace EntryChunk
