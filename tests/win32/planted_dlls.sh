#!/bin/sh
# A DLL lying beside the programs, as a browser may have dropped one into a Downloads folder, is
# never loaded. The programs are copied into a folder of their own with a DLL that leaves a trace
# when it is loaded (kovrin-test-planted.dll) under the names of the DLLs they and the system load
# at start-up, in a conversion and in the open-file dialog; then kovrin-convert.exe converts a
# file there, kovrin.exe starts, opens the dialog with 参照..., cancels it and ends by 終了, and no
# trace may be left.
#
#   tests/win32/planted_dlls.sh PREFIX_DIR BIN_DIR PLANTED_DLL
# BIN_DIR holds kovrin.exe, kovrin-convert.exe and kovrin-test-window-probe.exe; the programs run
# in the Wine prefix PREFIX_DIR, whose windows need no X server (run_headless.sh).
set -u
prefix=$1
bin=$(cd "$2" && pwd)
planted=$3
here=$(cd "$(dirname "$0")" && pwd)
failures=0

run() { timeout 120 sh "$here/run_headless.sh" "$prefix" "$@"; }
check() {
  what=$1
  shift
  if "$@"; then echo "PASS: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# What Wine's loader trace (WINEDEBUG=+loaddll) shows the two programs loading, but Wine's core
# (ntdll, kernelbase, kernel32, win32u), which it takes from nowhere else; and those a Windows
# open-file dialog is known to look for in the program's folder (dwmapi, propsys, cryptbase).
names="actxprxy.dll advapi32.dll combase.dll comctl32.dll comdlg32.dll compstui.dll cryptbase.dll
  dwmapi.dll gdi32.dll imm32.dll msimg32.dll msvcrt.dll ole32.dll oleaut32.dll propsys.dll
  rpcrt4.dll sechost.dll shcore.dll shell32.dll shlwapi.dll ucrtbase.dll user32.dll uxtheme.dll
  version.dll windowscodecs.dll winspool.drv zlib1.dll"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
downloads=$work/Downloads
mkdir -p "$downloads" "$work/control"
cp "$bin/kovrin.exe" "$bin/kovrin-convert.exe" "$downloads/"
for name in $names; do cp "$planted" "$downloads/$name"; done

# The trace works: the DLL loaded by its path leaves one. A probe that Wine failed to start (it
# happens now and then while other Wine tests run beside this one) is started again, twice at most;
# one that ran and loaded the DLL without a trace is a failure at once.
cp "$planted" "$work/control/control.dll"
for attempt in 1 2 3; do
  run "$bin/kovrin-test-window-probe.exe" load "$(windows_path "$work/control/control.dll")" >/dev/null
  probed=$?
  [ "$probed" = 0 ] && break
done
check "the planted DLL leaves a trace when it is loaded (probe $probed, attempt $attempt)" \
  test -e "$work/control/control.dll.loaded"

# The current folder is the programs' folder too, as when started from a command prompt there.
cd "$downloads"
printf 'ab\r\n\r\ncd' >memo.txt
run "$downloads/kovrin-convert.exe" memo.txt >/dev/null 2>&1
status=$?
check "kovrin-convert.exe converts a file beside the planted DLLs (status $status)" \
  sh -c '[ "$1" = 0 ] && [ -s memo.html ]' sh "$status"

run "$downloads/kovrin.exe" &
window=$!
run "$bin/kovrin-test-window-probe.exe" browse
probed=$?
wait "$window"
status=$?
check "kovrin.exe opens the open-file dialog and ends by 終了 beside the planted DLLs (probe $probed, status $status)" \
  test "$probed.$status" = 0.0

loaded=$(cd "$downloads" && ls -- *.loaded 2>/dev/null | sed 's/\.loaded$//' | tr '\n' ' ')
check "no planted DLL was loaded${loaded:+ (loaded: $loaded)}" test -z "$loaded"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the planted DLLs failed"
  exit 1
fi
echo "no planted DLL was loaded"
