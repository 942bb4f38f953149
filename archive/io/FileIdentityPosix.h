#pragma once

#include <QString>

namespace FileIdentity {

// Gives the open file `descriptor` the owner, group, extended attributes (POSIX
// ACLs included) and mode of the file at `original`. A lost owner or group is
// no failure (only a privileged process may give a file away); a lost mode or
// ACL is, since the file could then be read by someone the old one kept out.
// Other extended attributes the system refuses to set are left behind.
bool CopyTo(const QString &original, int descriptor);

} // namespace FileIdentity
