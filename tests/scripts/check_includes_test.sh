#!/usr/bin/env bash
# The include check on a small tree of its own: each rule names its breach, and what
# the rules allow passes.
#
#   tests/scripts/check_includes_test.sh <repository root>
set -uo pipefail

script="$1/scripts/check-includes.sh"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT

put() {  # put FILE LINE...: writes the file with the given lines
    mkdir -p "$tree/$(dirname "$1")"
    local file="$tree/$1"
    shift
    printf '%s\n' "$@" >"$file"
}

failed=0
expect() {  # expect DESCRIPTION WANTED-RC [GREP-PATTERN]
    if [[ "$rc" != "$2" ]] || { [[ -n "${3:-}" ]] && ! grep -qE -- "$3" <<<"$out"; }; then
        echo "FAIL: $1 (exit $rc)"
        echo "$out"
        failed=1
    fi
}

# Allowed: a binder through the public headers, the Qt layer through forms/, the engine
# inside itself, a subsystem below the window.
put src/qt/binders/view_binder.cpp '#include "qt/browser/qt_browser_view.h"' \
    '#include "browserview/browser_view.h"' '#include "forms/controls.h"'
put src/qt/binders/box_binder.h '#include "qt/browser/picture_loader.h"'
put src/qt/report.cpp '#include "forms/window.h"'
put src/qt/browser/engine.cpp '#include "qt/browser/browser_widget.h"'
put src/slideshow/slideshow.cpp '#include "showlist/show_list.h"'
out="$("$script" "$tree" 2>&1)"
rc=$?
expect "what the rules allow" 0

# Each breach on its own line.
put src/qt/report.h '#include "mainwindow/form1.h"'
put src/qt/binders/bad_binder.cpp '#include "qt/browser/browser_widget.h"'
put src/showlist/show_list.cpp '#include "slideshow/slideshow.h"'
out="$("$script" "$tree" 2>&1)"
rc=$?
expect "the Qt layer including the window" 1 'src/qt/report.h:1:.*the Qt layer includes the window'
expect "a binder including the engine" 1 \
    "src/qt/binders/bad_binder.cpp:1:.*a binder includes the browser view's engine"
expect "a subsystem including one above it" 1 'showlist/ includes slideshow/'
expect "three breaches counted" 1 '3 breach'

exit "$failed"
