#!/bin/sh
# Installs what is missing, builds Kovrin and runs every test: the suites under ctest, then the
# Windows build's suites under Wine and the check of the Windows package, then the same suites
# built with AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzzer for a bounded time.
set -eu
cd "$(dirname "$0")/.."
tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
# Windows: cross-built with mingw-w64 and tested under Wine; then the portable package is built
# and checked as a user unpacks and starts it.
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVRIN_BUILD_UI=ON
cmake --build build-windows -j"$(nproc)"
ctest --test-dir build-windows --output-on-failure -j"$(nproc)"
tools/package.sh windows
tests/win32/check_package.sh dist/kovrin-1.0-windows-x64.zip build-windows
tools/sanitize.sh build-sanitize
fuzz/run.sh build-fuzz
