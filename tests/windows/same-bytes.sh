#!/usr/bin/env bash
# Runs one script of ostrevale-cli commands twice on the same input files: once
# with the Linux program, once with the Windows program under Wine, each in a
# folder of its own and with relative paths. Then compares the two folders file
# for file with cmp (archives, extracted entries, cat's output) and what every
# command printed and its exit status, with carriage returns stripped and
# nothing else normalised.
#   same-bytes.sh LINUX_CLI WINDOWS_CLI_EXE [RUNNER...]
# RUNNER runs a Windows program (default: wine64, or /usr/lib/wine/wine64).
set -uo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 LINUX_CLI WINDOWS_CLI_EXE [RUNNER...]" >&2
    exit 2
fi
linux_cli=$(realpath "$1")
windows_cli=$(realpath "$2")
shift 2
if [ $# -gt 0 ]; then
    runner=("$@")
    # The commands run inside folders of their own: a runner given by a relative path still runs.
    if [ -e "$1" ]; then runner[0]=$(realpath "$1"); fi
elif command -v wine64 >/dev/null 2>&1; then
    runner=(wine64)
else
    runner=(/usr/lib/wine/wine64)
fi

# Both programs see the same environment; Wine hands arguments to the program
# converted from the locale's character set, so it must be UTF-8.
export LC_ALL=C.UTF-8 WINEDEBUG=-all ASAN_OPTIONS=detect_leaks=0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- The input files, the same bytes for both runs.
# LENGTH bytes made from SEED alone.
content() { # seed length
    if [ "$2" -gt 0 ]; then yes "entry $1 of the same-bytes script, $(printf '%08x' "$(($1 * 2654435761 % 4294967296))")" | head -c "$2"; fi
}
input=$work/input
mkdir -p "$input/files" "$input/more" "$input/extra"
content 1 5000 >"$input/files/a.dff"
content 2 2048 >"$input/files/B.TXD"
content 3 0 >"$input/files/empty.col"
content 4 70000 >"$input/files/树木.dff"
content 5 2049 >"$input/more/odd.ifp"
content 6 1 >"$input/more/one.dat"
content 7 3000 >"$input/extra/a.dff"
content 8 4097 >"$input/extra/x.col"
content 9 10 >"$input/extra/Y.IPL"
mkdir -p "$input/files/sub"
content 10 100 >"$input/files/sub/not-added.dff"

# --- The script. `run ARGS...` runs the program under test and notes what it
# printed and its exit status; `run_into FILE ARGS...` keeps stdout in FILE.
script() {
    run create v1.img --version 1
    run create v2.img --version 2
    run create v2.img --version 2
    run add v1.img files/a.dff files/B.TXD files/empty.col files/树木.dff
    run add v2.img files
    run add v1.img more/odd.ifp more/one.dat
    run add v1.img files/missing.dff
    run rename v1.img a.dff renamed.dff
    run rename v2.img 树木.dff 森林.dff
    run rename v2.img b.txd A.DFF
    run delete v1.img B.TXD
    run delete v2.img empty.col
    run delete v2.img nothing.col
    run create other.img --version 2
    run add other.img extra
    run add v1.img --from other.img
    run add v2.img --from other.img --regex 'col$'
    run rebuild v1.img
    run rebuild v2.img
    run convert v1.img v1-as-2.img --version 2
    run convert v2.img v2-as-1.img --version 1
    run convert v1-as-2.img back.img --version 1
    run convert v2.img v2-as-1.img --version 1
    run convert v2.img v2-as-1.img --version 1 --force
    for archive in v1.img v2.img other.img v1-as-2.img v2-as-1.img back.img; do
        run list "$archive"
        run list "$archive" --json
        run list "$archive" --long --sort name
        run info "$archive" --types
        run check "$archive"
        run check "$archive" --strict
    done
    run diff v1.img back.img
    run diff v1.img v1-as-2.img
    run diff v2.img v2-as-1.img
    run diff v1.img v2.img
    run diff --json v2.img other.img
    mkdir out
    run extract v2.img -o out
    run_into cat-a.dff cat v1.img A.DFF
    run_into cat-forest.dff cat v2.img 森林.dff
    run frobnicate v1.img
}

run_in() { # folder program...
    local folder=$1
    shift
    local program=("$@")
    cp -a "$input" "$folder"
    (
        cd "$folder" || exit 1
        run() { run_into "" "$@"; }
        run_into() {
            local into=$1
            shift
            "${program[@]}" "$@" <"/dev/null" >"$work/stdout" 2>"$work/stderr"
            local status=$?
            {
                echo "\$ ostrevale-cli $*"
                echo "[exit status $status]"
                if [ -z "$into" ]; then cat "$work/stdout"; fi
                echo "[stderr]"
                cat "$work/stderr"
            } >>"$folder.transcript"
            if [ -n "$into" ]; then cp "$work/stdout" "$into"; fi
        }
        script
    )
}

# Wine makes its prefix on the first start and may say so: not part of any output.
"${runner[@]}" "$windows_cli" --version >/dev/null 2>&1

run_in "$work/linux" "$linux_cli"
run_in "$work/windows" "${runner[@]}" "$windows_cli"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

linux_files=$(cd "$work/linux" && find . | LC_ALL=C sort)
windows_files=$(cd "$work/windows" && find . | LC_ALL=C sort)
if [ "$linux_files" != "$windows_files" ]; then
    fail "the programs left different files"
    diff <(echo "$linux_files") <(echo "$windows_files") >&2
fi
compared=0
while IFS= read -r f; do
    [ -f "$work/linux/$f" ] && [ -f "$work/windows/$f" ] || continue
    compared=$((compared + 1))
    cmp "$work/linux/$f" "$work/windows/$f" >&2 || fail "$f differs"
done <<<"$linux_files"

if ! diff -u --label linux --label windows <(tr -d '\r' <"$work/linux.transcript") \
    <(tr -d '\r' <"$work/windows.transcript") >&2; then
    fail "the programs printed different output or exit statuses"
fi
commands=$(grep -c '^\$ ostrevale-cli' "$work/linux.transcript")
# A script that ran nothing compares equal too.
[ "$commands" -gt 60 ] || fail "only $commands commands ran"
grep -q '^\[exit status 0\]' "$work/windows.transcript" || fail "no command of the Windows program succeeded"

if [ "$failures" -gt 0 ]; then
    echo "$failures difference(s) between the Linux and the Windows program" >&2
    exit 1
fi
echo "same bytes: $commands commands, $compared files identical, the same output and exit statuses"
