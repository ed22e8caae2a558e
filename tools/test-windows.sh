#!/bin/sh
# Cross-builds the engine, the file layer and the command line for Windows with mingw-w64 in the
# build folder given and runs their tests under Wine (tools/wine-run.sh). Given a Linux
# kovrin-convert, also checks that both programs write the same documents.
#
#   tools/test-windows.sh BUILD_DIR [LINUX_KOVRIN_CONVERT]
set -eu
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BUILD_DIR [LINUX_KOVRIN_CONVERT]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
linux=
if [ $# -eq 2 ]; then
  linux="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
fi

# -O1 without debug information: the test programs, GoogleTest's templates above all, build in
# less than half the time of -O2 -g.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DKOVRIN_BUILD_UI=ON -DKOVRIN_WERROR=ON \
  -DKOVRIN_LINUX_CONVERT="$linux" >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
