#pragma once

#include <QByteArray>
#include <QString>

// How the pane shows an entry that is neither a dictionary nor a model: text
// files (item definitions, placements in text form, .dat, .cfg, .txt) as text,
// anything else as a hex dump.
class EntryText
{
public:
    static constexpr int kTextBytes = 64 * 1024;
    static constexpr int kHexBytes = 4 * 1024;

    // Whether `head` (an entry's first bytes) reads as text: no control
    // characters but tab, line feed, carriage return and form feed (bytes above
    // 0x7F, of UTF-8 or a code page, are let through).
    static bool LooksLikeText(const QByteArray &head);
    // The bytes without the zero bytes that fill an entry's last sector.
    static QByteArray WithoutPadding(const QByteArray &bytes);
    // "00000000  41 42 ...  |AB..|": 16 bytes a line, the offset in hexadecimal.
    static QString HexDump(const QByteArray &bytes);
};
