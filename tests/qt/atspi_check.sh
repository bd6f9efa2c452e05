#!/usr/bin/env bash
# Starts the real program under Xvfb, with a D-Bus session and an accessibility bus, and
# reads its window through AT-SPI as a screen reader would (atspi_read.py).
# Usage: atspi_check.sh PATH_TO_QUADRIVO. Exit 0 pass, 1 fail, 77 skipped (a tool missing).
set -u
program=${1:?usage: atspi_check.sh PATH_TO_QUADRIVO}
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3  # the system's, which has pyatspi

skip() { echo "SKIP: $*"; exit 77; }
command -v xvfb-run >/dev/null 2>&1 || skip "xvfb-run is not installed"
command -v dbus-run-session >/dev/null 2>&1 || skip "dbus-run-session is not installed"
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi-bus-launcher is not installed"
"$python" -c 'import pyatspi' >/dev/null 2>&1 || skip "python3-pyatspi is not installed"

if [ "${QUADRIVO_ATSPI_INNER:-}" != 1 ]; then
    export QUADRIVO_ATSPI_INNER=1
    exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$program"
fi

# Inside the session and the X server.
workdir=$(mktemp -d)
launcher_pid=
program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$workdir"
}
trap cleanup EXIT

/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
launcher_pid=$!
for _ in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress >/dev/null 2>&1; then
        break
    fi
    sleep 0.1
done

# The path box shows the directory the program starts in.
cd "$workdir" || exit 1
QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb \
    "$program" >"$workdir/program.log" 2>&1 &
program_pid=$!

"$python" "$here/atspi_read.py" --cwd "$(pwd -P)" --timeout 60
status=$?
if [ $status -ne 0 ]; then
    echo "--- program output"
    cat "$workdir/program.log"
fi
exit $status
