#!/bin/sh
# Installs what is missing and builds the Debian package of Kovrin from an install of this tree,
# with Debian's build flags (run as root):
#
#   tools/package.sh deb    writes dist/kovrin_VERSION_ARCH.deb
#
# The dependencies are those of the programs' libraries (dpkg-shlibdeps), plus Qt's Japanese
# translation and a Japanese Gothic font, which the window needs and does not link. The build
# goes to build-package/.
set -eu
if [ "${1:-}" != deb ]; then
  echo "usage: $0 deb" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
tools/deps.sh
root=$(pwd)
build=$root/build-package
stage=$build/stage          # dpkg-gencontrol's layout: debian/ and the package's root below it
package=$stage/debian/kovrin

# Debian's optimisation and hardening flags, as a package build would use them.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
CXXFLAGS="$CPPFLAGS $CXXFLAGS" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_INSTALL_PREFIX=/usr -DKOVRIN_BUILD_UI=ON -DKOVRIN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target kovrin kovrin-convert

rm -rf "$stage"
mkdir -p "$stage/debian"
cp packaging/deb/control packaging/deb/changelog "$stage/debian/"
umask 022
DESTDIR=$package cmake --install "$build" >/dev/null
# As dh_strip does: no debugging symbols, no compiler notes.
strip --remove-section=.comment --remove-section=.note "$package"/usr/bin/*

doc=$package/usr/share/doc/kovrin
mkdir -p "$doc"
cp packaging/deb/copyright "$doc/"
gzip -9n <packaging/deb/changelog >"$doc/changelog.gz"
find "$package/usr/share/man" -type f -name '*.1' -exec gzip -9n {} +

cd "$stage"
mkdir debian/kovrin/DEBIAN
dpkg-shlibdeps -Tdebian/substvars debian/kovrin/usr/bin/*
dpkg-gencontrol -pkovrin -Pdebian/kovrin -Tdebian/substvars
(cd debian/kovrin && find usr -type f | LC_ALL=C sort | xargs md5sum) >debian/kovrin/DEBIAN/md5sums
chmod 0644 debian/kovrin/DEBIAN/*

# Every file dated from the changelog, so a rebuild of the same tree gives the same package.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -STimestamp)
export SOURCE_DATE_EPOCH
find debian/kovrin -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

version=$(dpkg-parsechangelog -SVersion)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
mkdir -p "$root/dist"
dpkg-deb --root-owner-group -Zxz --build debian/kovrin "$root/dist/kovrin_${version}_$arch.deb"
