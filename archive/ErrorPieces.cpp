/*
 * Concatenates an error's pieces in their given order, with no separator between them.
 */
#include "archive/ErrorPieces.h"

QString JoinErrorPieces(std::initializer_list<QString> pieces)
{
    QString message;
    for (const QString &piece : pieces)
        message += piece;
    return message;
}
