#!/bin/sh
# Installs what is missing, builds Kovrin and runs every test: the suites under ctest, then the
# Windows build's suites under Wine, then the Debian package, the Windows zip and the Windows
# installer built and checked, then the same suites built with AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzzer for a bounded time.
set -eu
cd "$(dirname "$0")/.."
tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
tools/test-windows.sh build-windows build/app/kovrin-convert
tools/package.sh deb
tools/check-package.sh dist/kovrin_1.0_amd64.deb
tools/package.sh windows
tests/win32/check_package.sh dist/kovrin-1.0-windows-x64.zip build-windows
tests/win32/check_installer.sh dist/kovrin-1.0-x64.msi build-windows
tools/sanitize.sh build-sanitize
fuzz/run.sh build-fuzz
