#include "cli/BashCompletion.h"

namespace BashCompletion {

bool Answer(const QStringList &)
{
    return false; // an unknown command there
}

} // namespace BashCompletion
