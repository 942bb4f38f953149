#!/usr/bin/env bash
# Runs one Windows program of the build under Wine, quietly: CTest's emulator for
# the Windows tests (CMAKE_CROSSCOMPILING_EMULATOR). WINEPREFIX is the caller's;
# tools/windows/test.sh makes one for its run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/env.sh"
export WINEDEBUG="${WINEDEBUG:--all}"
wine=$(ostrevale_wine) || { echo "wine-run.sh: wine64 is not installed (tools/windows/qt.sh installs it)" >&2; exit 127; }
exec "$wine" "$@"
