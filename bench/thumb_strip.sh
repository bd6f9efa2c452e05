#!/usr/bin/env bash
# The thumbnail strip over folders of 100, 2,000 and 10,000 24-megapixel JPEGs: the time
# until its first screen is painted, after jumps to the middle and the end, and the peak
# memory. The corpus is generated once (about 4 GB for the three folders) and kept.
#   make build && bench/thumb_strip.sh [corpus folder, default /tmp/quadrivo-thumb-corpus]
set -euo pipefail
cd "$(dirname "$0")/.."
bench=./build/bench/qt/bench_thumb_strip
corpus=${1:-/tmp/quadrivo-thumb-corpus}
[ -x "$bench" ] || { echo "build first: make build" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
for n in 100 2000 10000; do
  "$bench" --make-corpus "$corpus/$n" "$n"
done
for n in 100 2000 10000; do
  "$bench" "$corpus/$n"
done
