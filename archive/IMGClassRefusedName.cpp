#include "archive/IMGClass.h"

#include "archive/format/EntryNameRules.h"

QString IMGClass::RefusedNameOutcome(EntryNameFault fault)
{
    return fault == EntryNameFault::TooLong ? QStringLiteral(" 太长") : QStringLiteral(" 不合法");
}
