#!/bin/sh
# Installs what is missing and builds a package of Kovrin (run as root):
#
#   tools/package.sh deb        writes dist/kovrin_VERSION_ARCH.deb, the Debian package, from an
#                               install of this tree with Debian's build flags
#   tools/package.sh windows    writes dist/kovrin-1.0-windows-x64.zip: kovrin.exe,
#                               kovrin-convert.exe and a Japanese read-me (readme.txt); unpacked
#                               into any folder it runs as it is, with nothing else to install;
#                               and dist/kovrin-1.0-x64.msi, the installer of the same three
#                               files for the user alone (tools/build-msi.sh)
#
# Either writes dist/SHA256SUMS anew, with the SHA-256 of every package in dist/, to be published
# beside them.
#
# The Debian package's dependencies are those of the programs' libraries (dpkg-shlibdeps), plus
# Qt's Japanese translation and a Japanese Gothic font, which the window needs and does not link;
# it is built in build-package/. The Windows programs are cross-built with mingw-w64 in
# build-windows-package/ and shipped without their debugging information. KOVRIN_WERROR=ON in the
# environment makes any compiler warning fail the build, as tools/test.sh asks.
set -eu
case "${1:-}" in
  deb | windows) ;;
  *)
    echo "usage: $0 deb | windows" >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")/.."
tools/deps.sh

# dist/SHA256SUMS: one line a package in dist/, as sha256sum -c reads it.
write_sums() {
  (
    cd dist
    set --
    for package in kovrin_*.deb kovrin-*.zip kovrin-*.msi; do
      if [ -f "$package" ]; then set -- "$@" "$package"; fi
    done
    sha256sum -- "$@" >SHA256SUMS
  )
}

if [ "$1" = windows ]; then
  build=build-windows-package
  cmake --no-warn-unused-cli -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DKOVRIN_BUILD_UI=ON -DKOVRIN_WERROR="${KOVRIN_WERROR:-OFF}" >/dev/null
  cmake --build "$build" -j"$(nproc)" --target kovrin kovrin-convert

  version=1.0
  name=kovrin-$version-windows-x64
  stage=dist/$name
  rm -rf "$stage" "dist/$name.zip" "dist/kovrin-$version-x64.msi"
  mkdir -p "$stage"
  for program in kovrin kovrin-convert; do
    x86_64-w64-mingw32-strip -o "$stage/$program.exe" "$build/bin/$program.exe"
  done
  # Notepad opens it as Japanese text whatever the system's code page: UTF-8 with a byte order
  # mark, and CR LF line ends.
  { printf '\357\273\277'; sed 's/$/\r/' app/readme-windows.txt; } >"$stage/readme.txt"

  # The files' times are those of the commit built, so the same sources give the same archive.
  stamp=$(TZ=UTC git log -1 --format=%cd --date=format-local:'%Y-%m-%d %H:%M:%S UTC' 2>/dev/null ||
    date -u '+%Y-%m-%d %H:%M:%S UTC')
  (cd "$stage" && cmake -E tar cf "../$name.zip" --format=zip --mtime="$stamp" kovrin.exe kovrin-convert.exe readme.txt)
  tools/build-msi.sh "$version" "$stage" "dist/kovrin-$version-x64.msi"
  rm -rf "$stage"
  write_sums
  echo "wrote dist/$name.zip, dist/kovrin-$version-x64.msi and dist/SHA256SUMS"
  exit 0
fi

root=$(pwd)
build=$root/build-package
stage=$build/stage          # dpkg-gencontrol's layout: debian/ and the package's root below it
package=$stage/debian/kovrin

# Debian's optimisation and hardening flags, as a package build would use them.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
CXXFLAGS="$CPPFLAGS $CXXFLAGS" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_INSTALL_PREFIX=/usr -DKOVRIN_BUILD_UI=ON -DKOVRIN_BUILD_BENCH=OFF -DKOVRIN_WERROR="${KOVRIN_WERROR:-OFF}" >/dev/null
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
cd "$root"
write_sums
