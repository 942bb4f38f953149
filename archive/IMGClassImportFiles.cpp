#include "archive/IMGClass.h"

#include "archive/format/EntryNameRules.h"
#include "archive/io/ArchiveIO.h"

#include <QFileInfo>

void IMGClass::ImportFiles(const QStringList &paths)
{
    BeginOperation();
    if (paths.isEmpty() || version == 0 || RefusesChanges())
        return;

    BeginDirectoryChange();
    history.Begin(EditStep::Kind::Import, directory.size());
    QStringList failure;
    bool touched = false;
    bool dataWritten = false;
    for (const QString &path : paths) {
        const QString fileName = QFileInfo(path).fileName();
        QByteArray data;
        if (!ReadImportFile(path, &fileName, data, failure))
            break;
        touched = true;
        if (!ImportOne(fileName.toUtf8(), data, &dataWritten)) {
            failure = QStringList{tr("写入 "), imgFile.fileName(), tr(" 失败")};
            break;
        }
    }

    FinishImport(touched, dataWritten, failure.value(0), failure.value(1), failure.value(2));
}

bool IMGClass::ReadImportFile(const QString &path, const QString *entryName, QByteArray &data,
                              QStringList &failure)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        failure = QStringList{tr("打开 "), path, tr(" 失败")};
        return false;
    }
    const qint64 size = source.size();
    if (size > kMaxEntryBytes) {
        failure = QStringList{tr("文件 "), path, tr(" 太大")};
        return false;
    }
    // Where the file system allows what no entry may be called (a backslash on Linux),
    // the file is refused as a rename to its name would be.
    const EntryNameFault fault = entryName ? CheckEntryName(entryName->toUtf8()) : EntryNameFault::None;
    if (fault != EntryNameFault::None) {
        failure = QStringList{tr("文件名 "), *entryName, RefusedNameOutcome(fault)};
        return false;
    }

    Step(&IMGClass::ImportingFileFullPath, path);

    // A short read would make an entry of the wrong bytes: the file is refused instead.
    data = source.read(size);
    if (data.size() != size) {
        failure = QStringList{tr("打开 "), path, tr(" 失败")};
        return false;
    }
    return true;
}

void IMGClass::FinishImport(bool touched, bool dataWritten, QString what, QString subject, QString outcome)
{
    QString failedPath;
    const bool committed = touched && CommitDirectoryChange(dataWritten, &failedPath);
    EndHistoryStep(committed);
    if (touched && !committed && what.isEmpty()) {
        what = directoryHeldElsewhere ? tr("IMG文件 ") : tr("写入 ");
        subject = failedPath;
        outcome = directoryHeldElsewhere ? tr(" 正被另一个程序使用") : tr(" 失败");
    }
    if (!touched)
        std::vector<IMGDirectoryEntryWrap>().swap(committedDirectory);
    if (!what.isEmpty())
        emit ErrorOccoured({what, subject, outcome});
    AnnounceDirectory();
}

bool IMGClass::ImportOne(const QByteArray &utf8Name, const QByteArray &data, bool *dataWritten, int replacing)
{
    return ImportEntry(
        utf8Name, data.size(), [&](qint64 position) { return ArchiveIO::WriteAt(imgFile, position, data); },
        dataWritten, replacing);
}

bool IMGClass::ImportEntry(const QByteArray &utf8Name, qint64 bytes,
                           const std::function<bool(qint64)> &writeData, bool *dataWritten, int replacing)
{
    IMGDirectoryEntryWrap wrap;
    if (replacing >= 0) {
        wrap = directory[size_t(replacing)]; // its name, byte for byte
    } else {
        SetEntryName(wrap.entry, utf8Name);
        wrap.nameHash = NameHash(wrap.entry.name);
    }
    wrap.entry.size = quint16(BytesToSectors(bytes));
    wrap.entry.reserved = 0;

    const int existing = replacing >= 0 ? replacing : FindEntry(wrap.entry, wrap.nameHash);
    const qint64 count = qint64(directory.size()) + (existing < 0 ? 1 : 0);
    if (!room.NextFreeSector(version, count, &wrap.entry.offset))
        return false;

    // The data goes to the end of the file first; only then does a record point at it.
    if (bytes > 0) {
        const qint64 before = imgFile.size();
        if (!writeData(SectorToBytes(wrap.entry.offset))) {
            ArchiveIO::Resize(imgFile, before); // best effort: no half-written tail
            return false;
        }
        *dataWritten = true;
        // A version 1 data file that begins with "VER2" would open as version 2:
        // such an entry moves to sector 1.
        if (version == 1 && wrap.entry.offset == 0 &&
            ArchiveIO::ReadAt(imgFile, 0, kVer2MagicSize) == kVer2Magic) {
            if (!ArchiveIO::Resize(imgFile, before) || !writeData(SectorToBytes(1))) {
                ArchiveIO::Resize(imgFile, before);
                return false;
            }
            wrap.entry.offset = 1;
        }
    }

    if (existing >= 0) {
        // Same name, ASCII case aside: the entry keeps its place and takes the new data.
        const IMGDirectoryEntryWrap previous = directory[size_t(existing)];
        history.NoteChange(existing, previous);
        directory[size_t(existing)] = wrap;
        room.NoteOffset(existing);
        if (version == 2 && !room.MakeRoom(DirectoryRoom::MovedRecords::WrittenAtOnce, dataWritten)) {
            directory[size_t(existing)] = previous;
            room.NoteOffset(existing);
            room.RecountFreeSlots();
            return false;
        }
        history.NoteCounted();
        return true;
    }

    AppendEntry(wrap);
    room.NoteOffset(int(directory.size()) - 1);
    if (version == 2 && !room.MakeRoom(DirectoryRoom::MovedRecords::WrittenAtOnce, dataWritten)) {
        // No room could be made for its record: the entry is not added.
        RemoveLastEntry();
        room.RecountFreeSlots();
        return false;
    }
    history.NoteCounted();
    return true;
}
