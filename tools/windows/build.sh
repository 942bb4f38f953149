#!/usr/bin/env bash
# Builds the Windows programs (Release, statically linked: no Qt, MinGW or C++ runtime DLL
# beside them) in build/windows with MinGW-w64 and the Qt of tools/windows/qt.sh, and packs
#   build/windows/ostrevale-VERSION-win64.zip        ostrevale.exe, ostrevale-cli.exe,
#                                                    README.md and LICENSE in one folder
#   build/windows/ostrevale-VERSION-win64-setup.exe  the installer (NSIS)
# Prints the paths of both. The same sources give the same zip byte for byte: its files and
# the programs' headers carry the time of the last commit (or SOURCE_DATE_EPOCH), and the
# zip no owners or extra attributes.
# tools/windows/check-installer.sh tries the installer under Wine.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/../.."
root=$PWD
# shellcheck source=tools/deps.sh
source tools/deps.sh
# shellcheck source=tools/windows/env.sh
source tools/windows/env.sh

ostrevale_win_prepare build.sh 1

prefix=$OSTREVALE_WIN_PREFIX
version=$(sed -n 's/^project(ostrevale VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "build.sh: no VERSION in the project() line of CMakeLists.txt" >&2; exit 1; }
triple=$OSTREVALE_WIN_TRIPLE
build=build/windows
name=ostrevale-$version-win64

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/tools/windows/mingw64.cmake" \
    -DCMAKE_PREFIX_PATH="$prefix" \
    -DOSTREVALE_BUILD_TESTS=OFF -DOSTREVALE_INSTALL=ON >&2
cmake --build "$build" -j "$(nproc)" --target ostrevale ostrevale-cli >&2

# One time for the files of the zip and for the programs' headers, which strip sets to
# SOURCE_DATE_EPOCH: the same programs give the same zip.
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 946684800)}
export SOURCE_DATE_EPOCH=$epoch

# The folder of the zip, and what the installer installs: the build's install rules, stripped.
stage=$build/$name
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" --strip >&2
expected=$'LICENSE\nREADME.md\nostrevale-cli.exe\nostrevale.exe'
found=$(cd "$stage" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort)
if [ "$found" != "$expected" ]; then
    echo "build.sh: the install rules put other files in $stage: ${found//$'\n'/ }" >&2
    exit 1
fi

# Only Windows' own DLLs may be imported: anything else would have to lie beside the program.
system_dlls='kernel32|user32|gdi32|advapi32|shell32|shlwapi|ole32|oleaut32|comdlg32|comctl32|uuid'
system_dlls+='|ws2_32|winmm|imm32|uxtheme|dwmapi|version|netapi32|userenv|wtsapi32|mpr|msvcrt'
system_dlls+='|ucrtbase|opengl32|d3d9|d3d11|dxgi|crypt32|secur32|bcrypt|iphlpapi|dnsapi|setupapi'
system_dlls+='|shcore|ntdll|winspool\.drv|api-ms-win-[a-z0-9-]+'
for exe in ostrevale ostrevale-cli; do
    imports=$("$triple-objdump" -p "$stage/$exe.exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
    foreign=$(grep -v -i -x -E "($system_dlls)(\.dll)?" <<<"$imports" || true)
    if [ -n "$foreign" ]; then
        echo "build.sh: $exe.exe needs DLLs that Windows does not have: ${foreign//$'\n'/ }" >&2
        echo "(the programs link Qt, libstdc++, libgcc and winpthread statically)" >&2
        exit 1
    fi
    echo "$exe.exe imports only Windows' own DLLs: ${imports//$'\n'/ }" >&2
done

chmod 0644 "$stage"/*
touch -h -d "@$epoch" "$stage"/* "$stage"
zip=$build/$name.zip
rm -f "$zip"
(cd "$build" && LC_ALL=C TZ=UTC zip -q -X -D -9 "$name.zip" \
    "$name/LICENSE" "$name/README.md" "$name/ostrevale-cli.exe" "$name/ostrevale.exe")

setup=$build/$name-setup.exe
makensis -V2 -WX -DVERSION="$version" -DSTAGE="$root/$stage" -DOUTFILE="$root/$setup" \
    packaging/windows/ostrevale.nsi >&2

ls -l "$zip" "$setup" >&2
realpath "$zip" "$setup"
