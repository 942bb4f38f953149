#!/usr/bin/env bash
# Builds the Windows programs and every test suite for Windows (after qt.sh) and
# runs them under Wine through CTest, in a Wine prefix of their own. Arguments go
# to ctest (e.g. -R tst_rebuild). The same-bytes test also needs the Linux
# ostrevale-cli, built here without sanitizers.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here/../.."
source tools/deps.sh
source tools/windows/env.sh

ostrevale_win_prepare test.sh 2
ostrevale_install_deps
jobs=$(nproc)

linux=build/windows-test-linux-cli
cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREVALE_BUILD_GUI=OFF \
    -DOSTREVALE_BUILD_TESTS=OFF -DOSTREVALE_INSTALL=OFF
cmake --build "$linux" -j "$jobs" --target ostrevale-cli

build=build/windows-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/windows/mingw64.cmake" -DCMAKE_PREFIX_PATH="$OSTREVALE_WIN_PREFIX" \
    -DOSTREVALE_BUILD_TESTS=ON -DOSTREVALE_FAULT_INJECTION=ON -DOSTREVALE_INSTALL=OFF \
    -DOSTREVALE_LINUX_CLI="$PWD/$linux/cli/ostrevale-cli"
cmake --build "$build" -j "$jobs"

# A prefix of this run's own, made before the tests start so that parallel first
# starts do not race to make it.
export WINEPREFIX="$PWD/$build/wine-prefix"
export WINEDEBUG=-all
wine=$(ostrevale_wine)
server="$(dirname "$wine")/wineserver"
[ -x "$server" ] || server=wineserver
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix $WINEPREFIX"
    "$wine" wineboot --init >/dev/null 2>&1 || true
    "$server" -w
fi
status=0
(cd "$build" && ctest --output-on-failure -j "$jobs" "$@") || status=$?
"$server" -k 2>/dev/null || true
exit $status
