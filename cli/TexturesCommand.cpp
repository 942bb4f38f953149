/*
 * Reads one named entry, decides from its leading bytes whether it is a Texture Dictionary or a
 * Clump, and routes it to a dictionary listing, a PNG export or a model listing. CheckArguments
 * refuses option pairs that can never go together. RunOn refuses options that do not fit the
 * content it found. ReadNamed serves both the main entry and the --txd dictionary, so both are
 * looked up alike and fail with the same messages. Any failure is printed through Console and
 * turned into ExitFailed.
 */
#include "cli/TexturesCommand.h"

#include "archive/format/ContentType.h"
#include "archive/format/RwChunkTypes.h"
#include "archive/io/OwnFiles.h"
#include "cli/Console.h"
#include "cli/EntrySelection.h"
#include "renderware/EntryBytes.h"
#include "renderware/ModelTextures.h"
#include "renderware/TextureDictionary.h"
#include "renderware/TextureExport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The command is opened with read access and no progress display: it reads one or two entries and
// never changes the archive.
TexturesCommand::TexturesCommand()
    : ArchiveCommand(
          QStringLiteral("textures"),
          QStringLiteral("List a dictionary's textures, write them as PNG, or list a model's textures."),
          QStringLiteral("For a Texture Dictionary entry: one line per texture, tab-separated: name, "
                         "WIDTHxHEIGHT, format (DXT1, DXT3, DXT5, 8888, 888, 1555, 565, 4444, 555, LUM8, PAL8, "
                         "PAL4), mip levels, alpha or -, mask name (- for none); textures of the PS2 or the Xbox "
                         "are named, with their platform as the format. For a Clump (a model): the texture "
                         "names its materials use, each once, in the order they first appear. The entry is "
                         "told by its content, never its name."),
          {ArchivePositional(),
           {QStringLiteral("NAME"), QStringLiteral("Name of the dictionary or model entry (ASCII case ignored)."),
            Completion::EntryName}},
          2, 2, ArchiveSession::Access::Read, Progress::None)
    , jsonOption(QStringLiteral("json"),
                 QStringLiteral("Print JSON: for a dictionary an array of {name, mask, width, height, format, "
                                "levels, alpha, platform}; for a model an array of texture names."))
    , outputOption({QStringLiteral("o"), QStringLiteral("output")},
                   QStringLiteral("Write each texture's first level as FOLDER/<name>.png (RGBA, 8 bits per "
                                  "channel) into an existing folder, file names made safe as extract makes "
                                  "them; a further texture of a name already written goes to <name>~N.png and "
                                  "prints 'NAME -> FILE'. A texture that cannot be decoded is reported and "
                                  "skipped (exit status 1)."),
                   QStringLiteral("FOLDER"))
    , txdOption(QStringLiteral("txd"),
                QStringLiteral("For a model: list instead the textures it uses that the dictionary entry "
                               "OTHER.txd of the same archive lacks (ASCII case ignored); exit status 1 when "
                               "any is missing."),
                QStringLiteral("OTHER.txd"))
{
    AddOption(jsonOption);
    AddOption(outputOption);
    AddOption(txdOption);
}

int TexturesCommand::CheckArguments()
{
    // -o writes a dictionary's pixels while --txd applies only to a model, so no entry could
    // satisfy both.
    if (IsSet(outputOption) && IsSet(txdOption))
        return UsageError(QStringLiteral("give -o or --txd, not both"));
    // An export prints only renames and errors, so there is no listing for JSON to format.
    if (IsSet(outputOption) && IsSet(jsonOption))
        return UsageError(QStringLiteral("give -o or --json, not both"));
    return ExitOk;
}

// EntrySelection matches the name ignoring ASCII case, and the first of any same-named entries is
// taken. storedName gets the name as the directory holds it, and the messages use that rather than
// what was typed.
bool TexturesCommand::ReadNamed(ArchiveSession &session, const QString &name, QString &storedName, QByteArray &bytes)
{
    const std::vector<int> rows = EntrySelection(session.img).Named(name);
    if (rows.empty()) {
        Console::Error(QStringLiteral("no entry named '%1'").arg(name));
        return false;
    }
    storedName = EntryName(session.img.directory[size_t(rows.front())].entry);
    QString error;
    // No limit is given, so the whole entry is read, cut short only where the data file ends
    // inside its sectors.
    if (!EntryBytes::Read(session.img, rows.front(), bytes, error)) {
        Console::Error(error);
        return false;
    }
    return true;
}

