#!/usr/bin/env bash
# Photographs the Windows editor under Wine, in a Wine desktop on Xvfb:
#   docs/screenshot-windows.png   an archive with Chinese and Latin entry names,
#                                 opened from the command line
#   docs/screenshot-windows-MODE.png  the window as the screenshot driver of
#                                 tools/screenshot.sh leaves it, built for Windows:
#                                 the new menus (editing = 编辑 with the status bar's
#                                 figures, menu-file, menu-operations, menu-view) and the
#                                 details pane (details-texture, details-model, details-text)
# Arguments choose modes of the driver (all by default; "none" for the first picture only).
# Builds the programs with build.sh when they are missing.
# Needs xvfb, xauth and imagemagick (import) besides the Windows packages.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
source tools/deps.sh
source tools/windows/env.sh
ostrevale_install xvfb xauth x11-utils imagemagick fonts-wqy-microhei

version=$(sed -n 's/^project(ostrevale VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
stage=build/windows/ostrevale-$version-win64
[ -x "$stage/ostrevale.exe" ] || tools/windows/build.sh >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
wine=$(ostrevale_wine)
server="$(dirname "$wine")/wineserver"
[ -x "$server" ] || server=wineserver

# The same bytes every time: entry bodies from a fixed pattern.
mkdir -p "$work/模组/files"
for name in 车辆 地图 人物 武器 bus infernus; do
    head -c $((3000 + ${#name} * 700)) /dev/zero | tr '\0' 'x' >"$work/模组/files/$name.dff"
    head -c $((5000 + ${#name} * 900)) /dev/zero | tr '\0' 'y' >"$work/模组/files/$name.txd"
done
cli=("$wine" "$root/$stage/ostrevale-cli.exe")
(cd "$work/模组" && "${cli[@]}" create --version 2 gta3.img && "${cli[@]}" add -q gta3.img files)

# A Wine desktop of its own draws the window's frame and title, which a bare Xvfb does not.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    cd "$1/模组"
    "$2" explorer /desktop=OSTREVALE,1000x700 "$3" gta3.img &
    for _ in $(seq 60); do
        sleep 1
        xwininfo -root -tree 2>/dev/null | grep -q "gta3.img" && break
    done
    sleep 3
    import -window root -crop 1000x700+0+0 "$4"
    "$5" -k' _ "$work" "$wine" "$root/$stage/ostrevale.exe" "$root/docs/screenshot-windows.png" "$server"
echo "wrote docs/screenshot-windows.png"

modes=("${@:-editing menu-file menu-operations menu-view details-texture details-model details-text}")
[ "${modes[*]}" = none ] && exit 0
ostrevale_win_prepare screenshot.sh 1
cmake -S . -B build/windows -DOSTREVALE_BUILD_SCREENSHOT=ON >/dev/null
cmake --build build/windows -j "$(nproc)" --target ostrevale_screenshot >&2
driver=$root/build/windows/tools/screenshot/ostrevale_screenshot.exe

# The driver, a Windows program, cannot run import: it writes the crop into
# handshake/ready and waits for handshake/taken, which this side writes after
# photographing the Wine desktop.
for mode in ${modes[*]}; do
    mkdir -p "$work/$mode/handshake"
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
        cd "$1"
        OSTREVALE_SCREENSHOT_HANDSHAKE=handshake "$2" explorer /desktop=OSTREVALE,1100x800 "$3" "$4" . out.png &
        driver=$!
        for _ in $(seq 120); do
            [ -f handshake/ready ] && break
            kill -0 $driver 2>/dev/null || break
            sleep 1
        done
        status=1
        if [ -f handshake/ready ]; then
            sleep 1
            import -window root -crop "$(cat handshake/ready)" +repage "$5" && status=0
            touch handshake/taken
        fi
        wait $driver || status=1
        "$6" -k
        exit $status' _ "$work/$mode" "$wine" "$driver" "$mode" "$root/docs/screenshot-windows-$mode.png" "$server"
    echo "wrote docs/screenshot-windows-$mode.png"
done
