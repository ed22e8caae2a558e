#!/bin/sh
# kovrin-convert.exe on a console: the program runs under Wine on a pseudo-terminal (script),
# which Wine makes its console, so the question goes out through WriteConsoleW and the reply comes
# back through ReadConsoleW, typed once the question is on the screen. Ends with the line
# "N passed, N failed".
#
#   console_test.sh KOVRIN_CONVERT_EXE WINE_RUNNER WINE_PREFIX
set -u
# A reply typed just as the program ends must not end this script.
trap '' PIPE
program=$1
runner=$2
prefix=$3

failures=0
passed=0
work=$(mktemp -d)

# Wine's own processes (its server and services) stay from the first program that needs them; one
# started inside a run below would keep the pseudo-terminal open and the run from ending. So a
# program outside any terminal keeps them running until the end.
keeper="$(dirname "$program")/kovrin-test-hold-file.exe"
: >"$work/kept"
mkfifo "$work/keep"
exec 4<>"$work/keep"
"$runner" "$prefix" "$keeper" "$work/kept" <"$work/keep" >/dev/null 2>&1 4>&- &
keeper_pid=$!
trap 'exec 4>&-; wait $keeper_pid; rm -rf "$work"' EXIT

check() {  # NAME CONDITION...
  name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failures=$((failures + 1))
    echo "FAILED: $name" >&2
  fi
}

# Runs the program in folder $1 with the remaining arguments, typing $reply after the question;
# the screen ends up in $1/screen, the exit status in $status.
run_on_console() {
  folder=$1
  shift
  rm -f "$folder/typed" "$folder/screen"
  mkfifo "$folder/typed"
  command="cd '$folder' && '$runner' '$prefix' '$program'"
  for arg in "$@"; do command="$command '$arg'"; done
  timeout 60 script -qec "$command" /dev/null <"$folder/typed" >"$folder/screen" 4>&- &
  pid=$!
  exec 3>"$folder/typed"
  if [ -n "$reply" ]; then
    tries=0
    until grep -q 'y/N' "$folder/screen" 2>/dev/null || ! kill -0 $pid 2>/dev/null || [ $tries -ge 300 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    # The question may be on the screen a moment before the console reads: keys typed then can
    # be lost or taken as a line feed. So the reply is typed again until the program ends; a
    # line read twice still begins with the reply.
    typed=0
    while kill -0 $pid 2>/dev/null && [ $typed -lt 10 ]; do
      printf '%s\r' "$reply" >&3 2>/dev/null
      typed=$((typed + 1))
      tries=0
      while kill -0 $pid 2>/dev/null && [ $tries -lt 20 ]; do
        sleep 0.1
        tries=$((tries + 1))
      done
    done
  fi
  wait $pid
  status=$?
  exec 3>&-
}

question='このファイルは存在します。上書きしてもよいですか？ [y/N]'
document_start='<html>'

for row in "y replaced 0" "Y replaced 0" "n kept 1" "no kept 1"; do
  set -- $row
  reply=$1
  folder="$work/$reply"
  mkdir "$folder"
  printf 'One\r\n\r\nTwo' >"$folder/in.txt"
  printf 'old' >"$folder/in.html"
  run_on_console "$folder" in.txt
  check "reply '$reply': the question in Japanese on the console" grep -qF "in.html: $question" "$folder/screen"
  check "reply '$reply': exit status $3" [ "$status" -eq "$3" ]
  if [ "$2" = replaced ]; then
    check "reply '$reply': the save file replaced" grep -q "$document_start" "$folder/in.html"
  else
    check "reply '$reply': the save file kept" [ "$(cat "$folder/in.html")" = old ]
  fi
done

reply=
folder="$work/help"
mkdir "$folder"
run_on_console "$folder" --help
check "help in Japanese on the console" grep -qF '使い方: kovrin-convert [OPTIONS] SOURCE...' "$folder/screen"
check "help: exit status 0" [ "$status" -eq 0 ]

folder="$work/日本語"
mkdir "$folder"
run_on_console "$folder" 無い.txt
check "a missing Japanese name on the console" grep -qF '無い.txt: このファイルはありません。処理を中止します。' "$folder/screen"
check "missing source: exit status 1" [ "$status" -eq 1 ]

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
