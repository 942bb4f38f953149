#include "archive/io/FileNames.h"

#include <QRegularExpression>

namespace FileNames {

QString ForbiddenCharacters()
{
    return QStringLiteral("<>\"|?*");
}

void AvoidReservedNames(QString &name)
{
    // Windows drops dots and spaces at the end of a name, and takes CON, PRN, AUX,
    // NUL, COM1 to COM9 and LPT1 to LPT9 (with any extension, spaces before it
    // ignored) for devices: the entry's bytes would go to the device, not a file.
    for (int i = name.size() - 1; i >= 0 && (name[i] == QLatin1Char('.') || name[i] == QLatin1Char(' ')); --i)
        name[i] = QLatin1Char('_');
    static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9]) *(\\.|$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (device.match(name).hasMatch())
        name.prepend(QLatin1Char('_'));
}

} // namespace FileNames
