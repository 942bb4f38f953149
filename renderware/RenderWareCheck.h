#pragma once

#include "archive/format/ContentType.h"

#include <QByteArray>
#include <QString>

#include <vector>

class IMGClass;

// One thing wrong inside a dictionary or a model, as data: each client words it
// in its own language (the command line in English, the window in Chinese).
struct RenderWareProblem
{
    enum class Kind {
        UnreadableDictionary, // the dictionary cannot be read (`detail` says where)
        CountMismatch,        // its struct counts `declared` textures, it holds `found`
        ShortLevel, // `texture`'s level `level` holds `holds` bytes, `width`x`height` `format` needs `needs`
        UnreadableModel, // the model's textures cannot be read (`detail` says where)
        MissingTexture,  // the materials use `texture`, which the dictionary `dictionary` lacks
    };

    int entry = -1; // directory position
    Kind kind = Kind::UnreadableDictionary;
    QByteArray texture;
    QString dictionary;
    QString format;
    // The reader's own account of where reading stopped, in the reader's words (RwText).
    QString detail;
    qint64 declared = 0;
    qint64 found = 0;
    qint64 level = 0;
    qint64 holds = 0;
    qint64 width = 0;
    qint64 height = 0;
    qint64 needs = 0;
};

// What the strict check adds from reading dictionaries and models whole: a
// texture native running past its chunk (or any chunk past its parent), a count
// that disagrees with the natives found, level data shorter than it needs, and
// texture names a model's materials use that the dictionary of the same name
// (car.dff and car.txd, ASCII case ignored) lacks.
class RenderWareCheck
{
public:
    explicit RenderWareCheck(IMGClass &img);

    // `types`: every entry's content type (ArchiveChecker::ContentTypes after
    // CheckStrict). Entries whose first chunk runs past them are left to that check.
    std::vector<RenderWareProblem> Check(const std::vector<ContentType> &types);

private:
    IMGClass &img;
};
