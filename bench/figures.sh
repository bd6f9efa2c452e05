#!/usr/bin/env bash
# The figures of big folders, the strip and a single photo for one build of the program,
# with feh in the same run, printed as one table:
# - on screen (bench_screen: its own Xvfb with openbox, a pixel probe): exec → first
#   picture in folders of 20,000, 100,000 and 1,000,000 files (640 x 480 JPEGs
#   hard-linked under sorted names), the RSS then and 5 s later, steps in those folders,
#   and exec → first picture of a single 6000 x 4000 photo, windowed; feh beside it;
# - offscreen, in the program's own process (bench_thumb_strip): F2 → every thumbnail in
#   view drawn for 40 photos of 24 megapixels with an empty thumbnail cache (cold) and
#   with the cache that run filled (warm), and for 10,000 of them the first screen after
#   F2, the longest block of the user-interface thread and the key A with the strip shown.
#
#   make build && bench/figures.sh [--program PATH] [--rounds N] [--corpus DIR]
#   make build && bench/figures.sh --commit REV [--keep] [--rounds N] ...
#
# --program PATH: the program to measure (default ./build/quadrivo); the strip bench is
#   the one built beside it (PATH's folder/bench/qt/bench_thumb_strip), as it links the
#   program's code. bench_screen is always this tree's, so that an older program is
#   measured the same way.
# --commit REV: builds REV first in a temporary worktree (/tmp/quadrivo-figures-REV, cmake
#   RelWithDebInfo with warnings as errors as `make build` does, JOBS=4 unless JOBS is set)
#   and measures that; the worktree is removed afterwards unless --keep.
# --rounds N (3): starts of each viewer per figure; medians, with the range in brackets.
# --corpus DIR (/tmp/quadrivo-bench-screen), --strip-corpus DIR (/tmp/quadrivo-thumb-corpus):
#   generated once and kept (about 4 GB for the strip's 10,000 photos; the million files
#   are hard links).
# --big LIST (20000,100000,1000000): the folder sizes.
# Needs xvfb, openbox, imagemagick and feh (apt-get install); make test needs none of them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

program=
commit=
keep=0
rounds=3
corpus=/tmp/quadrivo-bench-screen
strip_corpus=/tmp/quadrivo-thumb-corpus
big=20000,100000,1000000
while [ $# -gt 0 ]; do
  case $1 in
    --program) program=$2; shift 2 ;;
    --commit) commit=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --rounds) rounds=$2; shift 2 ;;
    --corpus) corpus=$2; shift 2 ;;
    --strip-corpus) strip_corpus=$2; shift 2 ;;
    --big) big=$2; shift 2 ;;
    *) echo "unknown option $1 (see the head of $0)" >&2; exit 2 ;;
  esac
done
[ -n "$program" ] && [ -n "$commit" ] && { echo "--program or --commit, not both" >&2; exit 2; }

screen_bench=$root/build/bench/screen/bench_screen
[ -x "$screen_bench" ] || { echo "build first: make build (bench_screen needs libx11-dev libxtst-dev)" >&2; exit 1; }
for tool in Xvfb openbox convert feh; do
  command -v $tool >/dev/null || { echo "$tool is missing: apt-get install xvfb openbox imagemagick feh" >&2; exit 1; }
done

work=$(mktemp -d)
tree=
cleanup() {
  rm -rf "$work"
  if [ -n "$tree" ] && [ "$keep" = 0 ]; then
    git -C "$root" worktree remove --force "$tree" || true
  fi
}
trap cleanup EXIT

if [ -n "$commit" ]; then
  hash=$(git rev-parse --short "$commit^{commit}")
  tree=/tmp/quadrivo-figures-$hash
  [ -d "$tree" ] || git worktree add --detach "$tree" "$hash" >/dev/null
  echo "Building $hash in $tree ..."
  cmake -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUADRIVO_WERROR=ON >/dev/null
  cmake --build "$tree/build" -j "${JOBS:-4}" --target quadrivo bench_thumb_strip >"$work/build.log" 2>&1 ||
    { tail -30 "$work/build.log" >&2; exit 1; }
  program=$tree/build/quadrivo
  what="commit $hash ($(git log -1 --format=%s "$hash" | cut -c1-60)…)"
else
  program=${program:-$root/build/quadrivo}
  what="$program"
fi
program=$(realpath "$program")
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
strip_bench=$(dirname "$program")/bench/qt/bench_thumb_strip

echo "Measuring $what"
echo "feh: $(feh --version | head -1); $(nproc) cores; load before: $(uptime | sed 's/.*load average/load average/')"
echo

# ---- on screen
"$screen_bench" --program "$program" --no-steps --single --big "$big" --rounds "$rounds" \
  --corpus "$corpus" --summary "$work/screen.tsv" --log "$work/viewers.log"

