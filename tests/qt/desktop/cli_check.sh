#!/usr/bin/env bash
# The command line of the real program, as a user types it in a terminal.
# Usage: cli_check.sh PATH_TO_QUADRIVO. Exit 0 pass, 1 fail.
set -u
program=$(realpath "${1:?usage: cli_check.sh PATH_TO_QUADRIVO}")
here=$(cd "$(dirname "$0")" && pwd)
workdir=$(mktemp -d)
. "$here/session.sh"
trap 'stop_program; rm -rf "$workdir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Help, version and a wrong option need no display: none is given, so a window (or
# even a connection to a display) would make these fail.
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@"; }

out=$(nodisplay --help 2>"$workdir/err"); rc=$?
[ $rc -eq 0 ] || fail "--help exit code $rc"
[[ $out == "Uso: quadrivo [opzioni] [FILE | CARTELLA | URL]"* ]] || fail "--help printed: $out"
[[ $out == *"--version"* ]] || fail "--help does not list --version"
[ -s "$workdir/err" ] && fail "--help wrote to stderr: $(cat "$workdir/err")"
[ "$(nodisplay -h)" = "$out" ] || fail "-h differs from --help"

out=$(nodisplay --version); rc=$?
[ $rc -eq 0 ] || fail "--version exit code $rc"
[[ $out =~ ^Quadrivo\ [0-9]+\.[0-9]+ ]] || fail "--version printed: $out"

out=$(nodisplay --frobnicate 2>"$workdir/err"); rc=$?
[ $rc -ne 0 ] || fail "an unknown option exited 0"
[ -z "$out" ] || fail "an unknown option wrote to stdout: $out"
[ "$(head -n 1 "$workdir/err")" = "quadrivo: opzione sconosciuta: --frobnicate" ] ||
    fail "unknown option, stderr: $(cat "$workdir/err")"
grep -q '^Uso: quadrivo' "$workdir/err" || fail "no usage after the unknown option"

# An address that could not name a file (an escaped NUL) is refused before any window.
mkdir -p "$workdir/nul"
: >"$workdir/nul/b1.jpg"
out=$(nodisplay "file://$workdir/nul/b1.jpg%00.txt" 2>"$workdir/err"); rc=$?
[ $rc -eq 2 ] || fail "an address with %00 exited $rc"
[ "$(head -n 1 "$workdir/err")" = "quadrivo: indirizzo che non può nominare un file: file://$workdir/nul/b1.jpg%00.txt" ] ||
    fail "an address with %00, stderr: $(cat "$workdir/err")"

# The window, on Qt's offscreen platform, read through the program's test report.
export QT_QPA_PLATFORM=offscreen
make_pictures "$workdir/gite" 3 "$here/data/picture.jpg"
mv "$workdir/gite/p2.jpg" "$workdir/gite/q 2.jpg"

# A folder: its first picture.
start_program "$workdir/gite"
wait_report "Slab1=Tot=3" || fail "a folder argument does not load the folder"
wait_report "labelShow=$workdir/gite/p1.jpg" || fail "a folder argument does not show its first picture"
# The window carries the icon and names its desktop entry, so a taskbar groups the two.
wait_report "desktopFileName=io.github.quadrivo.Quadrivo" || fail "the desktop file name"
grep -q '^iconSizes=[1-9]' "$workdir/report" || fail "the window has no icon"
send "key Return"
wait_report "Slab2=Att=2" || fail "Enter does not step"
finish_program || fail "closing after a folder argument"

# A file URL, as a file manager passes it: the file it names, its folder loaded.
start_program "file://$workdir/gite/q%202.jpg"
wait_report "Slab1=Tot=3" || fail "a file:// argument does not load the folder"
wait_report "labelShow=$workdir/gite/q 2.jpg" || fail "a file:// argument does not show its file"
finish_program || fail "closing after a file:// argument"

# A relative name that Qt would take for its own option is the file it names.
cp "$here/data/picture.jpg" "$workdir/gite/-style=foto.jpg"
cd "$workdir/gite" || exit 1
start_program -style=foto.jpg
cd / || exit 1
wait_report "Slab1=Tot=4" && wait_report "labelShow=$workdir/gite/-style=foto.jpg" ||
    fail "-style=foto.jpg is not opened as the file it names"
finish_program || fail "closing after -style=foto.jpg"

# After "--" an option of the program is a name too.
cp "$here/data/picture.jpg" "$workdir/gite/--version.jpg"
start_program -- "$workdir/gite/--version.jpg"
wait_report "labelShow=$workdir/gite/--version.jpg" || fail "-- does not make the next argument a file"
finish_program || fail "closing after --"

if [ $failures -ne 0 ]; then
    echo "--- program output"
    cat "$workdir/program.log"
    exit 1
fi
echo "command line: all checks passed"