int TexturesCommand::RunOn(ArchiveSession &session, ProgressPrinter &)
{
    QString name;
    QByteArray bytes;
    if (!ReadNamed(session, args.at(1), name, bytes))
        return ExitFailed;
    // Detection sees the first kContentHeadBytes plus the full size, and the entry's name plays no
    // part.
    const ContentType type = DetectContentType(bytes.left(kContentHeadBytes), bytes.size());
    const bool isRw = type.kind == ContentType::Kind::RenderWare;
    // In the dictionary branch, --txd is refused because it compares a model against a dictionary.
    // The dictionary must then parse before either a listing or an export runs.
    if (isRw && type.chunkType == RwChunkTypes::kTextureDictionary) {
        if (IsSet(txdOption)) {
            Console::Error(QStringLiteral("--txd goes with a model; %1 is a Texture Dictionary").arg(name));
            return ExitFailed;
        }
        TextureDictionary dictionary;
        if (!dictionary.Read(bytes)) {
            Console::Error(QStringLiteral("%1: %2").arg(name, dictionary.Error()));
            return ExitFailed;
        }
        // -o chooses the export; otherwise it is a listing, in JSON or text according to --json.
        return IsSet(outputOption) ? ExportDictionary(session, name, dictionary) : ListDictionary(dictionary);
    }
    if (isRw && type.chunkType == RwChunkTypes::kClump) {
        // -o writes dictionary pixels, and a Clump yields only texture names, so the option is
        // refused here.
        if (IsSet(outputOption)) {
            Console::Error(QStringLiteral("-o goes with a Texture Dictionary; %1 is a Clump").arg(name));
            return ExitFailed;
        }
        return ListModel(session, name, bytes);
    }
    // Anything else fails with its detected kind named, including RenderWare chunks of other
    // types.
    Console::Error(QStringLiteral("%1 is neither a Texture Dictionary nor a Clump: it holds %2").arg(name, type.Name()));
    return ExitFailed;
}

// The whole output is built first and then written with one Console call, either as a JSON array
// or as tab-separated lines.
int TexturesCommand::ListDictionary(const TextureDictionary &dictionary) const
{
    if (IsSet(jsonOption)) {
        QJsonArray array;
        for (const TextureNative &texture : dictionary.Textures()) {
            QJsonObject object;
            object.insert(QStringLiteral("name"), QString::fromUtf8(texture.name));
            object.insert(QStringLiteral("mask"), QString::fromUtf8(texture.mask));
            object.insert(QStringLiteral("platform"), texture.PlatformName());
            // Size, format and levels are filled only for PC textures. Any other texture keeps
            // those keys as JSON null, so every object has the same fields.
            if (texture.IsPc()) {
                object.insert(QStringLiteral("width"), texture.width);
                object.insert(QStringLiteral("height"), texture.height);
                object.insert(QStringLiteral("format"), texture.FormatName());
                object.insert(QStringLiteral("levels"), texture.levelCount);
            } else {
                for (const char *key : {"width", "height", "format", "levels"})
                    object.insert(QLatin1String(key), QJsonValue());
            }
            object.insert(QStringLiteral("alpha"), texture.HasAlpha());
            array.append(object);
        }
        Console::OutBytes(QJsonDocument(array).toJson());
        return ExitOk;
    }
    // A PC texture gives name, WIDTHxHEIGHT, format, levels, alpha or -, then mask. For example,
    // "wheel" at 256x128 in DXT1 with 9 levels, no alpha and no mask gives
    // "wheel\t256x128\tDXT1\t9\t-\t-". Any other texture puts dashes for size, levels and alpha,
    // and its platform in the format column.
    QString text;
    for (const TextureNative &texture : dictionary.Textures()) {
        const QString mask = texture.mask.isEmpty() ? QStringLiteral("-") : QString::fromUtf8(texture.mask);
        if (texture.IsPc())
            text += QStringLiteral("%1\t%2x%3\t%4\t%5\t%6\t%7\n")
                        .arg(QString::fromUtf8(texture.name))
                        .arg(texture.width)
                        .arg(texture.height)
                        .arg(texture.FormatName())
                        .arg(texture.levelCount)
                        .arg(texture.HasAlpha() ? QStringLiteral("alpha") : QStringLiteral("-"), mask);
        else
            text += QStringLiteral("%1\t-\t%2\t-\t-\t%3\n")
                        .arg(QString::fromUtf8(texture.name), texture.PlatformName(), mask);
    }
    Console::Out(text);
    return ExitOk;
}

