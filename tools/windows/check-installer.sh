#!/usr/bin/env bash
# Checks the Windows installer under Wine, in a fresh Wine prefix of a temporary folder:
#   tools/windows/check-installer.sh [SETUP.exe]
# (by default the installer tools/windows/build.sh made). Two rounds in the one prefix:
# first where nothing knows .img, then where another program opens .img. Each round
# installs silently (/S) and checks the files under C:\Program Files\OSTREVALE, that
# ostrevale-cli runs from there (--version, create, add and list on small archives), the
# Start-menu entry, the uninstaller's listing and the "Open with" registration with the
# default of .img left alone; then runs the registered silent uninstall and checks that
# what the installer put there is gone and what was there before (or was put into the
# program folder since) is not.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/../.."
# shellcheck source=tools/windows/env.sh
source tools/windows/env.sh

version=$(sed -n 's/^project(ostrevale VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
setup=$(realpath -m "${1:-build/windows/ostrevale-$version-win64-setup.exe}")
[ -f "$setup" ] || { echo "check-installer: no installer at $setup; run tools/windows/build.sh first" >&2; exit 1; }
wine=$(ostrevale_wine) || { echo "check-installer: wine64 is not installed (sudo apt-get install wine64)" >&2; exit 1; }
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver) \
    || { echo "check-installer: no wineserver beside $wine" >&2; exit 1; }

tmp=$(mktemp -d)
export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all
# No Mono or Gecko download prompts, and no menu entries in the desktop of the user running this.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
ok() { echo "ok: $*"; }
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# check DESCRIPTION COMMAND...: one line of the report.
check() {
    local what=$1
    shift
    if "$@"; then ok "$what"; else fail "$what"; fi
}

# Runs a Windows program; its output without the CRs.
win() {
    "$wine" "$@" | tr -d '\r'
}
# The same, then waits until every process of the prefix has ended and the Wine server with
# them (the uninstaller goes on in a copy of itself after the first one returns).
win_and_wait() {
    local rc=0
    win "$@" || rc=$?
    "$wineserver" -w
    return $rc
}

# The data of a registry value, "" for the key's default; fails if the key or the value
# is missing or a default is not set.
reg_value() {
    local key=$1 name=$2 out line
    local which=(/v "$name")
    [ -n "$name" ] || which=(/ve)
    out=$(win reg query "$key" "${which[@]}" 2>/dev/null) || return 1
    while IFS= read -r line; do
        if [[ $line =~ ^\ {4}([^\ ].*)\ {4}(REG_[A-Z_]+)(\ {4}(.*))?$ ]]; then
            [ "${BASH_REMATCH[4]}" = "(value not set)" ] && [ -z "$name" ] && return 1
            printf '%s\n' "${BASH_REMATCH[4]}"
            return 0
        fi
    done <<<"$out"
    return 1
}
reg_has() { reg_value "$@" >/dev/null; }
reg_is() { # KEY NAME EXPECTED
    local data
    data=$(reg_value "$1" "$2") && [ "$data" = "$3" ]
}
reg_key_exists() { win reg query "$1" >/dev/null 2>&1; }
absent() { ! "$@"; }

program_dir='C:\Program Files\OSTREVALE'
unix_program_dir="$WINEPREFIX/drive_c/Program Files/OSTREVALE"
start_menu_entry="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/OSTREVALE.lnk"
cli="$program_dir\\ostrevale-cli.exe"
open_command="\"$program_dir\\ostrevale.exe\" \"%1\""
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\OSTREVALE'
img_key='HKLM\Software\Classes\.img'
progid_key='HKLM\Software\Classes\OSTREVALE.img'
app_key='HKLM\Software\Classes\Applications\ostrevale.exe'
other_progid=Other.DiskImage

cli_version_is_ours() { [ "$(win "$cli" --version)" = "ostrevale-cli $version" ]; }
# create, add and list on an archive of the given version under C:\check.
cli_edits_archive() {
    local archive="C:\\check\\v$1.img"
    win "$cli" create "$archive" --version "$1" >/dev/null &&
        win "$cli" add "$archive" 'C:\check\hello.txt' >/dev/null &&
        [ "$(win "$cli" list "$archive" | cut -f1)" = hello.txt ]
}

