#!/usr/bin/env bash
# HiDPI: the real program under X (Xvfb) at QT_SCALE_FACTOR=1 on a 1280x1024 screen and
# at QT_SCALE_FACTOR=2 on a 2560x2048 one, the same screen in device-independent pixels.
# The window's layout must be the same in those pixels (its proportions kept) and its
# drawing twice as many device pixels. Screenshots of both land in OUTPUT_DIR. (That a
# picture is drawn from device pixels is device_pixels_test.)
# Usage: hidpi_check.sh PATH_TO_QUADRIVO OUTPUT_DIR. Exit 0 pass, 1 fail, 77 skipped.
set -u
program=$(realpath "${1:?usage: hidpi_check.sh PATH_TO_QUADRIVO OUTPUT_DIR}")
output=${2:?usage: hidpi_check.sh PATH_TO_QUADRIVO OUTPUT_DIR}
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3

skip() { echo "SKIP: $*"; exit 77; }
command -v xvfb-run >/dev/null 2>&1 || skip "xvfb-run is not installed"
[ -x "$python" ] || skip "python3 is not installed"

if [ -n "${QUADRIVO_HIDPI_SCALE:-}" ]; then
    # Inside the X server of one scale: run, grab, report.
    scale=$QUADRIVO_HIDPI_SCALE
    workdir=$QUADRIVO_HIDPI_WORKDIR
    . "$here/session.sh"
    trap stop_program EXIT
    export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale
    start_program "$workdir/pictures"
    wait_report "Slab1=Tot=2" || exit 1
    # The decodes run off the user-interface thread: grab until the picture is drawn
    # (or 30 s have passed; the parent judges the last grab).
    for _ in $(seq 60); do
        send "grab $workdir/scale$scale.ppm"
        sleep 0.5
        [ -s "$workdir/scale$scale.ppm" ] &&
            "$python" "$here/hidpi_measure.py" drawn "$workdir/scale$scale.ppm" \
                "$workdir/report" "$scale" && break
    done
    send "grab $output/window-scale$scale.png"
    cp "$workdir/report" "$workdir/report$scale"
    finish_program
    exit $?
fi

workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
mkdir -p "$output" "$workdir/pictures"
"$python" "$here/hidpi_measure.py" square "$workdir/pictures/a.bmp" || exit 1
cp "$here/data/picture.jpg" "$workdir/pictures/b.jpg"

for scale in 1 2; do
    QUADRIVO_HIDPI_SCALE=$scale QUADRIVO_HIDPI_WORKDIR=$workdir \
        xvfb-run -a -s "-screen 0 $((1280 * scale))x$((1024 * scale))x24" "$0" "$program" "$output" ||
        { echo "FAIL: the run at scale $scale"; cat "$workdir/program.log"; exit 1; }
done
"$python" "$here/hidpi_measure.py" compare "$workdir" || exit 1
echo "HiDPI: the same layout at scale 1 and 2, drawn in device pixels; screenshots in $output"
