#!/bin/sh
# Builds the package of Kovrin that users of another system download.
#
#   tools/package.sh windows    dist/kovrin-1.0-windows-x64.zip: kovrin.exe, kovrin-convert.exe
#                               and a Japanese read-me (readme.txt); unpacked into any folder it
#                               runs as it is, with nothing else to install
#
# The programs are cross-built with mingw-w64 in build-windows, the folder tools/test.sh tests
# them in, and shipped without their debugging information.
set -eu
cd "$(dirname "$0")/.."
if [ "${1:-}" != windows ]; then
  echo "usage: $0 windows" >&2
  exit 2
fi
tools/deps.sh

build=build-windows
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVRIN_BUILD_UI=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target kovrin kovrin-convert

name=kovrin-1.0-windows-x64
stage=dist/$name
rm -rf "$stage" "dist/$name.zip"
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
rm -rf "$stage"
echo "wrote dist/$name.zip"
