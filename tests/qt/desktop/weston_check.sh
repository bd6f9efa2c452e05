#!/usr/bin/env bash
# The real program on Wayland: a headless Weston compositor of its own, the program on
# Qt's Wayland platform on a generated folder. It loads, steps, goes full screen and
# back, and quits with exit code 0, read through its test report. Weston runs once at
# scale 1 and once at scale 2.
# Usage: weston_check.sh PATH_TO_QUADRIVO. Exit 0 pass, 1 fail, 77 skipped (a tool missing).
set -u
program=$(realpath "${1:?usage: weston_check.sh PATH_TO_QUADRIVO}")
here=$(cd "$(dirname "$0")" && pwd)

skip() { echo "SKIP: $*"; exit 77; }
command -v weston >/dev/null 2>&1 || skip "weston is not installed"
qt_plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
ls "$qt_plugins"/platforms/libqwayland-*.so >/dev/null 2>&1 || skip "Qt's Wayland platform (qt6-wayland) is not installed"

workdir=$(mktemp -d)
. "$here/session.sh"
cleanup() {
    stop_program
    stop_weston
    rm -rf "$workdir"
}
trap cleanup EXIT

# A runtime directory of this test's own: the compositor's socket lives there.
export XDG_RUNTIME_DIR=$workdir/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY
export QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=quadrivo-test
# Under the sanitizers: libwayland-client and Qt's Wayland plugin leave a few hundred
# bytes unfreed at exit, which is theirs, not the program's; the leak check stays on for
# every other run of the program.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

make_pictures "$workdir/gite" 4 "$here/data/picture.jpg"
failures=0
for scale in 1 2; do
    start_weston 1280 1024 "$scale"
    start_program "$workdir/gite/p2.jpg"
    ok=true
    wait_report "platform=wayland" || ok=false
    $ok && wait_report "Slab1=Tot=4" || ok=false
    $ok && wait_report "Slab2=Att=2" || ok=false
    $ok && wait_report "devicePixelRatio=$scale" || ok=false
    # Keys as the user types them: Enter forward, Backspace back, Esc full screen.
    $ok && send "key Return" && wait_report "Slab2=Att=3" || ok=false
    $ok && send "key Backspace" && wait_report "Slab2=Att=2" || ok=false
    # Full screen is the compositor's to grant: the window asks, and once granted it
    # covers the output (1280 x 1024 at either scale); leaving gives the window back.
    $ok && send "key Escape" && wait_report "fullScreen=1" || ok=false
    $ok && wait_report "window=1280x1024" || ok=false
    $ok && send "key Return" && wait_report "Slab2=Att=3" || ok=false
    $ok && send "key Escape" && wait_report "fullScreen=0" || ok=false
    $ok && finish_program || ok=false
    if ! $ok; then
        echo "FAIL at scale $scale"
        echo "--- program output"
        cat "$workdir/program.log"
        failures=$((failures + 1))
        stop_program
    else
        echo "wayland at scale $scale: loaded, stepped, full screen and back, quit with 0"
    fi
    stop_weston
done
[ $failures -eq 0 ]
