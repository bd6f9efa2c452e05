#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when some are
# missing, so a second run costs one dpkg-query and nothing else.
set -euo pipefail

packages=(
  cmake g++ clang make pkg-config
  # libFuzzer and Clang's sanitizer runtimes, which clang only recommends
  libclang-rt-dev
  qt6-base-dev libgl-dev libglib2.0-dev libxcb1-dev libfontconfig-dev trash-cli
  # Qt's own dialogs in Italian, as the program speaks
  qt6-translations-l10n
  googletest libgtest-dev libgmock-dev
  # plain CMYK JPEGs are read with libjpeg, and the tests write CMYK JPEGs with it
  libjpeg-dev
  xvfb xauth dbus dbus-x11 at-spi2-core python3-pyatspi
  # Wayland: Qt's platform plugin and a headless compositor for the test
  qt6-wayland weston
  # desktop integration and the package: validators, icon rendering, dpkg-shlibdeps
  desktop-file-utils appstream librsvg2-bin dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
elif command -v sudo >/dev/null 2>&1; then
  sudo_cmd=(sudo)
else
  echo "Need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