# ---- offscreen: the strip
median() { # numbers on stdin: "median (min–max)", or – when there are none
  sort -n | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "–"; exit }
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    if (NR == 1) printf "%.0f ms\n", m; else printf "%.0f ms (%.0f–%.0f)\n", m, v[1], v[NR] }'
}
# The number after $1 in a line of bench_thumb_strip, e.g. "first screen" or "showing".
# Runs that timed out or failed are left out (they are in the lines printed above).
pick() { grep -v -e 'timed out' -e '(failed)' | sed -n "s/.*$1 *\([0-9.]*\) ms.*/\1/p"; }

if [ -x "$strip_bench" ]; then
  export QT_QPA_PLATFORM=offscreen
  "$strip_bench" --make-corpus "$strip_corpus/40" 40 >/dev/null 2>&1
  "$strip_bench" --make-corpus "$strip_corpus/10000" 10000 >/dev/null 2>&1
  echo
  echo "The strip, offscreen (bench_thumb_strip), each cold run with an empty thumbnail cache:"
  for round in $(seq "$rounds"); do
    for n in 40 10000; do
      cache=$(mktemp -d -p "$work")
      for run in cold warm; do
        line=$(XDG_CACHE_HOME=$cache "$strip_bench" "$strip_corpus/$n" 2>/dev/null) || line="$line (failed)"
        echo "  $round $run: $line"
        echo "$line" >>"$work/strip-$n-$run.txt"
      done
      rm -rf "$cache"
    done
  done
else
  echo "no $strip_bench: the strip's figures are left out" >&2
fi
strip() { # figure for the strip: $1 the folder's size, $2 cold or warm, $3 the field
  local f=$work/strip-$1-$2.txt
  if [ -f "$f" ]; then pick "$3" <"$f" | median; else echo "–"; fi
}
onscreen() { # figure and viewer from bench_screen's summary
  awk -F'\t' -v f="$1" -v v="$2" '$1 == f && $2 == v { print $3; found = 1 } END { if (!found) print "–" }' "$work/screen.tsv"
}

echo
echo "Load after: $(uptime | sed 's/.*load average/load average/')"
echo
echo "| figure | Quadrivo | feh | Quadrivo ÷ feh | target | measured |"
echo "|---|---|---|---|---|---|"
IFS=, read -r -a sizes <<<"$big"
for n in "${sizes[@]}"; do
  label=$(echo "$n" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')
  case $n in
    20000) tf="≤ 0.6 × feh"; tr= ; ts= ;;
    100000) tf="≤ 0.6 × feh"; tr="< 60 MB" ; ts= ;;
    1000000) tf="≤ 3 s"; tr="< 400 MB"; ts="≤ 10 ms" ;;
    *) tf=; tr=; ts= ;;
  esac
  echo "| $label-file folder: exec → first picture | $(onscreen "first $n" quadrivo) | $(onscreen "first $n" feh) | $(onscreen "ratio first $n" quadrivo) | $tf | on screen |"
  echo "| its RSS at first picture / 5 s later | $(onscreen "rss $n" quadrivo) | $(onscreen "rss $n" feh) | | $tr | on screen |"
  echo "| its steps back to back (median, longest) | $(onscreen "steps $n" quadrivo) | $(onscreen "steps $n" feh) | | $ts | on screen |"
done
echo "| a single photo of 6000 × 4000: exec → first picture, windowed | $(onscreen single quadrivo) | $(onscreen single feh) | $(onscreen "ratio single" quadrivo) | < 110 ms | on screen |"
echo "| strip of 40 photos of 24 MP, cold: F2 → every visible thumbnail drawn | $(strip 40 cold 'first screen') | | | < 300 ms | offscreen |"
echo "| the same, warm (the cache the cold run filled) | $(strip 40 warm 'first screen') | | | < 100 ms | offscreen |"
echo "| 10,000 pictures, cold: F2 → first screen drawn | $(strip 10000 cold 'first screen') | | | ≤ 150 ms | offscreen |"
echo "| the same, warm | $(strip 10000 warm 'first screen') | | | ≤ 150 ms | offscreen |"
echo "| 10,000, cold: longest UI block from F2 to the first screen | $(strip 10000 cold showing) | | | ≤ 16 ms | offscreen |"
echo "| 10,000, cold: longest UI block while scrolling to the middle and the end | $(strip 10000 cold scrolling) | | | ≤ 16 ms | offscreen |"
echo "| 10,000, cold: key A with the strip shown → the strip without that picture | $(strip 10000 cold 'key A') | | | ≤ 50 ms | offscreen |"
echo "| 10,000, cold: longest UI block after the key A | $(strip 10000 cold 'block') | | | ≤ 16 ms | offscreen |"