install_round() { # ROUND: "fresh", or "taken" for .img opened by another program
    local round=$1 setup_rc=0
    echo "== $round: install"
    win_and_wait "$setup" /S || setup_rc=$?
    check "setup.exe /S exits with 0 (got $setup_rc)" [ "$setup_rc" -eq 0 ]
    local f
    for f in ostrevale.exe ostrevale-cli.exe README.md LICENSE uninstall.exe; do
        check "$program_dir\\$f installed" [ -f "$unix_program_dir/$f" ]
    done
    check "Start-menu entry" [ -f "$start_menu_entry" ]
    check "ostrevale-cli --version prints ostrevale-cli $version" cli_version_is_ours
    mkdir -p "$WINEPREFIX/drive_c/check"
    echo hello >"$WINEPREFIX/drive_c/check/hello.txt"
    rm -f "$WINEPREFIX/drive_c/check/"v*.img "$WINEPREFIX/drive_c/check/"v*.dir
    check "ostrevale-cli create, add and list a version 1 archive" cli_edits_archive 1
    check "ostrevale-cli create, add and list a version 2 archive" cli_edits_archive 2

    local name
    for name in DisplayName DisplayVersion Publisher UninstallString QuietUninstallString \
                InstallLocation DisplayIcon EstimatedSize NoModify NoRepair; do
        check "uninstall entry has $name" reg_has "$uninstall_key" "$name"
    done
    check "uninstall entry: DisplayVersion $version" reg_is "$uninstall_key" DisplayVersion "$version"
    check "uninstall entry: InstallLocation" reg_is "$uninstall_key" InstallLocation "$program_dir"
    check "uninstall entry: QuietUninstallString" \
        reg_is "$uninstall_key" QuietUninstallString "\"$program_dir\\uninstall.exe\" /S"
    check "Open with: Applications\\ostrevale.exe opens the file" \
        reg_is "$app_key\\shell\\open\\command" "" "$open_command"
    check "Open with: Applications\\ostrevale.exe supports .img" reg_has "$app_key\\SupportedTypes" .img
    check "Open with: OSTREVALE.img opens the file" reg_is "$progid_key\\shell\\open\\command" "" "$open_command"
    check "Open with: .img lists OSTREVALE.img" reg_has "$img_key\\OpenWithProgids" OSTREVALE.img
    if [ "$round" = fresh ]; then
        check ".img has no default program" absent reg_has "$img_key" ""
    else
        check ".img still opens with $other_progid" reg_is "$img_key" "" "$other_progid"
        check ".img still lists $other_progid" reg_has "$img_key\\OpenWithProgids" "$other_progid"
    fi
}

uninstall_round() {
    local round=$1 quiet uninstaller args rc=0
    echo "== $round: uninstall"
    # A file of the user's own in the program folder keeps the folder.
    [ "$round" = fresh ] || echo mine >"$unix_program_dir/notes.txt"
    quiet=$(reg_value "$uninstall_key" QuietUninstallString) || quiet=
    if [[ $quiet =~ ^\"([^\"]+)\"\ (.*)$ ]]; then
        uninstaller=${BASH_REMATCH[1]}
        read -r -a args <<<"${BASH_REMATCH[2]}"
        win_and_wait "$uninstaller" "${args[@]}" || rc=$?
        check "$quiet exits with 0 (got $rc)" [ "$rc" -eq 0 ]
    else
        fail "no QuietUninstallString to run: '$quiet'"
        return
    fi
    if [ "$round" = fresh ]; then
        check "the program folder is gone" [ ! -e "$unix_program_dir" ]
    else
        check "the program folder holds only the user's own file" \
            [ "$(ls -A "$unix_program_dir" 2>/dev/null)" = notes.txt ]
    fi
    check "the Start-menu entry is gone" [ ! -e "$start_menu_entry" ]
    check "the uninstall entry is gone" absent reg_key_exists "$uninstall_key"
    check "the OSTREVALE.img ProgID is gone" absent reg_key_exists "$progid_key"
    check "Applications\\ostrevale.exe is gone" absent reg_key_exists "$app_key"
    if [ "$round" = fresh ]; then
        check ".img, made by the installer, is gone" absent reg_key_exists "$img_key"
    else
        check ".img still opens with $other_progid" reg_is "$img_key" "" "$other_progid"
        check ".img still lists $other_progid" reg_has "$img_key\\OpenWithProgids" "$other_progid"
        check ".img no longer lists OSTREVALE.img" absent reg_has "$img_key\\OpenWithProgids" OSTREVALE.img
    fi
}

echo "Checking $setup in the Wine prefix $WINEPREFIX"
win_and_wait wineboot --init >/dev/null 2>&1

install_round fresh
uninstall_round fresh

# Another program has taken .img (disk images use the name too).
win reg add "$img_key" /ve /d "$other_progid" /f >/dev/null
win reg add "$img_key\\OpenWithProgids" /v "$other_progid" /t REG_NONE /f >/dev/null
install_round taken
uninstall_round taken

if [ "$failures" -ne 0 ]; then
    echo "check-installer: $failures checks failed" >&2
    exit 1
fi
echo "check-installer: every check passed"
