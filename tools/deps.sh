#!/bin/sh
# Installs what building, running, testing and packaging Kovrin needs on Debian 12 (run as root).
set -eu
packages="cmake ninja-build g++ pkg-config qt6-base-dev googletest libgtest-dev libgmock-dev
  libbenchmark-dev clang libclang-rt-14-dev clang-format clang-tidy fonts-ipafont-gothic xvfb xauth x11-utils
  imagemagick xdotool openbox fonts-dejavu-core time chromium qt6-translations-l10n dpkg-dev
  lintian desktop-file-utils appstream man-db g++-mingw-w64-x86-64-posix wine wine64 locales python3
  wixl msitools"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  # shellcheck disable=SC2086
  apt-get install -y --no-install-recommends $missing
fi
# Wine runs the Windows tests with code page 932, which takes the Japanese locale.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\{0,1\}8'; then
  localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
