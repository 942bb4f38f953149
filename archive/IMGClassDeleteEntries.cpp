/*
 * Deletes the entries at the given row positions and commits the shorter directory, noting each
 * removed entry in the edit history step. Positions are marked first, then the directory is
 * compacted in place, keeping its order, and CommitReshapedDirectory rebuilds the name index and,
 * on version 2, makes directory room before committing.
 */
#include "archive/IMGClass.h"

#include <algorithm>
#include <climits>

void IMGClass::DeleteEntries(const QModelIndexList &rows)
{
    DeleteEntries(RowPositions(rows));
}

void IMGClass::DeleteEntries(const std::vector<int> &rows)
{
    BeginOperation();
    if (version == 0 || RefusesChanges())
        return;

    BeginDirectoryChange();
    history.Begin(EditStep::Kind::Delete, directory.size());
    // Rows name positions in the directory as it was before the call.
    std::vector<char> doomed(directory.size(), 0);
    // Out-of-range and repeated rows are ignored; for example, rows {1, 1, 7} on four entries keep
    // entries 0, 2 and 3.
    for (int row : rows) {
        if (row >= 0 && size_t(row) < directory.size())
            doomed[size_t(row)] = 1;
    }
    size_t kept = 0;
    for (size_t i = 0; i < directory.size(); ++i) {
        if (!doomed[i])
            directory[kept++] = directory[i];
        else
            history.NoteRemoved(int(i), directory[i]);
    }
    directory.resize(kept);
    QString failedPath;
    const bool done = CommitReshapedDirectory(&failedPath);
    EndHistoryStep(done);
    if (!done)
        ReportCommitFailure(failedPath);
    AnnounceDirectory();
}

bool IMGClass::CommitReshapedDirectory(QString *failedPath)
{
    RebuildNameIndex();
    room.Forget();
    bool dataWritten = false;
    if (version == 2 && !room.MakeRoom(DirectoryRoom::MovedRecords::WrittenWithDirectory, &dataWritten)) {
        // Only an archive whose directory already lay over entry data gets here.
        *failedPath = imgFile.fileName();
        RestoreCommittedDirectory();
        // Swapping with an empty vector releases the committed copy's storage.
        std::vector<IMGDirectoryEntryWrap>().swap(committedDirectory);
        return false;
    }
    return CommitDirectoryChange(dataWritten, failedPath);
}
