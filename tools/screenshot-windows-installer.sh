#!/bin/sh
# Pictures of Kovrin installed by its Windows installer, as Wine draws them inside Xvfb in a
# Japanese locale: docs/windows-start-menu.png (the Start menu of Wine's desktop open at the
# shortcut "Kovrin") and docs/windows-installed-window.png (the installed kovrin.exe as the
# "Send to" entry starts it, with the file chosen). The installer is installed silently into
# the screenshots' Wine prefix (tools/screenshot-windows.sh) and removed again afterwards.
#
#   tools/screenshot-windows-installer.sh [MSI] [BUILD_DIR]
#                         (defaults dist/kovrin-1.0-x64.msi, from tools/package.sh windows, and
#                         build-windows)
set -eu
cd "$(dirname "$0")/.."
msi=${1:-dist/kovrin-1.0-x64.msi}
build=${2:-build-windows}
if [ ! -f "$msi" ]; then
  echo "$0: $msi is missing; tools/package.sh windows builds it" >&2
  exit 2
fi
loader=$(command -v wine64 2>/dev/null || echo /usr/lib/wine/wine64)
prefix=$(pwd)/$build/wine-screenshots
mkdir -p "$build"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d" \
  LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8

xvfb-run -a -s "-screen 0 1024x768x24" sh -eu -c '
  loader=$1 msi=$2
  server="${loader%64}server"
  openbox --sm-disable >/dev/null 2>&1 &
  tools/screenshot-prefix.sh "$loader"
  "$loader" msiexec /i "$msi" /qn

  # Wine shows a Start menu on a desktop of its own named "shell": Start, Programs, Kovrin.
  "$loader" explorer /desktop=shell,800x600 >/dev/null 2>&1 &
  desktop=$(xdotool search --sync --name "^shell - Wine desktop\$" | head -n 1)
  sleep 3
  xdotool mousemove --window "$desktop" 40 590 click 1
  sleep 1
  xdotool key Down
  sleep 0.5
  xdotool key Right
  sleep 1
  import -window "$desktop" -crop 300x110+0+490 +repage docs/windows-start-menu.png
  xdotool key Escape Escape
  "$server" -k 2>/dev/null || true
  sleep 1

  # "Send to" starts the shortcut'"'"'s target, the installed program, with the chosen file.
  programs=$("$loader" cmd /c echo %LOCALAPPDATA% | tr -d "\r")\\Programs\\Kovrin
  mkdir -p "$WINEPREFIX/drive_c/データ"
  printf "議事録\r\n\r\n本文" >"$WINEPREFIX/drive_c/データ/議事録.txt"
  "$loader" "$programs\\kovrin.exe" "C:\\データ\\議事録.txt" >/dev/null 2>&1 &
  main=$(xdotool search --sync --name "^KOVRIN - メイン\$" | head -n 1)
  sleep 2
  import -frame -window "$main" docs/windows-installed-window.png
  xdotool windowclose "$main" >/dev/null 2>&1 || true
  sleep 1

  "$loader" msiexec /x "$msi" /qn
  rm -rf "$WINEPREFIX/drive_c/データ"
  "$server" -k 2>/dev/null || true
' sh "$loader" "$(printf 'Z:%s' "$(readlink -f "$msi")" | tr / '\\')"
echo "wrote docs/windows-start-menu.png and docs/windows-installed-window.png"
