#!/bin/sh
# Builds what the benchmark needs, writes the corpus when it is missing (from the texts in
# bench/data), and times kovrin-convert against copies made with cat on every file of it.
#
# usage: bench/run.sh [BUILD_DIR] [--with-1g] [options of measure.py, e.g. --runs 7 --only FILE]
#   BUILD_DIR   build tree to use (default: build in the repository, as tools/test.sh makes
#               it); configured here when it is not yet
#   --with-1g   also write and time the 1 GiB realistic file
# The corpus goes to BUILD_DIR/bench-corpus and the outputs to BUILD_DIR/bench-out.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  build=$1
  shift
fi

# Options for the generator are taken out; the rest go to the driver.
generator=""
count=$#
while [ "$count" -gt 0 ]; do
  arg=$1
  shift
  if [ "$arg" = --with-1g ]; then generator=--with-1g; else set -- "$@" "$arg"; fi
  count=$((count - 1))
done

[ -f "$build/CMakeCache.txt" ] || cmake -S "$here/.." -B "$build" -G Ninja
cmake --build "$build" -j"$(nproc)" --target kovrin-convert kovrin-bench-reference
python3 "$here/make_corpus.py" "$build/bench-corpus" $generator
exec python3 "$here/measure.py" "$build" "$@"
