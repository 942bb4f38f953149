/*
 * Fills types for the directory's entries by reading through one ArchiveReader; a failure to open
 * or read reports that reader's path and returns false.
 */
#include "archive/IMGClass.h"

#include "archive/ArchiveReader.h"

bool IMGClass::DetectContentTypes(std::vector<ContentType> &types)
{
    BeginOperation();
    ArchiveReader reader(*this);
    if (!reader.IsOpen()) {
        emit ErrorOccoured({tr("打开 "), reader.Path(), tr(" 失败")});
        return false;
    }
    if (!DetectEntryTypes(reader.File(), directory, types, [this] { Step(nullptr, QString()); })) {
        emit ErrorOccoured({tr("读取 "), reader.Path(), tr(" 失败")});
        return false;
    }
    return true;
}
