#include "archive/IMGClass.h"

#include "archive/format/EntryNameRules.h"

bool IMGClass::RenameEntry(int row, const QString &newName)
{
    BeginOperation();
    if (version == 0 || row < 0 || size_t(row) >= directory.size() || RefusesChanges())
        return false;

    const QByteArray utf8 = newName.toUtf8();
    const EntryNameFault fault = CheckEntryName(utf8);
    if (fault != EntryNameFault::None) {
        emit ErrorOccoured({tr("文件名 "), newName, RefusedNameOutcome(fault)});
        return false;
    }

    IMGDirectoryEntryWrap renamed = directory[size_t(row)];
    SetEntryName(renamed.entry, utf8);
    renamed.nameHash = NameHash(renamed.entry.name);
    // Another entry of the same name (ASCII case ignored) would make the two
    // indistinguishable to every lookup; the entry itself may change its case.
    bool taken = false;
    nameIndex.ForEach(renamed.nameHash, [&](int position) {
        taken = position != row && SameEntryName(directory[size_t(position)].entry, renamed.entry);
        return !taken;
    });
    if (taken) {
        emit ErrorOccoured({tr("文件名 "), newName, tr(" 已存在")});
        return false;
    }

    BeginDirectoryChange();
    history.Begin(EditStep::Kind::Rename, directory.size());
    history.NoteChange(row, directory[size_t(row)]);
    directory[size_t(row)] = renamed;
    RebuildNameIndex();
    QString failedPath;
    const bool committed = CommitDirectoryChange(false, &failedPath);
    EndHistoryStep(committed);
    if (!committed) {
        // The old directory is back in memory and on the disk.
        ReportCommitFailure(failedPath);
        return false;
    }
    AnnounceDirectory();
    return true;
}
