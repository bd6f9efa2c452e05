#!/usr/bin/env bash
# The strip of 40 JPEGs of 6000 x 4000 with the desktop's thumbnail cache empty (cold)
# and then filled by that first run (warm): F2 until every thumbnail in view is drawn.
# Each round starts from an empty cache of its own; the pictures are generated once.
#   make build && bench/thumb_cache.sh [rounds, default 3] [corpus folder]
set -euo pipefail
cd "$(dirname "$0")/.."
bench=./build/bench/qt/bench_thumb_strip
rounds=${1:-3}
corpus=${2:-/tmp/quadrivo-thumb-corpus}/40
[ -x "$bench" ] || { echo "build first: make build" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
"$bench" --make-corpus "$corpus" 40
cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT
for round in $(seq "$rounds"); do
  rm -rf "$cache/thumbnails"
  for run in cold warm; do
    printf '%s %s: ' "$round" "$run"
    XDG_CACHE_HOME=$cache "$bench" "$corpus"
  done
done
