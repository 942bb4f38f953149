/*
 * Decides whether an entry's first bytes read as text, strips the zero bytes that pad its last
 * sector, and renders any bytes as a hex dump. The three functions are independent and keep no
 * state.
 */
#include "app/EntryText.h"

bool EntryText::LooksLikeText(const QByteArray &head)
{
    if (head.isEmpty())
        return false;
    for (char c : head) {
        const auto byte = quint8(c);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f')
            return false;
        if (byte == 0x7F)
            return false;
    }
    return true;
}

QByteArray EntryText::WithoutPadding(const QByteArray &bytes)
{
    int end = bytes.size();
    // Only trailing zeros are dropped: a zero inside the data stays, and an all-zero array comes
    // back empty.
    while (end > 0 && bytes[end - 1] == '\0')
        --end;
    return bytes.left(end);
}

QString EntryText::HexDump(const QByteArray &bytes)
{
    static const char digits[] = "0123456789abcdef";
    QString out;
    out.reserve(bytes.size() / 16 * 80 + 80);
    for (int line = 0; line < bytes.size(); line += 16) {
        QString hex;
        QString shown;
        for (int i = line; i < line + 16; ++i) {
            if (i < bytes.size()) {
                const auto byte = quint8(bytes[i]);
                hex += QLatin1Char(digits[byte >> 4]);
                hex += QLatin1Char(digits[byte & 0x0F]);
                hex += QLatin1Char(' ');
                shown += byte >= 0x20 && byte < 0x7F ? QLatin1Char(char(byte)) : QLatin1Char('.');
            } else {
                // A short last line gets three spaces per missing byte, so its printable column
                // lines up with the full lines above.
                hex += QStringLiteral("   ");
            }
            // The extra space after the eighth byte splits the hex column into two groups of
            // eight.
            if (i == line + 7)
                hex += QLatin1Char(' ');
        }
        out += QStringLiteral("%1  %2|%3|\n").arg(line, 8, 16, QLatin1Char('0')).arg(hex, shown);
    }
    return out;
}
