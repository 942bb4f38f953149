// One file into one entry: the import's checks, messages, step and crash-safe
// writing, for a file that is not called as the entry is.
#include "archive/IMGClass.h"

void IMGClass::ReplaceEntry(int row, const QString &path)
{
    BeginOperation();
    if (version == 0 || row < 0 || size_t(row) >= directory.size() || RefusesChanges())
        return;
    ImportOneFile(path, QByteArray(), row, EditStep::Kind::Replace);
}

void IMGClass::ImportFileAs(const QString &path, const QString &name)
{
    BeginOperation();
    if (version == 0 || RefusesChanges())
        return;
    ImportOneFile(path, name.toUtf8(), -1, EditStep::Kind::Import);
}

void IMGClass::ImportOneFile(const QString &path, const QByteArray &utf8Name, int replacing, EditStep::Kind kind)
{
    BeginDirectoryChange();
    history.Begin(kind, directory.size());
    QStringList failure;
    QByteArray data;
    bool touched = false;
    bool dataWritten = false;
    const QString name = QString::fromUtf8(utf8Name);
    if (ReadImportFile(path, replacing >= 0 ? nullptr : &name, data, failure)) {
        touched = true;
        if (!ImportOne(utf8Name, data, &dataWritten, replacing))
            failure = QStringList{tr("写入 "), imgFile.fileName(), tr(" 失败")};
    }
    FinishImport(touched, dataWritten, failure.value(0), failure.value(1), failure.value(2));
}
