/*
 * Connects to an IMGClass in its constructor, so it has to exist before the calls whose signals a
 * test checks. Each signal appends one line to the shared `lines` list, in the order of emission,
 * and errors() filters that list back down to the error texts. Beside the lines it keeps the
 * directory from the last change and the pieces of the last error, both whole. clear() empties
 * lines and errorPieces but leaves lastDirectory as it was.
 */
#pragma once

// Records every signal of an IMGClass as one ordered log line, so tests can
// compare whole signal sequences. Error pieces are joined during the emission,
// as every receiver must do.

#include "archive/ErrorPieces.h"
#include "archive/IMGClass.h"

#include <QStringList>

class SignalLog
{
public:
    explicit SignalLog(IMGClass &img)
    {
        QObject::connect(&img, &IMGClass::IncreaseProgressBar,
                         [this] { lines << QStringLiteral("progress"); });
        QObject::connect(&img, &IMGClass::ImportingFileFullPath,
                         [this](const QString &p) { lines << QStringLiteral("importing ") + p; });
        QObject::connect(&img, &IMGClass::ExportingFileName,
                         [this](const QString &n) { lines << QStringLiteral("exporting ") + n; });
        QObject::connect(&img, &IMGClass::RebuildingFileName,
                         [this](const QString &n) { lines << QStringLiteral("rebuilding ") + n; });
        QObject::connect(&img, &IMGClass::IMGDirectoryChanged,
                         [this](const std::vector<IMGDirectoryEntryWrap> &d) {
                             lines << QStringLiteral("directory %1").arg(d.size());
                             lastDirectory = d;
                         });
        // The initializer_list lives only for the duration of the emission, so its pieces are
        // joined and copied here, before the receiver returns.
        QObject::connect(&img, &IMGClass::ErrorOccoured, [this](std::initializer_list<QString> pieces) {
            lines << QStringLiteral("error ") + JoinErrorPieces(pieces);
            errorPieces.clear();
            for (const QString &p : pieces)
                errorPieces << p;
        });
    }

    QStringList errors() const
    {
        QStringList out;
        // Six is the length of the "error " prefix, so the result holds just the joined message.
        for (const QString &l : lines)
            if (l.startsWith(QStringLiteral("error ")))
                out << l.mid(6);
        return out;
    }

    void clear()
    {
        lines.clear();
        errorPieces.clear();
    }

    QStringList lines;
    QStringList errorPieces;
    std::vector<IMGDirectoryEntryWrap> lastDirectory;
};
