#!/usr/bin/env bash
# HiDPI: the real program at QT_SCALE_FACTOR=1 on a 1280x1024 output and at
# QT_SCALE_FACTOR=2 on a 2560x2048 one, the same screen in device-independent pixels
# (a headless Weston without a panel, and Qt drawing no title bar, so the maximised
# window is the whole output at both scales). The window's layout must be the same in those pixels (its
# proportions kept), its drawing twice as many device pixels each way, and the picture
# the same in the same place. Screenshots of both land in OUTPUT_DIR. (That a scaled
# picture is decoded for its device pixels is device_pixels_test.)
# Usage: hidpi_check.sh PATH_TO_QUADRIVO OUTPUT_DIR. Exit 0 pass, 1 fail, 77 skipped.
set -u
program=$(realpath "${1:?usage: hidpi_check.sh PATH_TO_QUADRIVO OUTPUT_DIR}")
output=${2:?usage: hidpi_check.sh PATH_TO_QUADRIVO OUTPUT_DIR}
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3

skip() { echo "SKIP: $*"; exit 77; }
command -v weston >/dev/null 2>&1 || skip "weston is not installed"
[ -x "$python" ] || skip "python3 is not installed"
qt_plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
ls "$qt_plugins"/platforms/libqwayland-*.so >/dev/null 2>&1 || skip "qt6-wayland is not installed"

workdir=$(mktemp -d)
. "$here/session.sh"
trap 'stop_program; stop_weston; rm -rf "$workdir"' EXIT
export XDG_RUNTIME_DIR=$workdir/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY
export QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=quadrivo-hidpi QT_WAYLAND_DISABLE_WINDOWDECORATION=1
printf '[shell]\npanel-position=none\nlocking=false\n' >"$workdir/weston.ini"
# Wayland's own exit leaks stay out of a sanitizer run, as in weston_check.sh.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

mkdir -p "$output" "$workdir/pictures"
"$python" "$here/hidpi_measure.py" square "$workdir/pictures/a.bmp" || exit 1
cp "$here/data/picture.jpg" "$workdir/pictures/b.jpg"

for scale in 1 2; do
    start_weston $((1280 * scale)) $((1024 * scale)) 1 --config="$workdir/weston.ini"
    QT_SCALE_FACTOR=$scale start_program "$workdir/pictures"
    ok=true
    wait_report "Slab1=Tot=2" && wait_report "window=1280x1024" &&
        wait_report "devicePixelRatio=$scale" || ok=false
    # The decodes run off the user-interface thread: grab until the picture is drawn.
    drawn=false
    for _ in $(seq 60); do
        $ok || break
        rm -f "$workdir/scale$scale.ppm"
        send "grab $workdir/scale$scale.ppm"
        for _ in $(seq 50); do [ -s "$workdir/scale$scale.ppm" ] && break; sleep 0.1; done
        if "$python" "$here/hidpi_measure.py" drawn "$workdir/scale$scale.ppm" \
            "$workdir/report" "$scale"; then
            drawn=true
            break
        fi
        sleep 0.5
    done
    $drawn || { echo "FAIL: the picture is never drawn at scale $scale"; ok=false; }
    $ok && send "grab $output/window-scale$scale.png"
    cp "$workdir/report" "$workdir/report$scale" 2>/dev/null
    $ok && finish_program || ok=false
    stop_program
    stop_weston
    if ! $ok; then
        echo "FAIL: the run at scale $scale"
        cat "$workdir/program.log"
        exit 1
    fi
done
"$python" "$here/hidpi_measure.py" compare "$workdir" || exit 1
echo "HiDPI: the same layout at scale 1 and 2, drawn in device pixels; screenshots in $output"
