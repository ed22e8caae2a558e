#!/bin/sh
# Builds everything, the window and its tests included, with AddressSanitizer and
# UndefinedBehaviorSanitizer in the build folder given, and runs every test under ctest. Any
# sanitizer report fails the run, a leak report included, also one from a program that a test
# starts and whose exit status it does not look at: every report goes to a log file, and a log
# file after the tests is a failure.
#
#   tools/sanitize.sh BUILD_DIR
set -eu

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVRIN_SANITIZE=ON \
  -DKOVRIN_BUILD_UI=ON -DKOVRIN_BUILD_BENCH=OFF -DKOVRIN_WERROR=ON >/dev/null
cmake --build "$build" -j2

logs=$(cd "$build" && pwd)/sanitizer-logs
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1:log_path=$logs/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"

status=0
ctest --test-dir "$build" --output-on-failure -j2 || status=1
for report in "$logs"/*; do
  [ -e "$report" ] || continue
  echo "== sanitizer report $report" >&2
  cat "$report" >&2
  status=1
done
exit $status
