#!/usr/bin/env bash
# Checks the include rules of the source tree; prints each breach and fails if any.
#
#   scripts/check-includes.sh [repository root]
#
# 1. Only the Qt layer knows Qt: no file outside src/qt/ and src/main.cpp includes a Qt
#    header (<Q...>, <qt...>, or a lower-case <q....h>). The unit tests and benchmarks outside tests/qt/ and
#    bench/qt/ run without a display and keep to the same rule.
# 2. The program never reaches into the Qt layer: outside src/qt/ and src/main.cpp no
#    file includes "qt/...".
# 3. The program's folders are layered, lowest first:
#
#      pictureformat < forms < platform < browserview < showlist < imageview < slideshow
#            < thumbnails < setaside < keyboard < help < mainwindow
#
#    pictureformat/ is the format parsers (the headers of picture files), which the Qt
#    layer calls and which need nothing of the program.
#
#    A file in one of them includes headers of its own folder and of folders below it
#    only. A subsystem that needs one above it is handed a callback instead, so no
#    subsystem includes the window (mainwindow/) and no include cycle can form. A new
#    folder under src/ takes its place in LAYERS below before its files may include
#    anything of the program.
# 4. Inside the Qt layer (src/qt/), nothing includes the window (mainwindow/): the Qt
#    layer shows the control model and reads it through forms/, never through Form1.
# 5. The binders (src/qt/binders/) reach the Qt browser view only through its public
#    headers, listed in BROWSER_PUBLIC below, besides browserview/; the engine behind
#    them (src/qt/browser/) stays free to change. BROWSER_PENDING lists the includes
#    still waiting for a public header of their own, each with what it needs.
set -uo pipefail

root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root" || exit 2

LAYERS=(pictureformat forms platform browserview showlist imageview slideshow thumbnails setaside
        keyboard help mainwindow)
declare -A rank
for i in "${!LAYERS[@]}"; do
    rank[${LAYERS[$i]}]=$i
done

# The Qt browser view's public headers, for the binders: the view, the picture loader of
# the image box, the pipeline the platform hands to both and the one rule that sizes a
# decode request.
BROWSER_PUBLIC=(qt/browser/qt_browser_view.h qt/browser/picture_loader.h
                qt/browser/picture_pipeline.h qt/browser/decode_sizing.h)

failures=0
breach() {
    echo "$1"
    failures=$((failures + 1))
}

# Every #include line of C++ files under the given folders, as path:line:text.
includes() {
    grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
        '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$@" 2>/dev/null
}

# 1. Qt headers.
while IFS= read -r hit; do
    case "$hit" in
        src/qt/* | src/main.cpp:* | tests/qt/* | bench/qt/*) continue ;;
    esac
    breach "$hit: a Qt header outside the Qt layer"
done < <(includes src tests bench | grep -E '#[[:space:]]*include[[:space:]]*<(Q[A-Za-z]|qt|q[a-z0-9_]*\.h>)')

# 2 and 3. The program's own headers, by folder.
while IFS= read -r hit; do
    file="${hit%%:*}"
    case "$file" in
        src/qt/* | src/main.cpp) continue ;;
    esac
    [[ "$hit" =~ include[[:space:]]*\"([^\"]*)\" ]] || continue
    header="${BASH_REMATCH[1]}"
    target="${header%%/*}"
    [[ "$header" == */* ]] || continue  # a header beside the file, in its own folder
    if [[ "$target" == qt ]]; then
        breach "$hit: the program includes the Qt layer"
        continue
    fi
    folder="${file#src/}"
    folder="${folder%%/*}"
    if [[ -z "${rank[$folder]+x}" ]]; then
        breach "$hit: src/$folder/ has no place in the layers of scripts/check-includes.sh"
        continue
    fi
    if [[ -z "${rank[$target]+x}" ]]; then
        breach "$hit: \"$header\" is not in a folder of the program"
        continue
    fi
    if ((rank[$target] > rank[$folder])); then
        breach "$hit: $folder/ includes $target/, which lies above it"
    fi
done < <(includes src | grep -E '#[[:space:]]*include[[:space:]]*"')

# 4 and 5. Inside the Qt layer.
while IFS= read -r hit; do
    file="${hit%%:*}"
    [[ "$hit" =~ include[[:space:]]*\"([^\"]*)\" ]] || continue
    header="${BASH_REMATCH[1]}"
    if [[ "$header" == mainwindow/* ]]; then
        breach "$hit: the Qt layer includes the window"
        continue
    fi
    [[ "$file" == src/qt/binders/* && "$header" == qt/browser/* ]] || continue
    allowed=0
    for public in "${BROWSER_PUBLIC[@]}"; do
        [[ "$header" == "$public" ]] && allowed=1
    done
    ((allowed)) || breach "$hit: a binder includes the browser view's engine, not its public headers"
done < <(includes src/qt | grep -E '#[[:space:]]*include[[:space:]]*"')

if ((failures > 0)); then
    echo "check-includes: $failures breach(es) of the include rules" >&2
    exit 1
fi
echo "check-includes: the include rules hold"
