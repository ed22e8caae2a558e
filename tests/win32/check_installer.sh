#!/bin/sh
# Checks the Windows installer as a user meets it, under Wine: it installs silently for the user
# alone; the programs and the read-me land in the user's programs folder; the Start menu
# shortcut and the "Send to" entry start the installed kovrin.exe, the latter with the file
# chosen in the source box; "Open with" offers Kovrin for .txt files without making it their
# default; the uninstall entry shows the name, version, publisher and icon; a newer package
# (the same files, built here at a higher version) replaces it in place and an older one is
# refused; uninstalling leaves the user's folders and classes as they were before; SHA256SUMS
# beside the package holds its SHA-256.
#
#   tests/win32/check_installer.sh MSI BUILD_DIR
# BUILD_DIR is a Windows build holding kovrin-test-window-probe.exe; everything runs in its Wine
# prefix for windows without an X server (wine-headless).
set -u
msi=$(readlink -f "$1")
build=$(readlink -f "$2")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
prefix=$build/wine-headless
probe=$build/bin/kovrin-test-window-probe.exe
failures=0

run() { timeout 120 sh "$here/run_headless.sh" "$prefix" "$@"; }
check() {
  what=$1
  shift
  if "$@"; then printf 'PASS: %s\n' "$what"; else printf 'FAIL: %s\n' "$what"; failures=$((failures + 1)); fi
}
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
# The lines of the probe's report that begin with "$1: ", without that.
field() { printf '%s\n' "$2" | tr -d '\r' | sed -n "s/^$1: //p"; }
# A registry key and all below it as reg export writes it, in UTF-8; nothing when it is missing.
reg_export() {
  rm -f "$work/key.reg"
  run reg export "$1" "$(windows_path "$work/key.reg")" /y >/dev/null 2>&1 &&
    iconv -f UTF-16 -t UTF-8 "$work/key.reg" | tr -d '\r'
}
# What an uninstall must put back: the user's folders and file classes, and the uninstall entries.
# The Windows Installer's own cache folder in the profile is made by the first per-user install
# of any product and stays, as on Windows; what Kovrin's install puts in it must not.
snapshot() {
  (cd "$users" && find . ! -path '*/AppData/Roaming/Microsoft/Installer' | LC_ALL=C sort)
  for key in 'HKCU\Software\Classes' 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
    'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'; do
    printf '%s\n' "$key"
    reg_export "$key"
  done
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
upgrade_code=$(sed -n 's/.*UpgradeCode="\([^"]*\)".*/{\1}/p' "$root/packaging/windows/kovrin.wxs")
check "SHA256SUMS beside $(basename "$msi") holds its SHA-256" \
  sh -c 'cd "$(dirname "$1")" && grep " $(basename "$1")\$" SHA256SUMS | sha256sum -c --status' sh "$msi"

expand() { run cmd /c echo "%$1%" | tr -d '\r'; }
appdata=$(expand APPDATA)
localappdata=$(expand LOCALAPPDATA)
users=$(run winepath -u 'C:\users' | tr -d '\r')
installed=$localappdata'\Programs\Kovrin'
startmenu=$appdata'\Microsoft\Windows\Start Menu\Programs\Kovrin.lnk'
sendto=$appdata'\Microsoft\Windows\SendTo\Kovrin (HTML に変換).lnk'
snapshot >"$work/before"

run msiexec /i "$(windows_path "$msi")" /qn
status=$?
check "msiexec /i installs silently, for the user alone (status $status)" test "$status" = 0

# The installed files are the package's, byte for byte.
(cd "$work" && mkdir package && msiextract -C package "$msi" >/dev/null)
files=$work/package/Programs/Kovrin
installed_unix=$(run winepath -u "$installed" | tr -d '\r')
for file in kovrin.exe kovrin-convert.exe readme.txt; do
  check "$installed\\$file is the package's" cmp -s "$files/$file" "$installed_unix/$file"
done
check "the installed kovrin.exe carries its version record" run "$probe" version "$installed\\kovrin.exe" >/dev/null

report=$(run "$probe" shortcut "$startmenu")
check "the Start menu shortcut \"Kovrin\" starts $installed\\kovrin.exe in its folder ($(field target "$report"))" \
  test "$(field target "$report").$(field folder "$report")" = "$installed\\kovrin.exe.$installed\\"
report=$(run "$probe" shortcut "$sendto")
check "\"Send to\" holds \"Kovrin (HTML に変換)\", a shortcut to $installed\\kovrin.exe ($(field target "$report"))" \
  test "$(field target "$report")" = "$installed\\kovrin.exe"

# A text file of a Japanese name with a space, in a folder of its own; the window proposes the
# save path beside it.
mkdir "$work/メモ"
printf 'ab\r\n\r\ncd' >"$work/メモ/議事録 2024.txt"
chosen=$(windows_path "$work/メモ/議事録 2024.txt")
proposed=$(windows_path "$work/メモ/議事録 2024.html")
for way in sendto openwith; do
  if [ "$way" = sendto ]; then report=$(run "$probe" sendto "$sendto" "$chosen"); else
    report=$(run "$probe" openwith Kovrin.txt "$chosen")
  fi
  status=$?
  check "$way starts the installed window with the file chosen (probe $status: $(field source "$report") → $(field save "$report"), status $(field status "$report"))" \
    test "$status.$(field caption "$report").$(field source "$report").$(field save "$report")" = \
    "0.KOVRIN - メイン.$chosen.$proposed"
done

types=$(reg_export 'HKCU\Software\Classes\.txt')
check "\"Open with\" lists Kovrin for .txt files" sh -c 'printf "%s" "$1" | grep -qx "\"Kovrin.txt\"=\"\""' sh "$types"
check "Kovrin is not made the default program of .txt files" sh -c '! printf "%s" "$1" | grep -q "^@="' sh "$types"
program=$(reg_export 'HKCU\Software\Classes\Applications\kovrin.exe')
check "\"Open with\" shows the program as \"Kovrin\", for .txt files" sh -c \
  'printf "%s" "$1" | grep -qx "\"FriendlyAppName\"=\"Kovrin\"" && printf "%s" "$1" | grep -qx "\".txt\"=\"\""' \
  sh "$program"

report=$(run "$probe" products "$upgrade_code")
check "one uninstall entry: Kovrin 1.0 of Kovrin developers with its icon" \
  test "$(field name "$report").$(field version "$report").$(field publisher "$report").$(field icon "$report")" = \
  "Kovrin.1.0.Kovrin developers.a file"

# A newer version replaces this one in place; then the older one is refused.
newer=$work/kovrin-1.0.1-x64.msi
"$root/tools/build-msi.sh" 1.0.1 "$files" "$newer" >/dev/null
run msiexec /i "$(windows_path "$newer")" /qn
status=$?
report=$(run "$probe" products "$upgrade_code")
check "a newer package upgrades in place: one entry, version 1.0.1 (status $status, $(field version "$report" | tr '\n' ' '))" \
  test "$status.$(field version "$report")" = "0.1.0.1"
check "the upgraded programs and shortcuts are in place" \
  test -f "$installed_unix/kovrin.exe" -a -f "$installed_unix/kovrin-convert.exe" -a -f "$installed_unix/readme.txt" \
  -a -f "$(run winepath -u "$startmenu" | tr -d '\r')" -a -f "$(run winepath -u "$sendto" | tr -d '\r')"
run msiexec /i "$(windows_path "$msi")" /qn
status=$?
report=$(run "$probe" products "$upgrade_code")
check "an older package is refused and changes nothing (status $status, $(field version "$report" | tr '\n' ' '))" \
  test "$status" != 0 -a "$(field version "$report")" = "1.0.1"

run msiexec /x "$(windows_path "$newer")" /qn
status=$?
check "msiexec /x uninstalls silently (status $status)" test "$status" = 0
check "no uninstall entry remains" test -z "$(run "$probe" products "$upgrade_code")"
snapshot >"$work/after"
check "nothing remains: the user's folders, file classes and uninstall entries are as before" \
  cmp -s "$work/before" "$work/after"
if ! cmp -s "$work/before" "$work/after"; then diff "$work/before" "$work/after"; fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the Windows installer failed"
  exit 1
fi
echo "every check of the Windows installer passed"
