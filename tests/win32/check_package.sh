#!/bin/sh
# Checks the Windows package as a user meets it: it unpacks to kovrin.exe, kovrin-convert.exe and
# readme.txt alone; the read-me is UTF-8 with a byte order mark and CR LF line ends; neither
# program imports at its start a DLL that Windows would look for beside it; both start under
# Wine from the unpacked folder; the window shows its caption, takes a file named on its command
# line, and ends with status 0 by its close box and by 終了; the window program carries the
# version record; SHA256SUMS beside the zip holds its SHA-256.
#
#   tests/win32/check_package.sh ZIP BUILD_DIR
# BUILD_DIR is a Windows build holding kovrin-test-window-probe.exe; the programs run in its Wine
# prefix for windows without an X server (wine-headless).
set -u
zip=$(readlink -f "$1")
build=$(readlink -f "$2")
here=$(cd "$(dirname "$0")" && pwd)
probe=$build/bin/kovrin-test-window-probe.exe
failures=0

run() { sh "$here/run_headless.sh" "$build/wine-headless" "$@"; }

# check DESCRIPTION COMMAND...: runs the command and reports it as a check.
check() {
  what=$1
  shift
  if "$@"; then echo "PASS: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$zip") || { echo "FAIL: $zip does not unpack"; exit 1; }

check "SHA256SUMS beside $(basename "$zip") holds its SHA-256" \
  sh -c 'cd "$(dirname "$1")" && grep " $(basename "$1")\$" SHA256SUMS | sha256sum -c --status' sh "$zip"

listing=$(cd "$unpacked" && find . -mindepth 1 | sort | tr '\n' ' ')
check "the zip holds kovrin.exe, kovrin-convert.exe and readme.txt, nothing else ($listing)" \
  test "$listing" = "./kovrin-convert.exe ./kovrin.exe ./readme.txt "

readme=$unpacked/readme.txt
check "readme.txt begins with the UTF-8 byte order mark" \
  test "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf
check "readme.txt is UTF-8" sh -c 'iconv -f UTF-8 -t UTF-8 "$1" >/dev/null 2>&1' sh "$readme"
lines=$(tr -cd '\n' <"$readme" | wc -c)
crlfs=$(grep -c "$(printf '\r')\$" "$readme")
crs=$(tr -cd '\r' <"$readme" | wc -c)
check "readme.txt ends each of its $lines lines with CR LF, and has no other CR" \
  sh -c '[ "$1" -gt 0 ] && [ "$1" = "$2" ] && [ "$1" = "$3" ]' sh "$lines" "$crlfs" "$crs"

# The DLLs Windows 10 and 11 take from their own folder alone (known DLLs), whatever lies beside
# the program: any other is loaded only after the program has restricted the search for DLLs.
system_dlls=" advapi32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll shell32.dll user32.dll "
for program in kovrin.exe kovrin-convert.exe; do
  imports=$(x86_64-w64-mingw32-objdump -p "$unpacked/$program" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z' | tr '\n' ' ')
  foreign=""
  for dll in $imports; do
    case "$system_dlls" in *" $dll "*) ;; *) foreign="$foreign $dll" ;; esac
  done
  check "$program imports at its start only DLLs Windows takes from its own folder: $imports${foreign:+(others:$foreign)}" \
    test -z "$foreign"
done

help=$(run "$unpacked/kovrin-convert.exe" --help 2>&1)
status=$?
check "kovrin-convert.exe --help starts from the unpacked folder and ends with 0 (status $status)" \
  sh -c '[ "$1" = 0 ] && printf "%s" "$2" | grep -q kovrin-convert' sh "$status" "$help"

windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

check "kovrin.exe carries its version record" run "$probe" version "$(windows_path "$unpacked/kovrin.exe")"

# The window program, started from the unpacked folder and ended as a user ends it, once with a
# file named on its command line ("Open with"). A program that does not end is stopped after a
# minute and fails.
source=$(windows_path "$unpacked/readme.txt")
for way in close quit; do
  if [ "$way" = close ]; then named=$source; else named=""; fi
  timeout 60 sh "$here/run_headless.sh" "$build/wine-headless" "$unpacked/kovrin.exe" ${named:+"$named"} &
  window=$!
  run "$probe" "$way" ${named:+"$named"}
  probed=$?
  wait "$window"
  status=$?
  check "kovrin.exe starts${named:+ with a file}, shows its window and ends with status 0 by '$way' (probe $probed, status $status)" \
    test "$probed.$status" = 0.0
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the Windows package failed"
  exit 1
fi
echo "every check of the Windows package passed"
