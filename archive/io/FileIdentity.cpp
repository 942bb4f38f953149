#include "archive/io/FileIdentity.h"

#include <QFileInfo>

namespace FileIdentity {

QString ResolvedPath(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // The last name does not exist (yet), or is a link to nothing: follow the links by hand.
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40 && QFileInfo(current).isSymLink(); ++hops)
        current = QFileInfo(current).symLinkTarget();
    const QFileInfo last(current);
    const QString folder = QFileInfo(last.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? current : folder + QLatin1Char('/') + last.fileName();
}

bool SameFile(const QString &a, const QString &b)
{
    Id first, second;
    return IdOf(a, &first) && IdOf(b, &second) && first == second;
}

} // namespace FileIdentity
