#!/usr/bin/env bash
# The strip of 40 JPEGs of 6000 x 4000 with an empty desktop thumbnail cache, once as
# generated and once with a 160 x 107 JPEG embedded in each one's EXIF segment, as most
# cameras store it: F2 until every thumbnail in view is drawn, the two runs alternating.
# Needs ImageMagick's convert to make the small pictures (once).
#   make build && bench/thumb_embedded.sh [rounds, default 3] [corpus folder]
set -euo pipefail
cd "$(dirname "$0")/.."
bench=./build/bench/qt/bench_thumb_strip
rounds=${1:-3}
plain=${2:-/tmp/quadrivo-thumb-corpus}/40
embedded=${plain}-embedded
[ -x "$bench" ] || { echo "build first: make build" >&2; exit 1; }
command -v convert >/dev/null || { echo "needs ImageMagick's convert" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
"$bench" --make-corpus "$plain" 40
if [ ! -e "$embedded/.complete" ]; then
  mkdir -p "$embedded"
  for f in "$plain"/*.jpg; do
    convert "$f" -resize '160x107!' -quality 85 "$embedded/small.jpg"
    python3 - "$f" "$embedded/small.jpg" "$embedded/$(basename "$f")" <<'PY'
import struct, sys
picture, small, out = (open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read(), sys.argv[3])
# TIFF, little-endian: IFD0 with the orientation, IFD1 naming the small JPEG right after it.
start = 8 + 2 + 12 + 4 + 2 + 3 * 12 + 4
t = b"II" + struct.pack("<HI", 42, 8)
t += struct.pack("<H", 1) + struct.pack("<HHIHH", 0x0112, 3, 1, 1, 0) + struct.pack("<I", 26)
t += struct.pack("<H", 3) + struct.pack("<HHIHH", 0x0103, 3, 1, 6, 0)
t += struct.pack("<HHII", 0x0201, 4, 1, start) + struct.pack("<HHII", 0x0202, 4, 1, len(small))
t += struct.pack("<I", 0) + small
body = b"Exif\0\0" + t
open(out, "wb").write(picture[:2] + b"\xFF\xE1" + struct.pack(">H", len(body) + 2) + body + picture[2:])
PY
  done
  rm -f "$embedded/small.jpg"
  touch "$embedded/.complete"
fi
cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT
for round in $(seq "$rounds"); do
  for corpus in "$plain" "$embedded"; do
    rm -rf "$cache/thumbnails"
    printf '%s %s: ' "$round" "$(basename "$corpus")"
    XDG_CACHE_HOME=$cache "$bench" "$corpus"
  done
done
