/*
 * Turns strict-check findings into the window's sentences. Describe dispatches on the finding's
 * source to one formatter for archive problems and one for RenderWare problems. Each formatter is
 * a switch over the problem kind that fills in the message from the problem's fields and, for
 * archive problems, the entry's directory record and content type. Another entry that a problem
 * names is described by its row number and, when that row exists, its name.
 */
#include "app/ProblemWording.h"

namespace {

// "第 3 号条目 b.dff": another entry a problem names.
QString OtherEntry(const std::vector<IMGDirectoryEntryWrap> &directory, int row)
{
    // A row outside the directory gives the number alone: for a 10-entry directory, row 10 or -1
    // yields just "第 10 号条目" or "第 -1 号条目".
    if (row < 0 || size_t(row) >= directory.size())
        return QStringLiteral("第 %1 号条目").arg(row);
    return QStringLiteral("第 %1 号条目 %2").arg(row).arg(EntryName(directory[size_t(row)].entry));
}

} // namespace

QString ProblemWording::Describe(const CheckFinding &finding,
                                 const std::vector<IMGDirectoryEntryWrap> &directory, qint64 dataFileBytes,
                                 const std::vector<ContentType> &types)
{
    return finding.source == CheckFinding::Source::Archive
               ? Archive(finding.archive, directory, dataFileBytes, types)
               : RenderWare(finding.renderWare);
}

QString ProblemWording::Archive(const ArchiveProblem &problem,
                                const std::vector<IMGDirectoryEntryWrap> &directory, qint64 dataFileBytes,
                                const std::vector<ContentType> &types)
{
    // A types vector shorter than the directory gives a default ContentType. Only ContentMismatch
    // and ChunkPastEntry use it.
    const ContentType type =
        size_t(problem.entry) < types.size() ? types[size_t(problem.entry)] : ContentType();
    // Unlike the type lookup, this indexes the directory unchecked, so problem.entry must be a
    // valid row.
    const IMGDirectoryEntry &e = directory[size_t(problem.entry)].entry;
    using Kind = ArchiveProblem::Kind;
    switch (problem.kind) {
    case Kind::DataPastEnd:
        // The size is shown in sectors and the start in bytes, next to the data file's length in
        // bytes.
        return QStringLiteral("数据(%1 个扇区, 从字节 %2 起)超出了IMG文件的末尾(%3 字节)")
            .arg(e.size)
            .arg(SectorToBytes(e.offset))
            .arg(dataFileBytes);
    case Kind::Overlap:
        return QStringLiteral("数据与%1 的数据重叠").arg(OtherEntry(directory, problem.other));
    case Kind::DirectoryRunsIntoData:
        return QStringLiteral("目录延伸到了它的数据中(字节 %1)").arg(SectorToBytes(e.offset));
    case Kind::DuplicateName:
        return QStringLiteral("与%1 重名").arg(OtherEntry(directory, problem.other));
    case Kind::EmptyName:
        return QStringLiteral("文件名为空");
    case Kind::UnterminatedName:
        return QStringLiteral("文件名没有结尾的零字节");
    case Kind::InvalidUtf8Name:
        return QStringLiteral("文件名不是有效的UTF-8");
    case Kind::UnreadableData:
        return QStringLiteral("数据无法读取");
    case Kind::ContentMismatch:
        return QStringLiteral("内容类型为 %1, 与扩展名不符").arg(type.Name());
    case Kind::ChunkPastEntry:
        // Both sides are compared in bytes: the chunk's declared size plus the header, against the
        // entry's sectors times SECTOR_SIZE. The qint64 casts keep the sum and the product from
        // overflowing int.
        return QStringLiteral("RenderWare数据块(%1 字节)超出了条目的末尾(%2 字节)")
            .arg(qint64(type.chunkSize) + kContentHeadBytes)
            .arg(qint64(e.size) * SECTOR_SIZE);
    case Kind::OutOfDirectoryOrder:
        // QString::arg replaces every occurrence of the lowest marker, so both %1 get the same
        // entry text.
        return QStringLiteral("数据位于%1 的数据之前, 而目录中%1 排在它前面")
            .arg(OtherEntry(directory, problem.other));
    case Kind::GapBefore:
        return QStringLiteral("与%1 的数据之间有未使用的扇区").arg(OtherEntry(directory, problem.other));
    }
    // Reached only for a kind value outside the enumerators listed.
    return QString();
}

QString ProblemWording::RenderWare(const RenderWareProblem &problem)
{
    using Kind = RenderWareProblem::Kind;
    switch (problem.kind) {
    case Kind::UnreadableDictionary:
        return QStringLiteral("贴图字典无法读取: %1").arg(problem.detail);
    case Kind::CountMismatch:
        return QStringLiteral("贴图字典记录了 %1 个贴图, 实际有 %2 个")
            .arg(problem.declared)
            .arg(problem.found);
    case Kind::ShortLevel:
        // Each chained arg fills the lowest remaining marker, so the calls must follow the order
        // %2 to %7.
        return QStringLiteral("贴图 %1 的第 %2 级只有 %3 字节, %4x%5 %6 需要 %7 字节")
            .arg(QString::fromUtf8(problem.texture))
            .arg(problem.level)
            .arg(problem.holds)
            .arg(problem.width)
            .arg(problem.height)
            .arg(problem.format)
            .arg(problem.needs);
    case Kind::UnreadableModel:
        return QStringLiteral("模型使用的贴图无法读取: %1").arg(problem.detail);
    case Kind::MissingTexture:
        return QStringLiteral("模型的材质使用贴图 %1, 但 %2 中没有")
            .arg(QString::fromUtf8(problem.texture), problem.dictionary);
    }
    return QString();
}
