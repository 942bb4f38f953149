/*
 * Decides once whether standard output reaches anyone, and joins the parent's console when it does
 * not already.
 */
#include "app/StandardOutput.h"

#include <cstdio>

#include <windows.h>

bool PrintsAnswersItself()
{
    static const bool has = [] {
        const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
        if (out && out != INVALID_HANDLE_VALUE && ::GetFileType(out) != FILE_TYPE_UNKNOWN)
            return true;
        if (!::AttachConsole(ATTACH_PARENT_PROCESS))
            return false;
        // The C streams were opened before joining, so they are pointed at the console now.
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
        return true;
    }();
    return has;
}
