// Undo and redo: the history's steps applied to the directory, back or forward,
// and written as every directory change is (version 2: through its journal).
// Entry data is never overwritten before a rebuild, so the records alone bring
// a change back; version 2 room is made as for a delete, the moved records
// written with the directory.
#include "archive/IMGClass.h"

#include <climits>

QString IMGClass::UndoText() const
{
    return history.CanUndo() ? StepText(history.ToUndo()) : QString();
}

QString IMGClass::RedoText() const
{
    return history.CanRedo() ? StepText(history.ToRedo()) : QString();
}

QString IMGClass::StepText(const EditStep &step) const
{
    const auto name = [](const IMGDirectoryEntryWrap &wrap) { return EntryName(wrap.entry); };
    switch (step.kind) {
    case EditStep::Kind::Import:
        return tr("导入 %n 个文件", nullptr, step.count);
    case EditStep::Kind::CopyFrom:
        return tr("复制 %n 个条目", nullptr, step.count);
    case EditStep::Kind::Replace:
        return tr("替换 %1").arg(step.changed.empty() ? QString() : name(step.changed.front().after));
    case EditStep::Kind::Delete:
        return tr("删除 %n 个条目", nullptr, int(step.removed.size()));
    case EditStep::Kind::Rename:
        return step.changed.empty() ? tr("重命名")
                                    : tr("重命名 %1 → %2")
                                          .arg(name(step.changed.front().before), name(step.changed.front().after));
    }
    return QString();
}

void IMGClass::Undo()
{
    StepThroughHistory(true);
}

void IMGClass::Redo()
{
    StepThroughHistory(false);
}

void IMGClass::StepThroughHistory(bool back)
{
    BeginOperation();
    if (version == 0 || RefusesChanges() || !(back ? history.CanUndo() : history.CanRedo()))
        return;

    BeginDirectoryChange();
    if (back)
        history.ToUndo().Back(directory);
    else
        history.ToRedo().Forward(directory);
    QString failedPath;
    if (!CommitReshapedDirectory(&failedPath)) {
        ReportCommitFailure(failedPath);
    } else if (back) {
        history.Undone();
    } else {
        history.Redone();
    }
    AnnounceDirectory();
}

void IMGClass::EndHistoryStep(bool committed)
{
    if (committed)
        history.Keep(directory);
    else
        history.Drop();
}
