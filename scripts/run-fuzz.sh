#!/usr/bin/env bash
# Runs each fuzz target of a fuzz build for the given time, from the committed seeds, and
# prints per target the executions and the coverage libFuzzer reports (its cov: line).
# A finding stops with the target's report; its input is left in <build>/artifacts/.
#
#   scripts/run-fuzz.sh <fuzz build dir> <seconds per target>
set -uo pipefail
build="$1"
seconds="${2:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
targets=(fuzz_picture_header fuzz_file_url fuzz_page_markup fuzz_command_line fuzz_natural_jpeg
         fuzz_name_order)

mkdir -p "$build/artifacts" "$build/corpus"
failed=0
summary=()
for t in "${targets[@]}"; do
    # The corpus grows in the build tree; the committed seeds stay as they are.
    work="$build/corpus/$t"
    mkdir -p "$work"
    log="$build/$t.log"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 -max_len=65536 \
        -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/artifacts/$t-" \
        "$work" "$root/fuzz/corpus/$t" >"$log" 2>&1
    rc=$?
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1)
    cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
    line="$t: ${execs:-?} executions, ${cov:-cov: ?}"
    if [ "$rc" -ne 0 ]; then
        line="$line: FAILED (exit $rc, see $log)"
        failed=1
        tail -n 40 "$log"
    fi
    echo "$line"
    summary+=("$line")
done
echo "--- fuzzing, ${seconds}s per target"
printf '%s\n' "${summary[@]}"
exit "$failed"