// TextureExport does the writing, and this method only reports. Each rename goes to standard
// output as "NAME -> FILE". Each skipped texture, prefixed with the dictionary name, and any
// failure go to the error stream.
int TexturesCommand::ExportDictionary(ArchiveSession &session, const QString &dictionaryName,
                                      const TextureDictionary &dictionary) const
{
    // OwnFiles is built from the open archive's data file, plus its directory file only when the
    // version is 1.
    const OwnFiles ownFiles(session.img.imgFile, session.img.version == 1 ? &session.img.dirFile : nullptr);
    const TextureExport::Outcome outcome = TextureExport::Write(dictionary, Value(outputOption), ownFiles);
    QString text;
    for (const auto &renamed : outcome.renamed)
        text += QStringLiteral("%1 -> %2\n").arg(renamed.first, renamed.second);
    Console::Out(text);
    for (const QString &skipped : outcome.skipped)
        Console::Error(QStringLiteral("%1: %2; skipped").arg(dictionaryName, skipped));
    if (!outcome.failure.isEmpty())
        Console::Error(outcome.failure);
    // Exit status is 1 when any texture was skipped or the export failed, even if other textures
    // were written.
    return outcome.skipped.isEmpty() && outcome.failure.isEmpty() ? ExitOk : ExitFailed;
}

// Lists a Clump's texture names, each once in order of first use. With --txd, it lists only the
// names the given dictionary lacks.
int TexturesCommand::ListModel(ArchiveSession &session, const QString &modelName, const QByteArray &bytes) const
{
    std::vector<QByteArray> names;
    QString error;
    if (!ModelTextures::Read(bytes, names, error)) {
        Console::Error(QStringLiteral("%1: %2").arg(modelName, error));
        return ExitFailed;
    }
    bool missing = false;
    if (IsSet(txdOption)) {
        QString dictionaryName;
        QByteArray dictionaryBytes;
        // The --txd entry goes through the same lookup as NAME: ASCII case ignored, first match
        // taken.
        if (!ReadNamed(session, Value(txdOption), dictionaryName, dictionaryBytes))
            return ExitFailed;
        // The --txd entry is also judged by its content. It must be a RenderWare Texture
        // Dictionary, or the command fails before any comparison.
        const ContentType type = DetectContentType(dictionaryBytes.left(kContentHeadBytes), dictionaryBytes.size());
        TextureDictionary dictionary;
        if (type.kind != ContentType::Kind::RenderWare ||
            type.chunkType != RwChunkTypes::kTextureDictionary) {
            Console::Error(QStringLiteral("%1 is not a Texture Dictionary: it holds %2").arg(dictionaryName, type.Name()));
            return ExitFailed;
        }
        if (!dictionary.Read(dictionaryBytes)) {
            Console::Error(QStringLiteral("%1: %2").arg(dictionaryName, dictionary.Error()));
            return ExitFailed;
        }
        // The comparison ignores ASCII case, so a model using "Wheel" is satisfied by a dictionary
        // texture "wheel".
        names = ModelTextures::Lacking(names, dictionary.Names());
        // Exit status 1 follows whenever a name is lacking, after the lacking names have been
        // printed.
        missing = !names.empty();
    }
    if (IsSet(jsonOption)) {
        QJsonArray array;
        for (const QByteArray &name : names)
            array.append(QString::fromUtf8(name));
        Console::OutBytes(QJsonDocument(array).toJson());
    } else {
        // The text form writes the name bytes as stored, while JSON converts them from UTF-8 to
        // strings.
        QByteArray text;
        for (const QByteArray &name : names)
            text += name + '\n';
        Console::OutBytes(text);
    }
    return missing ? ExitFailed : ExitOk;
}
