#!/usr/bin/env bash
# The real program on Wayland: a headless Weston compositor of its own, the program on
# Qt's Wayland platform on a generated folder. It loads, steps and quits with exit code
# 0, read through its test report. Weston runs once at scale 1 and once at scale 2.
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
weston_pid=
cleanup() {
    stop_program
    if [ -n "$weston_pid" ]; then
        kill "$weston_pid" 2>/dev/null
        wait "$weston_pid" 2>/dev/null
    fi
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

start_weston() {
    weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --idle-time=0 \
        --width=1280 --height=1024 --scale="$1" >"$workdir/weston.log" 2>&1 &
    weston_pid=$!
    for _ in $(seq 100); do
        [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && return 0
        kill -0 "$weston_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "FAIL: weston did not start"
    cat "$workdir/weston.log"
    exit 1
}

stop_weston() {
    kill "$weston_pid" 2>/dev/null
    wait "$weston_pid" 2>/dev/null
    weston_pid=
    rm -f "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY.lock"
}

make_pictures "$workdir/gite" 4 "$here/data/picture.jpg"
failures=0
for scale in 1 2; do
    start_weston "$scale"
    start_program "$workdir/gite/p2.jpg"
    ok=true
    wait_report "platform=wayland" || ok=false
    $ok && wait_report "Slab1=Tot=4" || ok=false
    $ok && wait_report "Slab2=Att=2" || ok=false
    $ok && wait_report "devicePixelRatio=$scale" || ok=false
    $ok && send "menu menuSAvanti" && wait_report "Slab2=Att=3" || ok=false
    $ok && send "menu menuSIndietro" && wait_report "Slab2=Att=2" || ok=false
    $ok && finish_program || ok=false
    if ! $ok; then
        echo "FAIL at scale $scale"
        echo "--- program output"
        cat "$workdir/program.log"
        failures=$((failures + 1))
        stop_program
    else
        echo "wayland at scale $scale: loaded, stepped, quit with 0"
    fi
    stop_weston
done
[ $failures -eq 0 ]
