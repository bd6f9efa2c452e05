#!/usr/bin/env bash
# What `cmake --install` puts under a prefix: every file in its FHS place, nothing
# else, the desktop entry and the metainfo valid, one application id throughout.
# Usage: install_check.sh BUILD_DIR. Exit 0 pass, 1 fail, 77 skipped (a validator
# missing; in CI, where CI=true, a missing validator fails instead).
set -u
build=${1:?usage: install_check.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
id=io.github.quadrivo.Quadrivo
for tool in desktop-file-validate appstreamcli; do
    if ! command -v $tool >/dev/null 2>&1; then
        [ "${CI:-}" = true ] && { echo "FAIL: $tool is not installed"; exit 1; }
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expected=$(
    echo bin/quadrivo
    echo share/applications/$id.desktop
    echo share/metainfo/$id.metainfo.xml
    echo share/icons/hicolor/scalable/apps/$id.svg
    for s in 16 24 32 48 64 128 256 512; do echo share/icons/hicolor/${s}x$s/apps/$id.png; done
    echo share/man/man1/quadrivo.1
    echo share/doc/quadrivo/copyright
)
actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||')
diff <(sort <<<"$expected") <(sort <<<"$actual") >"$prefix.diff" ||
    fail "installed files differ from the expected ones:$(echo; cat "$prefix.diff")"
rm -f "$prefix.diff"

desktop=$prefix/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" ||
    fail "appstreamcli validate"
grep -qx "Icon=$id" "$desktop" || fail "the entry's Icon= is not $id"
# "Open with" offers the program for its pictures and for a folder, which it opens too.
for type in image/jpeg image/gif image/bmp inode/directory; do
    grep '^MimeType=' "$desktop" | tr ';=' '\n\n' | grep -qx "$type" ||
        fail "the entry's MimeType lacks $type"
done
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
    "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metainfo launches another entry"
grep -q '<project_license>GPL-3.0-or-later</project_license>' \
    "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metainfo's licence"
for s in 16 24 32 48 64 128 256 512; do
    file "$prefix/share/icons/hicolor/${s}x$s/apps/$id.png" | grep -q "PNG image data, $s x $s," ||
        fail "the ${s}x$s icon is not a $s x $s PNG"
done
cmp -s "$prefix/share/doc/quadrivo/copyright" "$here/../../../LICENSE" || fail "copyright is not LICENSE"
grep -q 'GNU GENERAL PUBLIC LICENSE' "$prefix/share/doc/quadrivo/copyright" || fail "not the GPL"
head -n 1 "$prefix/share/man/man1/quadrivo.1" | grep -q '^\.TH QUADRIVO 1' || fail "man page header"
if command -v man >/dev/null 2>&1; then
    warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/quadrivo.1" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man page: $warnings"
fi
"$prefix/bin/quadrivo" --version | grep -q '^Quadrivo ' || fail "the installed program's --version"

[ $failures -eq 0 ] && echo "install tree under a prefix: all checks passed"
[ $failures -eq 0 ]
