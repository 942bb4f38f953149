#!/usr/bin/env bash
# Builds, once per machine, what the Windows programs link statically: Qt 5 (Core,
# Gui, Widgets, Test, the windows, offscreen and minimal platform plugins, the
# Windows Vista style) from Debian's qtbase source package, and zlib, libpng and
# libsquish from theirs, for x86_64-w64-mingw32, into a cache outside the work tree
# (OSTREVALE_WIN_CACHE, by default ~/.cache/ostrevale/windows). Run again, it does
# nothing. About 25 minutes on two cores, nearly all of it Qt.
set -euo pipefail
shopt -s inherit_errexit
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../deps.sh"
source "$here/env.sh"

prefix="$(ostrevale_win_qt_prefix)"
if ostrevale_win_qt_ready; then
    echo "Qt $OSTREVALE_QT_WIN_VERSION for Windows is already built: $prefix"
    exit 0
fi

ostrevale_install "${OSTREVALE_WIN_PACKAGES[@]}"

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)

# apt-get source needs deb-src entries for the Debian mirrors the machine already uses.
if ! apt-cache showsrc qtbase-opensource-src 2>/dev/null | grep -q '^Package:'; then
    echo "Adding deb-src entries for the configured Debian mirrors"
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && grep -q '^URIs:.*debian' "$f" || continue
        case "$f" in *-ostrevale-src.sources) continue ;; esac
        # The security mirror serves no sources; the release's own suites do.
        awk 'BEGIN { RS = ""; ORS = "\n\n" } !/security/ { sub(/Types: deb\n/, "Types: deb-src\n"); print }' "$f" \
            | "${sudo[@]}" tee "${f%.sources}-ostrevale-src.sources" >/dev/null
    done
    if [ -f /etc/apt/sources.list ] && grep -q '^deb .*debian' /etc/apt/sources.list; then
        grep -v security /etc/apt/sources.list | sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' \
            | "${sudo[@]}" tee /etc/apt/sources.list.d/ostrevale-src.list >/dev/null
    fi
    "${sudo[@]}" apt-get update
fi

work="$(ostrevale_win_cache_root)/src"
mkdir -p "$work"
cd "$work"

# The upstream tarballs of Debian's source packages: Debian's patches are for Linux.
fetch_orig() { # package -> prints the unpacked folder
    local pkg=$1
    if ! ls "$pkg"_*.orig.tar.* >/dev/null 2>&1; then
        apt-get source --download-only "$pkg" >&2
    fi
    local tarball
    tarball=$(ls "$pkg"_*.orig.tar.* | grep -v '\.asc$' | head -n1)
    local dir="$work/unpacked-$pkg"
    if [ ! -d "$dir" ]; then
        rm -rf "$dir.tmp"
        mkdir -p "$dir.tmp"
        tar -xf "$tarball" -C "$dir.tmp"
        # Most tarballs hold one folder; libsquish's holds its files bare.
        local top=("$dir.tmp"/*)
        if [ ${#top[@]} -eq 1 ] && [ -d "${top[0]}" ]; then
            mv "${top[0]}" "$dir"
            rmdir "$dir.tmp"
            echo "$dir"
            return
        fi
        mv "$dir.tmp" "$dir"
    fi
    echo "$dir"
}

jobs=$(nproc)
export MAKEFLAGS="-j$jobs" # configure's own make of qmake too
toolchain="$here/mingw64.cmake"
export OSTREVALE_WIN_PREFIX="$prefix"

cmake_lib() { # source-dir build-name extra-args...
    local src=$1 name=$2
    shift 2
    cmake -S "$src" -B "$work/build-$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
    cmake --build "$work/build-$name" -j "$jobs"
    cmake --install "$work/build-$name"
}

# --- zlib, libpng, libsquish: small, first, so a failure shows early.
if [ ! -f "$prefix/lib/libsquish.a" ]; then
    # Debian's zlib tarball leaves out win32/, which zlib's own DLL target needs:
    # only the static library is built, and installed by hand.
    zsrc=$(fetch_orig zlib)
    cmake -S "$zsrc" -B "$work/build-zlib" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release
    cmake --build "$work/build-zlib" -j "$jobs" --target zlibstatic
    mkdir -p "$prefix/include" "$prefix/lib"
    cp -f "$zsrc/zlib.h" "$work/build-zlib/zconf.h" "$prefix/include/"
    cp -f "$work/build-zlib/libzlibstatic.a" "$prefix/lib/libz.a"
    pngsrc=$(fetch_orig libpng1.6)
    cmake_lib "$pngsrc" libpng -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
    sqsrc=$(fetch_orig libsquish)
    cmake_lib "$sqsrc" libsquish -DBUILD_SQUISH_WITH_OPENMP=OFF -DBUILD_SQUISH_WITH_SSE2=ON \
        -DBUILD_SQUISH_EXTRA=OFF
fi

# --- Qt: static, release, only the modules and plugins the programs and tests use.
qtsrc=$(fetch_orig qtbase-opensource-src)
qtbuild="$work/build-qtbase"
if [ ! -f "$qtbuild/.configured" ]; then
    rm -rf "$qtbuild"
    mkdir -p "$qtbuild"
    (cd "$qtbuild" && "$qtsrc/configure" -prefix "$prefix" \
        -opensource -confirm-license -release -static -static-runtime \
        -xplatform win32-g++ -device-option CROSS_COMPILE="$OSTREVALE_WIN_TRIPLE"- \
        -nomake examples -nomake tests -make libs \
        -no-opengl -no-direct2d -no-dbus -no-icu -no-feature-tabletevent \
        -no-feature-network -no-feature-sql -no-feature-concurrent -no-feature-xml \
        -qt-zlib -qt-libpng -qt-pcre -qt-freetype -qt-harfbuzz -no-libjpeg \
        -no-feature-imageformat_jpeg)
    touch "$qtbuild/.configured"
fi
make -C "$qtbuild" -j "$jobs"
make -C "$qtbuild" install

# The build trees are 1.5 GB and no longer needed; the downloaded sources stay.
rm -rf "$work"/build-* "$work"/unpacked-*
touch "$prefix/.complete"
echo "Qt $OSTREVALE_QT_WIN_VERSION for Windows is built: $prefix"
