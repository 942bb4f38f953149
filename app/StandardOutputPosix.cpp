#include "app/StandardOutput.h"

bool PrintsAnswersItself()
{
    return false; // Qt prints them to standard output
}
