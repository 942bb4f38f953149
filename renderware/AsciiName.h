#pragma once

#include "archive/format/EntryNameRules.h"

#include <QByteArray>

#include <cstring>
#include <vector>

// Texture names as the streams store them and the games look them up.

// A name field of `size` bytes: the bytes before its zero byte; false when it has none.
inline bool ReadZeroEndedName(const char *field, qint64 size, QByteArray &name)
{
    const void *zero = std::memchr(field, 0, size_t(size));
    if (!zero)
        return false;
    name = QByteArray(field, int(static_cast<const char *>(zero) - field));
    return true;
}

// ASCII letters compared without regard to case, other bytes as they are.
inline bool SameAsciiName(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size() && FoldedAsciiCase(a) == FoldedAsciiCase(b);
}

inline bool ContainsAsciiName(const std::vector<QByteArray> &names, const QByteArray &name)
{
    for (const QByteArray &known : names)
        if (SameAsciiName(known, name))
            return true;
    return false;
}
