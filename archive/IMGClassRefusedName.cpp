/*
 * Message ending for a refused name: TooLong has its own, every other fault shares one.
 */
#include "archive/IMGClass.h"

#include "archive/format/EntryNameRules.h"

QString IMGClass::RefusedNameOutcome(EntryNameFault fault)
{
    return fault == EntryNameFault::TooLong ? tr(" 太长") : tr(" 不合法");
}
