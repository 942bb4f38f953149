/*
 * Turns directory entries and checker results into the command line's text. It produces a
 * tab-separated table, an indented JSON array written piece by piece to an OutputWriter, an info
 * block, per-type counts and one-line problem descriptions. Output meant for programs uses
 * NameBytes, so UTF-8 names pass through as stored. Labels meant for people use ShownName, which
 * escapes names that are not UTF-8. Rows are indexes into the directory, and types, when given, is
 * indexed by the same row.
 */
#include "cli/EntryReport.h"

#include "archive/format/EntryNameRules.h"
#include "cli/OutputWriter.h"

#include <map>

namespace EntryReport {

namespace {

// The stored name for a human: decoded when it is UTF-8, escaped byte by byte otherwise.
QString ShownName(const IMGDirectoryEntry &entry)
{
    const int length = EntryNameLength(entry);
    if (IsValidUtf8(entry.name, length))
        return EntryName(entry);
    QString shown;
    // Only printable ASCII stays as it is; every other byte of a name that failed UTF-8 validation
    // is escaped in lowercase hex, so byte 0xE9 shows as \xe9.
    for (int i = 0; i < length; ++i) {
        const uchar c = uchar(entry.name[i]);
        if (c >= 0x20 && c < 0x7F)
            shown += QLatin1Char(char(c));
        else
            shown += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return shown;
}

// The name as EntryName decodes it, in UTF-8: the stored bytes themselves when
// they are UTF-8 (the common case, with no decoding), else the decoded text,
// whose invalid bytes became U+FFFD (and whose leading byte order mark is dropped).
QByteArray NameBytes(const IMGDirectoryEntry &entry)
{
    const int length = EntryNameLength(entry);
    // A leading EF BB BF is valid UTF-8, but EntryName drops it, so such names take the decoding
    // path to match the text EntryName gives.
    const bool byteOrderMark = length >= 3 && uchar(entry.name[0]) == 0xEF && uchar(entry.name[1]) == 0xBB &&
                               uchar(entry.name[2]) == 0xBF;
    if (!byteOrderMark && IsValidUtf8(entry.name, length))
        return QByteArray::fromRawData(entry.name, length);
    return EntryName(entry).toUtf8();
}

void WriteName(OutputWriter &out, const IMGDirectoryEntry &entry)
{
    out.Write(NameBytes(entry));
}

// The name inside a JSON string, escaped as QJsonDocument escapes it: the quote,
// the backslash and control characters; every other byte of the UTF-8 as it is.
void WriteJsonString(OutputWriter &out, const IMGDirectoryEntry &entry)
{
    static const char kHex[] = "0123456789abcdef";
    for (const char c : NameBytes(entry)) {
        const uchar u = uchar(c);
        switch (u) {
        case '"':
            out.Literal("\\\"");
            break;
        case '\\':
            out.Literal("\\\\");
            break;
        case '\b':
            out.Literal("\\b");
            break;
        case '\f':
            out.Literal("\\f");
            break;
        case '\n':
            out.Literal("\\n");
            break;
        case '\r':
            out.Literal("\\r");
            break;
        case '\t':
            out.Literal("\\t");
            break;
        default:
            if (u < 0x20) {
                out.Literal("\\u00");
                out.Write(kHex[u >> 4]);
                out.Write(kHex[u & 0xF]);
            } else {
                out.Write(c);
            }
        }
    }
}

} // namespace

void WriteTable(OutputWriter &out, const std::vector<IMGDirectoryEntryWrap> &directory,
                const std::vector<int> &rows, const std::vector<ContentType> *types)
{
    for (int row : rows) {
        const IMGDirectoryEntry &e = directory[size_t(row)].entry;
        WriteName(out, e);
        out.Write('\t');
        // The sector count is widened to 64 bits before multiplying by SECTOR_SIZE, then divided
        // by 1024 with truncation towards zero.
        out.Number(qint64(e.size) * SECTOR_SIZE / 1024);
        out.Write('\t');
        out.Number(row);
        out.Write('\t');
        // The table shows the offset in bytes, while the JSON writes the raw sector offset.
        out.Number(SectorToBytes(e.offset));
        if (types) {
            const ContentType &type = (*types)[size_t(row)];
            const QString game = type.Game();
            out.Write('\t');
            out.Utf8(type.Name());
            out.Write('\t');
            // An empty game becomes "-", so every typed row keeps six tab-separated fields.
            out.Utf8(game.isEmpty() ? QStringLiteral("-") : game);
        }
        out.Write('\n');
    }
}

void WriteJson(OutputWriter &out, const std::vector<IMGDirectoryEntryWrap> &directory,
               const std::vector<int> &rows, const std::vector<ContentType> *types)
{
    out.Literal("[\n");
    for (size_t i = 0; i < rows.size(); ++i) {
        const IMGDirectoryEntry &e = directory[size_t(rows[i])].entry;
        // The keys in QJsonObject's order, which is sorted.
        out.Literal("    {\n        \"name\": \"");
        WriteJsonString(out, e);
        out.Literal("\",\n        \"number\": ");
        out.Number(rows[i]);
        out.Literal(",\n        \"offset\": ");
        out.Number(e.offset);
        out.Literal(",\n        \"reserved\": ");
        out.Number(e.reserved);
        // Without types, the pointer stays null and both the rwVersion and the type keys are left
        // out of every object.
        const ContentType *type = types ? &(*types)[size_t(rows[i])] : nullptr;
        if (type) {
            // Type names and version numbers are plain ASCII: nothing to escape.
            out.Literal(",\n        \"rwVersion\": ");
            // Entries that are not RenderWare get JSON null rather than an empty string.
            if (type->kind == ContentType::Kind::RenderWare) {
                out.Write('"');
                out.Utf8(type->RwVersionText());
                out.Write('"');
            } else {
                out.Literal("null");
            }
        }
        out.Literal(",\n        \"size\": ");
        out.Number(e.size);
        if (type) {
            out.Literal(",\n        \"type\": \"");
            out.Utf8(type->Name());
            out.Write('"');
        }
        // Only the last object closes without a comma; an empty rows list gives just "[\n]\n".
        if (i + 1 < rows.size())
            out.Literal("\n    },\n");
        else
            out.Literal("\n    }\n");
    }
    out.Literal("]\n");
}

QString Info(int version, size_t entries, const ArchiveSpace &space, int freeDirectorySlots)
{
    QString text = QStringLiteral("version: %1\n"
                                  "entries: %2\n"
                                  "data file bytes: %3\n"
                                  "directory bytes: %4\n"
                                  "bytes referenced by entries: %5\n"
                                  "bytes not referenced: %6\n")
                       .arg(version)
                       .arg(qulonglong(entries))
                       .arg(space.dataFileBytes)
                       .arg(space.directoryBytes)
                       .arg(space.referencedBytes)
                       .arg(space.unreferencedBytes);
    // Only version 2 archives report free directory slots; for other versions the argument is
    // ignored.
    if (version == 2)
        text += QStringLiteral("free directory slots: %1\n").arg(freeDirectorySlots);
    return text;
}

QString TypeCounts(const std::vector<ContentType> &types)
{
    // std::map keeps its keys sorted, so each group prints in name order whatever order the
    // entries came in.
    std::map<QString, int> byType;
    std::map<QString, int> byVersion;
    for (const ContentType &type : types) {
        ++byType[type.Name()];
        // Only RenderWare entries count towards versions, grouped by their Game() text.
        if (type.kind == ContentType::Kind::RenderWare)
            ++byVersion[type.Game()];
    }
    QString text;
    for (const auto &count : byType)
        text += QStringLiteral("type %1: %2\n").arg(count.first).arg(count.second);
    for (const auto &count : byVersion)
        text += QStringLiteral("RenderWare version %1: %2\n").arg(count.first).arg(count.second);
    return text;
}

QString EntryLabel(const std::vector<IMGDirectoryEntryWrap> &directory, int row)
{
    return QStringLiteral("entry %1 (%2)").arg(row).arg(ShownName(directory[size_t(row)].entry));
}

QString RenderWareFinding(const RenderWareProblem &problem)
{
    using Kind = RenderWareProblem::Kind;
    // Unreadable dictionaries and models carry their wording in detail, which is also the fallback
    // for a kind not handled here.
    switch (problem.kind) {
    case Kind::UnreadableDictionary:
    case Kind::UnreadableModel:
        return problem.detail;
    case Kind::CountMismatch:
        return QStringLiteral("its struct counts %1 textures, it holds %2")
            .arg(problem.declared)
            .arg(problem.found);
    case Kind::ShortLevel:
        return QStringLiteral("texture '%1': level %2 holds %3 bytes, %4x%5 %6 needs %7")
            .arg(QString::fromUtf8(problem.texture))
            .arg(problem.level)
            .arg(problem.holds)
            .arg(problem.width)
            .arg(problem.height)
            .arg(problem.format)
            .arg(problem.needs);
    case Kind::MissingTexture:
        return QStringLiteral("its materials use texture '%1', which %2 lacks")
            .arg(QString::fromUtf8(problem.texture), problem.dictionary);
    }
    return problem.detail;
}

QString Problem(const ArchiveProblem &problem, const std::vector<IMGDirectoryEntryWrap> &directory,
                qint64 dataFileBytes, const std::vector<ContentType> &types)
{
    // Rows past the end of types, including every row when types is empty, get a default
    // ContentType, so callers may omit types.
    const ContentType type =
        size_t(problem.entry) < types.size() ? types[size_t(problem.entry)] : ContentType();
    const QString label = EntryLabel(directory, problem.entry);
    // problem.entry is used as a directory row without a bounds check, here and in EntryLabel, so
    // it must name an existing entry.
    const IMGDirectoryEntry &e = directory[size_t(problem.entry)].entry;
    using Kind = ArchiveProblem::Kind;
    switch (problem.kind) {
    case Kind::DataPastEnd:
        // The size is given in sectors and the start in bytes, next to the data file's length in
        // bytes.
        return QStringLiteral("%1: its %2 sectors from byte %3 run past the end of the data file (%4 bytes)")
            .arg(label)
            .arg(e.size)
            .arg(SectorToBytes(e.offset))
            .arg(dataFileBytes);
    case Kind::Overlap:
        return QStringLiteral("%1: its data overlaps the data of %2")
            .arg(label, EntryLabel(directory, problem.other));
    case Kind::DirectoryRunsIntoData:
        return QStringLiteral("%1: the directory runs into its data at byte %2")
            .arg(label)
            .arg(SectorToBytes(e.offset));
    case Kind::DuplicateName:
        return QStringLiteral("%1: same name as %2").arg(label, EntryLabel(directory, problem.other));
    case Kind::EmptyName:
        return QStringLiteral("%1: empty name").arg(label);
    case Kind::UnterminatedName:
        return QStringLiteral("%1: the name has no terminating zero byte").arg(label);
    case Kind::InvalidUtf8Name:
        return QStringLiteral("%1: the name is not valid UTF-8").arg(label);
    case Kind::UnreadableData:
        return QStringLiteral("%1: its data cannot be read").arg(label);
    case Kind::ContentMismatch:
        return QStringLiteral("%1: holds %2, not what its extension says").arg(label, type.Name());
    case Kind::ChunkPastEntry:
        return QStringLiteral(
                   "%1: its RenderWare chunk of %2 bytes runs past the end of the entry (%3 bytes)")
            .arg(label)
            .arg(qint64(type.chunkSize) + kContentHeadBytes)
            .arg(qint64(e.size) * SECTOR_SIZE);
    case Kind::OutOfDirectoryOrder:
        return QStringLiteral("%1: its data lies before the data of %2, listed before it")
            .arg(label, EntryLabel(directory, problem.other));
    case Kind::GapBefore:
        return QStringLiteral("%1: unused sectors lie between the data of %2 and its own")
            .arg(label, EntryLabel(directory, problem.other));
    }
    // A kind not handled above gets just the entry label.
    return label;
}

} // namespace EntryReport
