/*
 * Turns a ChunkWalker's stop into an error message. A cut header reports how many bytes the parent
 * had left; otherwise it names the chunk whose declared size runs past the parent's end.
 */
#include "renderware/RwReadError.h"

#include "renderware/RwText.h"

namespace RwReadError {

QString OfWalker(const ChunkWalker &walker, const char *data, qint64 parentEnd)
{
    const qint64 at = walker.Position();
    if (walker.status() == ChunkWalker::Status::HeaderCut)
        return RwText::tr("字节 %1 处的数据块头不完整(父数据块只剩 %2 字节)")
            .arg(at)
            .arg(parentEnd - at);
    const RwChunkHeader header = ReadRwChunkHeader(data + at);
    return RwText::tr("字节 %2 处的数据块 0x%1 声称有 %3 字节, 超出了在字节 %4 结束的父数据块")
        .arg(header.type, 0, 16)
        .arg(at)
        .arg(header.size)
        .arg(parentEnd);
}

} // namespace RwReadError
