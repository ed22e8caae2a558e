#!/bin/sh
# Checks the style the repository declares and fails on any finding: clang-format (.clang-format)
# over every source and header of the product, the tests, the benchmarks and the fuzzers, and
# clang-tidy (.clang-tidy) over the product's sources, with the compile commands of the build
# folders given: the Linux build for all but the Windows files, and the Windows build (mingw-w64)
# for those. Without a Windows build folder the Windows files are not tidied.
#
#   tools/check-style.sh LINUX_BUILD [WINDOWS_BUILD]
set -eu
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 LINUX_BUILD [WINDOWS_BUILD]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
linux=$(cd "$1" && pwd)
windows=
if [ $# -eq 2 ]; then
  windows=$(cd "$2" && pwd)
fi
cd "$root"

status=0
echo "== clang-format"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror || status=1

# The product's folders; a source of the Windows build alone is in win32/ or ends in _win32.
product='(engine|platform|messages|form|qt|win32|cli|app)'
prefix=$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')
tidy() {
  # run-clang-tidy prints every finding and exits non-zero when clang-tidy reported any.
  output=$(run-clang-tidy -quiet -j 2 "$@" 2>&1) || status=1
  findings=$(printf '%s\n' "$output" | grep -E '(warning|error):' || true)
  if [ -n "$findings" ]; then
    printf '%s\n' "$output"
    status=1
  fi
}
echo "== clang-tidy, Linux build"
tidy -p "$linux" "^$prefix/$product/[^/]*\.cpp\$"
if [ -n "$windows" ]; then
  echo "== clang-tidy, Windows build"
  # clang reads the mingw-w64 headers for this target; the C++ library's are those of the g++
  # that builds the programs.
  set -- --target=x86_64-w64-mingw32
  for dir in $(x86_64-w64-mingw32-g++-posix -E -x c++ -v - </dev/null 2>&1 |
               sed -n 's|^ *\(/.*/include/c++[^ ]*\)$|\1|p'); do
    set -- "$@" "-isystem$dir"
  done
  extra=""
  for arg in "$@"; do extra="$extra -extra-arg=$arg"; done
  # shellcheck disable=SC2086
  tidy -p "$windows" $extra "^$prefix/(win32/[^/]*|$product/[^/]*_win32)\.cpp\$"
fi
exit $status
