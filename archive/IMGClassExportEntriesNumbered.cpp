// Exporting with duplicate file names kept apart: the first entry of a file name
// is written as an export writes it; each further one goes to STEM~N.EXT, the
// smallest N from 2 that is no entry's file name and no file in the folder
// (ASCII case ignored, as on file systems that ignore case), never replacing anything.
#include "archive/IMGClass.h"

#include "archive/format/EntryNameRules.h"
#include "archive/io/OwnFiles.h"

#include <QDir>
#include <QSet>

namespace {

QString NumberedName(const QString &fileName, int n)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return fileName + QStringLiteral("~%1").arg(n);
    return fileName.left(dot) + QStringLiteral("~%1").arg(n) + fileName.mid(dot);
}

} // namespace

bool IMGClass::ExportEntriesNumbered(const QString &folder, const std::vector<int> &entries,
                                     std::vector<RenamedExport> &renamed)
{
    renamed.clear();
    QDir out;
    if (!EnterExportFolder(folder, out))
        return false;
    // Names a numbered file must not take: every entry's file name, every file already
    // there. Gathered at the first duplicate, which most exports never meet (a drag of
    // a few rows out of 100,000 would otherwise fold 100,000 names first); the folder
    // then also holds this export's files so far, all of them entries' names.
    QSet<QString> taken;
    bool takenGathered = false;
    const auto gatherTaken = [&] {
        for (const IMGDirectoryEntryWrap &wrap : directory)
            taken.insert(FoldedAsciiCase(ExportFileName(EntryName(wrap.entry))));
        for (const QString &existing :
             out.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            taken.insert(FoldedAsciiCase(existing));
        takenGathered = true;
    };

    const OwnFiles ownFiles(imgFile, version == 1 ? &dirFile : nullptr);
    QSet<QString> written;
    QByteArray buffer; // used only where the system cannot copy in the kernel
    for (const int position : entries) {
        if (position < 0 || size_t(position) >= directory.size())
            continue;
        const IMGDirectoryEntry entry = directory[size_t(position)].entry;
        Step(&IMGClass::ExportingFileName, EntryName(entry));

        QString fileName = ExportFileName(EntryName(entry));
        bool numbered = false;
        if (!fileName.isEmpty() && written.contains(FoldedAsciiCase(fileName))) {
            if (!takenGathered)
                gatherTaken();
            int n = 2;
            while (taken.contains(FoldedAsciiCase(NumberedName(fileName, n))))
                ++n;
            fileName = NumberedName(fileName, n);
            taken.insert(FoldedAsciiCase(fileName));
            numbered = true;
        }
        if (!ExportEntryAs(out, entry, fileName, ownFiles, buffer, !numbered))
            return false;
        written.insert(FoldedAsciiCase(fileName));
        if (numbered)
            renamed.push_back({position, fileName});
    }
    return true;
}
