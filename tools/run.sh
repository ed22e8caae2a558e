#!/bin/sh
# Installs what is missing, builds the window program and opens its window. Only that program is
# built, not the tests; tools/test.sh builds everything. A file named after it is handed to the
# window.
set -eu
cd "$(dirname "$0")/.."
tools/deps.sh
# Warnings stay warnings here (the test command makes them errors): a newer compiler's new warning
# must not keep anyone from running the program.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVRIN_WERROR=OFF
cmake --build build -j"$(nproc)" --target kovrin
exec build/app/kovrin "$@"
