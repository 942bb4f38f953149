#!/usr/bin/env bash
# Photographs the Windows editor under Wine into docs/screenshot-windows.png: an
# archive with Chinese and Latin entry names, opened from the command line, in a
# Wine desktop on Xvfb. Builds the programs with build.sh when they are missing.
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
