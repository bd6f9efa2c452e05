#!/usr/bin/env bash
# Renders the application icon's PNGs from its SVG with rsvg-convert (librsvg2-bin).
# The PNGs are committed, so building needs no SVG renderer.
#   scripts/render-icons.sh          writes them under data/icons/hicolor/
#   scripts/render-icons.sh --check  fails when a committed PNG is not the SVG's rendering
set -euo pipefail
cd "$(dirname "$0")/.."
id=io.github.quadrivo.Quadrivo
svg=data/icons/hicolor/scalable/apps/$id.svg
sizes=(16 24 32 48 64 128 256 512)

check=false
[ "${1:-}" = --check ] && check=true
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

status=0
for size in "${sizes[@]}"; do
    out=data/icons/hicolor/${size}x${size}/apps/$id.png
    rsvg-convert -w "$size" -h "$size" "$svg" -o "$tmp/$size.png"
    if $check; then
        if ! cmp -s "$tmp/$size.png" "$out"; then
            echo "stale or missing: $out (run scripts/render-icons.sh)" >&2
            status=1
        fi
    else
        mkdir -p "$(dirname "$out")"
        cp "$tmp/$size.png" "$out"
    fi
done
exit $status
