/*
 * Reads one directory entry's sectors from the data file into memory, bounded by an optional limit
 * and by where the file actually ends.
 */
#include "renderware/EntryBytes.h"

#include "archive/io/ArchiveIO.h"
#include "archive/IMGClass.h"
#include "renderware/RwText.h"

#include <algorithm>
#include <limits>

namespace EntryBytes {

bool Read(IMGClass &img, int position, QByteArray &bytes, QString &error, qint64 limit)
{
    bytes.clear();
    if (position < 0 || size_t(position) >= img.directory.size()) {
        error = RwText::tr("没有第 %1 号条目").arg(position);
        return false;
    }
    const IMGDirectoryEntry &entry = img.directory[size_t(position)].entry;
    const qint64 begin = SectorToBytes(entry.offset);
    const qint64 whole = qint64(entry.size) * SECTOR_SIZE;
    const qint64 length = limit < 0 ? whole : std::min(limit, whole);
    // std::max(begin, ...) keeps end at or after begin, so an entry that starts past the file's
    // end gives zero bytes instead of a negative length.
    const qint64 end = std::min(begin + length, std::max(begin, img.imgFile.size()));
    // A read larger than half of int's maximum is refused before any attempt, with the byte count
    // in the message.
    if (end - begin > std::numeric_limits<int>::max() / 2) {
        error = RwText::tr("条目的 %1 字节太多, 无法一次读入").arg(end - begin);
        return false;
    }
    bool ok = true;
    bytes = ArchiveIO::ReadAt(img.imgFile, begin, end - begin, &ok);
    // A short read also counts as a failure, and bytes is left empty.
    if (!ok || bytes.size() != end - begin) {
        error = RwText::tr("读取 %1 失败").arg(img.imgFile.fileName());
        bytes.clear();
        return false;
    }
    return true;
}

} // namespace EntryBytes
