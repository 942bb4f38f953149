#pragma once

#include <QString>

#include <initializer_list>

// An error of the engine comes as pieces of one message: texts, and the paths or
// names between them (IMGClass::ErrorOccoured). Every client shows the line they
// make together, joined here.
QString JoinErrorPieces(std::initializer_list<QString> pieces);
