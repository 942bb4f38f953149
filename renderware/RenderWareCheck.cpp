/*
 * Scans every entry detected as a RenderWare Texture Dictionary or Clump and collects problems
 * found inside them. These are dictionaries that do not parse or disagree with themselves, models
 * that do not parse, and model textures missing from the dictionary named after the model. Check
 * needs one ContentType per directory entry in directory order, and returns nothing otherwise.
 * Dictionaries looked up for models are parsed once and kept by position, so models sharing one
 * dictionary cause a single read.
 */
#include "renderware/RenderWareCheck.h"

#include "archive/IMGClass.h"
#include "archive/format/RwChunkTypes.h"
#include "renderware/EntryBytes.h"
#include "renderware/ModelTextures.h"
#include "renderware/TextureDictionary.h"

#include <map>
#include <optional>

namespace {

using TextureNames = std::vector<QByteArray>;

bool IsRw(const ContentType &type, quint32 chunkType)
{
    // A chunk that runs past its entry is counted as neither type here.
    return type.kind == ContentType::Kind::RenderWare && type.chunkType == chunkType && !type.chunkRunsPastEntry;
}

RenderWareProblem NewProblem(int position, RenderWareProblem::Kind kind)
{
    RenderWareProblem problem;
    problem.entry = position;
    problem.kind = kind;
    return problem;
}

// What a dictionary that reads holds that disagrees with itself.
void DictionaryProblems(int position, const TextureDictionary &dictionary,
                        std::vector<RenderWareProblem> &problems)
{
    const std::vector<TextureNative> &textures = dictionary.Textures();
    // DeclaredCount is what the dictionary states, and textures is what was read. For example,
    // declared 12 with 11 read gives one CountMismatch holding 12 and 11.
    if (dictionary.DeclaredCount() != int(textures.size())) {
        RenderWareProblem problem = NewProblem(position, RenderWareProblem::Kind::CountMismatch);
        problem.declared = dictionary.DeclaredCount();
        problem.found = qint64(textures.size());
        problems.push_back(problem);
    }
    for (const TextureNative &texture : textures) {
        for (size_t level = 0; level < texture.levels.size(); ++level) {
            const qint64 needed = texture.LevelBytesNeeded(int(level));
            // A negative need is not judged, and a level holding at least what it needs passes.
            if (needed < 0 || texture.levels[level].size >= needed)
                continue;
            RenderWareProblem problem = NewProblem(position, RenderWareProblem::Kind::ShortLevel);
            problem.texture = texture.name;
            problem.level = qint64(level);
            problem.holds = texture.levels[level].size;
            problem.width = texture.LevelWidth(int(level));
            problem.height = texture.LevelHeight(int(level));
            problem.format = texture.FormatName();
            problem.needs = needed;
            problems.push_back(problem);
        }
    }
}

RenderWareProblem Unreadable(int position, RenderWareProblem::Kind kind, const QString &detail)
{
    RenderWareProblem problem = NewProblem(position, kind);
    problem.detail = detail;
    return problem;
}

} // namespace

RenderWareCheck::RenderWareCheck(IMGClass &img)
    : img(img)
{
}

std::vector<RenderWareProblem> RenderWareCheck::Check(const std::vector<ContentType> &types)
{
    std::vector<RenderWareProblem> problems;
    // A types vector of any other length yields no problems rather than being indexed out of
    // range.
    if (types.size() != img.directory.size())
        return problems;
    // The texture names of each dictionary a model is checked against, read once;
    // a dictionary that cannot be read is reported with itself.
    std::map<int, std::optional<TextureNames>> dictionaries;
    // The slot is created before the read, so a dictionary that fails stays an empty optional and
    // is not read again. std::map keeps references valid when more slots are inserted.
    const auto namesOf = [&](int position) -> const std::optional<TextureNames> & {
        auto found = dictionaries.find(position);
        if (found != dictionaries.end())
            return found->second;
        std::optional<TextureNames> &names = dictionaries[position];
        TextureDictionary dictionary;
        QByteArray bytes;
        QString error;
        // A failure here is silent: the dictionary's own turn in the loop reports a parse failure.
        if (EntryBytes::Read(img, position, bytes, error) && dictionary.Read(bytes))
            names = dictionary.Names();
        return names;
    };

    for (size_t i = 0; i < img.directory.size(); ++i) {
        const int position = int(i);
        QByteArray bytes;
        QString error;
        if (IsRw(types[i], RwChunkTypes::kTextureDictionary)) {
            TextureDictionary dictionary;
            if (!EntryBytes::Read(img, position, bytes, error))
                continue; // unreadable data is the plain check's
            if (!dictionary.Read(bytes)) {
                problems.push_back(
                    Unreadable(position, RenderWareProblem::Kind::UnreadableDictionary, dictionary.Error()));
                continue;
            }
            DictionaryProblems(position, dictionary, problems);
        } else if (IsRw(types[i], RwChunkTypes::kClump)) {
            std::vector<QByteArray> names;
            if (!EntryBytes::Read(img, position, bytes, error))
                continue;
            if (!ModelTextures::Read(bytes, names, error)) {
                problems.push_back(Unreadable(position, RenderWareProblem::Kind::UnreadableModel, error));
                continue;
            }
            // The dictionary is found by the model's name, so "car.dff" looks for "car.txd". It is
            // used only when that entry is itself detected as a dictionary.
            const QString dictionaryName = ModelTextures::DictionaryNameFor(EntryName(img.directory[i].entry));
            const int dictionaryPosition = dictionaryName.isEmpty() ? -1 : img.FindEntry(dictionaryName.toUtf8());
            if (dictionaryPosition < 0 ||
                !IsRw(types[size_t(dictionaryPosition)], RwChunkTypes::kTextureDictionary))
                continue;
            const std::optional<TextureNames> &known = namesOf(dictionaryPosition);
            // An unreadable dictionary produces no MissingTexture reports for the models that use
            // it.
            if (!known)
                continue;
            // Each lacking name becomes its own problem, carrying the derived dictionary name.
            for (const QByteArray &name : ModelTextures::Lacking(names, *known)) {
                RenderWareProblem problem = NewProblem(position, RenderWareProblem::Kind::MissingTexture);
                problem.texture = name;
                problem.dictionary = dictionaryName;
                problems.push_back(problem);
            }
        }
    }
    return problems;
}
