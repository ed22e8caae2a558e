#!/bin/sh
# Installs what is missing, builds Kovrin and runs every test: the suites under ctest, then the
# Windows build's suites under Wine, then the style the repository declares (clang-format and
# clang-tidy), then the Debian package, the Windows zip and the Windows installer built and
# checked, then the same suites built with AddressSanitizer and UndefinedBehaviorSanitizer, then
# each fuzzer for a bounded time. Every build here fails on a compiler warning.
set -eu
cd "$(dirname "$0")/.."
tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVRIN_WERROR=ON
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
tools/test-windows.sh build-windows build/app/kovrin-convert
tools/check-style.sh build build-windows
export KOVRIN_WERROR=ON
tools/package.sh deb
tools/check-package.sh dist/kovrin_1.0_amd64.deb
tools/package.sh windows
tests/win32/check_package.sh dist/kovrin-1.0-windows-x64.zip build-windows
tests/win32/check_installer.sh dist/kovrin-1.0-x64.msi build-windows
tools/sanitize.sh build-sanitize
fuzz/run.sh build-fuzz
