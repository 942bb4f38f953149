#pragma once

#include <QString>

// What each system allows in a file name (FileNamesPosix.cpp, FileNamesWindows.cpp).
namespace FileNames {

// Characters, besides the separators, the drive colon and control characters that
// no system takes, that this system allows in no file name.
QString ForbiddenCharacters();
// Changes a name this system would not take as a file of its own (one it drops
// characters of, or takes for a device) so that it is one.
void AvoidReservedNames(QString &name);

} // namespace FileNames
