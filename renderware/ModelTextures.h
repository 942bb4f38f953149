#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The texture names a model's materials use: Clump → Geometry List → Geometry →
// Material List → Material → Texture → its first String.
class ModelTextures
{
public:
    // Reads the Clump in `bytes`; false, with `error` saying why, when the bytes
    // are no Clump, a chunk on the way runs past its parent, or a name lacks its
    // zero byte. `names` gets each name once (ASCII case ignored), in the order
    // of first use.
    static bool Read(const QByteArray &bytes, std::vector<QByteArray> &names, QString &error);

    // The names of `names` that `known` lacks (ASCII case ignored), in their order.
    static std::vector<QByteArray> Lacking(const std::vector<QByteArray> &names, const std::vector<QByteArray> &known);

    // The dictionary a model's textures are looked up in: "car.txd" for "car.dff",
    // the name with its extension replaced; empty for a name without one.
    static QString DictionaryNameFor(const QString &modelName);
};
