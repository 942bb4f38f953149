/*
 * Here no extra characters are forbidden and no name is changed.
 */
#include "archive/io/FileNames.h"

namespace FileNames {

QString ForbiddenCharacters()
{
    return QString();
}

void AvoidReservedNames(QString &) {}

} // namespace FileNames
