#!/usr/bin/env bash
# The Debian package: its file list, its control fields and its Depends line.
# Usage: deb_check.sh PACKAGE.deb. Exit 0 pass, 1 fail.
set -u
deb=${1:?usage: deb_check.sh PACKAGE.deb}
id=io.github.quadrivo.Quadrivo
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expected=$(
    echo ./usr/bin/quadrivo
    echo ./usr/share/applications/$id.desktop
    echo ./usr/share/metainfo/$id.metainfo.xml
    echo ./usr/share/icons/hicolor/scalable/apps/$id.svg
    for s in 16 24 32 48 64 128 256 512; do echo ./usr/share/icons/hicolor/${s}x$s/apps/$id.png; done
    echo ./usr/share/man/man1/quadrivo.1
    echo ./usr/share/doc/quadrivo/copyright
)
actual=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$')
diff <(sort <<<"$expected") <(sort <<<"$actual") || fail "the package's files differ"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quadrivo ] || fail "Package: $(field Package)"
[ "$(field Section)" = graphics ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
field Description | grep -q 'picture viewer' || fail "Description: $(field Description)"

# Depends, as dpkg-shlibdeps computed it from the binary (libjpeg reads plain CMYK JPEGs),
# plus the Wayland platform and Qt's Italian translation.
depends=$(field Depends)
names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-wayland qt6-translations-l10n; do
    grep -qxF "$package" <<<"$names" || fail "Depends lacks $package: $depends"
done
# libjpeg62-turbo on Debian, libjpeg-turbo8 on Ubuntu.
grep -Eqx 'libjpeg[0-9a-z.-]*' <<<"$names" || fail "Depends lacks libjpeg: $depends"
# shlibdeps gives versions: a hand-written list would not.
grep -Eq 'libqt6widgets6 \(>= 6\.' <<<"$depends" || fail "Depends without shlibdeps versions: $depends"
# Nothing of the build: no test or development package.
grep -Eq 'gtest|gmock|-dev' <<<"$depends" && fail "Depends names a build package: $depends"
dir=$(mktemp -d)
dpkg-deb -x "$deb" "$dir"
file "$dir/usr/bin/quadrivo" | grep -q 'stripped' || fail "the program is not a binary"
file "$dir/usr/bin/quadrivo" | grep -q 'not stripped' && fail "the program is not stripped"
rm -rf "$dir"

[ $failures -eq 0 ] && echo "package $(basename "$deb"): all checks passed"
[ $failures -eq 0 ]
