# Sourced by the scripts of tools/windows/: where the Windows toolchain and the
# cached Qt for Windows live, and the Debian packages the cross-build takes.

OSTREVALE_QT_WIN_VERSION=5.15.8
OSTREVALE_WIN_TRIPLE=x86_64-w64-mingw32

# Outside the work tree, kept across clones; keyed by the Qt version so that a
# newer source package builds beside the old one.
ostrevale_win_cache_root() {
    echo "${OSTREVALE_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ostrevale/windows}"
}
ostrevale_win_qt_prefix() {
    echo "$(ostrevale_win_cache_root)/qt-$OSTREVALE_QT_WIN_VERSION-$OSTREVALE_WIN_TRIPLE-static"
}
# Present only once qt.sh finished: it is written last.
ostrevale_win_qt_ready() {
    [ -f "$(ostrevale_win_qt_prefix)/.complete" ]
}

# For the scripts that build with the cached Qt: stops the caller (exit `status`)
# unless qt.sh has made it, then installs the Windows packages and exports
# OSTREVALE_WIN_PREFIX, which the toolchain file reads.
ostrevale_win_prepare() { # script-name status
    if ! ostrevale_win_qt_ready; then
        echo "$1: Qt $OSTREVALE_QT_WIN_VERSION for Windows is not built yet ($(ostrevale_win_qt_prefix));" \
             "run tools/windows/qt.sh first (about 25 minutes, once per machine)." >&2
        exit "$2"
    fi
    ostrevale_install "${OSTREVALE_WIN_PACKAGES[@]}"
    OSTREVALE_WIN_PREFIX=$(ostrevale_win_qt_prefix)
    export OSTREVALE_WIN_PREFIX
}

OSTREVALE_WIN_PACKAGES=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
    wine64 nsis
    # apt-get source, and the tarballs it unpacks
    dpkg-dev xz-utils
    # zip for the portable package
    zip
    cmake ninja-build make python3
    # lrelease of the build machine, for the command line's English translation
    qttools5-dev qttools5-dev-tools
    # the window's Chinese texts under Wine
    fonts-wqy-microhei
)

# Debian's wine64 runs 64-bit programs only and lives outside PATH.
ostrevale_wine() {
    if command -v wine64 >/dev/null 2>&1; then
        command -v wine64
    elif [ -x /usr/lib/wine/wine64 ]; then
        echo /usr/lib/wine/wine64
    else
        return 1
    fi
}
