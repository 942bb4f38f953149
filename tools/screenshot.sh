#!/usr/bin/env bash
# Runs the real editor window under Xvfb and photographs it into docs/:
#   docs/screenshot-table.png     a generated archive of 400 entries, sorted by size
#                                 (descending) and filtered by "txd|车辆", two rows selected
#   docs/screenshot-progress.png  the progress dialog halfway through importing 3,000 files
#   docs/screenshot-editing.png   the 编辑 menu open over a filtered table, with the status
#                                 bar's figures (entries shown, version, space to reclaim)
#   docs/screenshot-details-texture.png  the details pane: a texture with alpha over the checkerboard
#   docs/screenshot-details-model.png    the details pane: a model missing two textures
#   docs/screenshot-details-text.png     the details pane: a text entry
# Needs xvfb, xauth and imagemagick (import) besides the build packages.
# Numbers are grouped as the locale in SCREENSHOT_LANG (default zh_CN.UTF-8) does it;
# Qt takes the number format from LANG even where glibc lacks that locale.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build/screenshot"

for tool in xvfb-run xauth import; do
    command -v "$tool" >/dev/null || { echo "missing $tool: apt-get install xvfb xauth imagemagick" >&2; exit 1; }
done

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DOSTREVALE_BUILD_TESTS=OFF -DOSTREVALE_BUILD_SCREENSHOT=ON >/dev/null
cmake --build "$build" -j 2 --target ostrevale_screenshot

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$here/docs"

run() {
    env -u LC_ALL -u LC_NUMERIC LANG="${SCREENSHOT_LANG:-zh_CN.UTF-8}" QT_QPA_PLATFORM=xcb \
        xvfb-run -a -s "-screen 0 1024x768x24" \
        "$build/tools/screenshot/ostrevale_screenshot" "$@"
}

modes=("${@:-table progress editing details-texture details-model details-text}")
for mode in ${modes[*]}; do
    mkdir -p "$work/$mode"
    run "$mode" "$work/$mode" "$here/docs/screenshot-$mode.png"
    echo "wrote docs/screenshot-$mode.png"
done
