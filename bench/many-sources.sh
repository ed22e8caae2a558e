#!/bin/sh
# Times kovrin-convert on COUNT small sources converted in one call against one call each. What
# a call keeps over its sources (the save files it has written, so that no two of its sources
# share one) must cost next to nothing beside the conversions: the one call should take no
# longer than the many.
#
# usage: bench/many-sources.sh [BUILD_DIR] [COUNT] [RUNS]
#   BUILD_DIR  build tree with kovrin-convert (default: build in the repository, as
#              tools/test.sh makes it); built here
#   COUNT      sources (default 10000); they are written once into BUILD_DIR/bench-many/COUNT
#   RUNS       timed runs of each way, 1 or more, after one untimed (default 3)
# Each run is started through GNU time (/usr/bin/time); printed are its wall, user and system
# seconds, then the median wall time of each way and their ratio. --no-sync keeps the disk's
# flushes, the same in both ways, from drowning the rest; -f lets every run replace the pages of
# the one before.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
count=${2:-10000}
runs=${3:-3}
if [ "$runs" -lt 1 ]; then
  echo "usage: $0 [BUILD_DIR] [COUNT] [RUNS]; RUNS must be 1 or more" >&2
  exit 2
fi
[ -f "$build/CMakeCache.txt" ] || cmake -S "$here/.." -B "$build" -G Ninja
cmake --build "$build" --target kovrin-convert >/dev/null
convert=$(cd "$build/app" && pwd)/kovrin-convert
folder=$build/bench-many/$count

if [ ! -f "$folder/done" ]; then
  rm -rf "$folder"
  mkdir -p "$folder"
  i=1
  while [ "$i" -le "$count" ]; do
    printf 'source %d, line one\r\nline two\r\n\r\nthe second paragraph\r\n' "$i" >"$folder/$i.txt"
    i=$((i + 1))
  done
  : >"$folder/done"
fi

# Runs the shell command $1 once under GNU time, prints its times and appends its wall seconds to
# the file of the way $2.
timed() {
  /usr/bin/time -f '%e %U %S' -o "$folder/time" sh -c "$1"
  read -r wall user sys <"$folder/time"
  printf '  %-5s wall %7.2f s  user %7.2f s  sys %7.2f s\n' "$2" "$wall" "$user" "$sys"
  echo "$wall" >>"$folder/$2.walls"
}

median() {
  sort -n "$folder/$1.walls" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

one="cd '$folder' && '$convert' -f --no-sync -- *.txt"
each="cd '$folder' && for f in *.txt; do '$convert' -f --no-sync -- \"\$f\" || exit 1; done"
rm -f "$folder/one.walls" "$folder/each.walls"
echo "kovrin-convert on $count sources: all in one call (one), one call each (each)"
sh -c "$one"
sh -c "$each"
run=1
while [ "$run" -le "$runs" ]; do
  timed "$one" one
  timed "$each" each
  run=$((run + 1))
done
oneMedian=$(median one)
eachMedian=$(median each)
echo "median wall: one call $oneMedian s, $count calls $eachMedian s, ratio one/each" \
  "$(awk -v a="$oneMedian" -v b="$eachMedian" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')"
