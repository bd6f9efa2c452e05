#!/bin/sh
# The whole program on a big folder, offscreen: from exec to the first picture named in
# the window (labelShow and "Att=1" in the test report), the peak RSS then and 3 s later,
# and the time of one forward step (Return) after the load; with a count, then as many
# set-asides (A), each timed to the next picture's path in the report.
#
#   bench/bench_load_folder_program.sh FOLDER [program] [set-asides]
#
# The set-aside files stay where they are: the program is stopped, not closed, so the
# closing question about them is never asked.
# FOLDER holds pictures named so that its first entry is a real picture (for instance
# one JPEG hard-linked as IMG_0000000.jpg beside empty files IMG_0000001.jpg ...).
set -eu
folder=$1
program=${2:-./build/quadrivo}
asides=${3:-0}
first=$(ls "$folder" | LC_ALL=C sort | head -1)
report=$(mktemp)
fifo=$(mktemp -u)
mkfifo "$fifo"
now_ms() { date +%s%3N; }
field() { sed -n "s/^$1=//p" "$report" 2>/dev/null; }
hwm() { sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\).*/\1/p' /proc/$pid/status; }
t0=$(now_ms)
QT_QPA_PLATFORM=offscreen QUADRIVO_TEST_REPORT=$report "$program" "$folder/$first" <"$fifo" >/dev/null 2>&1 &
pid=$!
exec 3>"$fifo"
until [ "$(field Slab2)" = "Att=1" ] && [ -n "$(field labelShow)" ]; do
    kill -0 $pid 2>/dev/null || { echo "program ended"; exit 1; }
    sleep 0.005
done
t1=$(now_ms)
echo "$(field Slab1) first picture after $((t1 - t0)) ms, peak RSS $(($(hwm) / 1024)) MB"
sleep 3
echo "3 s later: peak RSS $(($(hwm) / 1024)) MB"
t2=$(now_ms)
echo "key Return" >&3
until [ "$(field Slab2)" = "Att=2" ]; do sleep 0.002; done
t3=$(now_ms)
echo "one step: $((t3 - t2)) ms to Att=2 in the report"
if [ "$asides" -gt 0 ]; then
    times=""
    for _ in $(seq "$asides"); do
        before=$(field labelShow)
        t4=$(now_ms)
        echo "key A" >&3
        until [ "$(field labelShow)" != "$before" ]; do sleep 0.002; done
        times="$times $(($(now_ms) - t4))"
    done
    echo "set-asides (A) to the next picture's path, ms:$times"
    kill $pid
    exec 3>&-
    wait $pid || true
    rm -f "$report" "$fifo"
    exit 0
fi
echo close >&3
exec 3>&-
wait $pid || true
rm -f "$report" "$fifo"
