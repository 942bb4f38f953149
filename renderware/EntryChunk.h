#pragma once

#include "archive/format/ChunkWalker.h"

#include <QByteArray>
#include <QString>

// The chunk an entry's bytes begin with, which the reader expects to be of one type.
namespace EntryChunk {

// The first chunk of `bytes`; false, with `error` saying why, when it runs past the
// end of the entry or is not of `type` ("it is not a `typeName`").
bool Read(const QByteArray &bytes, quint32 type, const QString &typeName, RwChunk &chunk, QString &error);

} // namespace EntryChunk
