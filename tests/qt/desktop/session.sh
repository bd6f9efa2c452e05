# Helpers for tests that run the real program and read it through its test report
# (QUADRIVO_TEST_REPORT): start it on a generated folder, wait for what its window
# shows, type keys, close it. Sourced by the check scripts; needs $program and $workdir.

session_pid=
session_in=

# A folder of n pictures p1.jpg .. pn.jpg (copies of one small JPEG the program decodes).
make_pictures() {
    local folder=$1 n=$2 picture=$3
    mkdir -p "$folder"
    for i in $(seq "$n"); do
        cp "$picture" "$folder/p$i.jpg"
    done
}

# start_program [ARGUMENT...]: the program with its commands on a fifo and its report in
# $workdir/report; its output goes to $workdir/program.log.
start_program() {
    rm -f "$workdir/report" "$workdir/in"
    mkfifo "$workdir/in"
    # Under the sanitizers, as for the Qt tests (tests/qt/asan_options.h): the leak check
    # does not follow dynamic thread-local blocks, whose size this toolchain's runtime
    # guesses wrongly for libjpeg.
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0 \
        QUADRIVO_TEST_REPORT="$workdir/report" "$program" "$@" <"$workdir/in" \
        >"$workdir/program.log" 2>&1 &
    session_pid=$!
    exec {session_in}>"$workdir/in"
}

# wait_report LINE: waits (30 s at most) until the report holds that exact line.
wait_report() {
    for _ in $(seq 300); do
        if [ -f "$workdir/report" ] && grep -qxF -- "$1" "$workdir/report"; then
            return 0
        fi
        if ! kill -0 "$session_pid" 2>/dev/null; then
            echo "FAIL: the program ended while waiting for: $1"
            return 1
        fi
        sleep 0.1
    done
    echo "FAIL: the report never showed: $1"
    echo "--- report"
    cat "$workdir/report" 2>/dev/null
    return 1
}

send() { echo "$*" >&"$session_in"; }

# finish_program: closes the window as its close button does; fails unless the program
# then ends by itself (30 s at most) with exit code 0.
finish_program() {
    send close
    exec {session_in}>&-
    for _ in $(seq 300); do
        kill -0 "$session_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$session_pid" 2>/dev/null; then
        echo "FAIL: the program did not end after close"
        kill "$session_pid"
        wait "$session_pid" 2>/dev/null
        session_pid=
        return 1
    fi
    wait "$session_pid"
    local rc=$?
    session_pid=
    if [ $rc -ne 0 ]; then
        echo "FAIL: the program ended with exit code $rc"
        return 1
    fi
}

stop_program() {
    [ -n "$session_in" ] && exec {session_in}>&- 2>/dev/null
    if [ -n "$session_pid" ]; then
        kill "$session_pid" 2>/dev/null
        wait "$session_pid" 2>/dev/null
    fi
    session_pid=
}

# start_weston WIDTH HEIGHT SCALE [OPTION...]: a headless Weston (desktop shell) on
# $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY, its output WIDTH x HEIGHT at SCALE; its log in
# $workdir/weston.log.
weston_pid=
start_weston() {
    local width=$1 height=$2 scale=$3
    shift 3
    weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --idle-time=0 \
        --width="$width" --height="$height" --scale="$scale" "$@" >"$workdir/weston.log" 2>&1 &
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
    [ -n "$weston_pid" ] || return 0
    kill "$weston_pid" 2>/dev/null
    wait "$weston_pid" 2>/dev/null
    weston_pid=
    rm -f "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY.lock"
}
