#!/usr/bin/env bash
# Compiles (syntax only) every Windows-only source, and the shared sources that
# the Windows build compiles differently, with Debian's MinGW-w64 against the
# host's Qt headers: a quick check for machines without the cached Qt for
# Windows (tools/windows/qt.sh), which the real build and the suite under Wine
# need. Qt's own headers warn about dllimport there; only our errors and
# warnings are printed. Exits non-zero when any file fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/deps.sh
ostrevale_install g++-mingw-w64-x86-64-posix qtbase5-dev
qt=$(dirname "$(find /usr/include -maxdepth 3 -type d -name QtCore -path '*qt5*' | head -1)")
compiler=x86_64-w64-mingw32-g++-posix
files=$(git ls-files '*Windows.cpp' | grep -v '^tests/'; echo archive/io/ArchiveIO.cpp archive/io/FaultInjection.cpp \
        archive/IMGClassExportEntries.cpp app/main.cpp cli/CommandLine.cpp cli/main.cpp)
status=0
for file in $files; do
    out=$("$compiler" -std=c++17 -fsyntax-only -Wall -Wextra -DUNICODE -D_UNICODE -DNOMINMAX \
            -DWIN32_LEAN_AND_MEAN -DOSTREVALE_FAULT_INJECTION -DOSTREVALE_VERSION='"0"' \
            -I. -I"$qt" -I"$qt/QtCore" -I"$qt/QtGui" -I"$qt/QtWidgets" -Ibuild/test/app/ostrevale_app_autogen/include \
            "$file" 2>&1 | grep -v "^$qt" | grep -E 'error|warning' || true)
    if [ -n "$out" ]; then
        echo "$file:"; echo "$out"; status=1
    fi
done
[ "$status" -eq 0 ] && echo "Windows sources: no errors or warnings ($(echo $files | wc -w) files)"
exit "$status"
