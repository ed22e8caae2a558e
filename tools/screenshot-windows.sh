#!/bin/sh
# Pictures of the Windows window as Wine draws it inside Xvfb, with openbox as the window manager
# and a Japanese locale: docs/windows-main-window.png (the main window as it starts) and
# docs/windows-about-box.png (the About box over it), in the prefix of tools/screenshot-prefix.sh.
#
#   tools/screenshot-windows.sh [BUILD_DIR]      (default build-windows; needs bin/kovrin.exe)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-windows}
program=$build/bin/kovrin.exe
if [ ! -f "$program" ]; then
  echo "$0: $program is missing; build the target kovrin in $build first" >&2
  exit 2
fi
loader=$(command -v wine64 2>/dev/null || echo /usr/lib/wine/wine64)
prefix=$(pwd)/$build/wine-screenshots
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8

xvfb-run -a -s "-screen 0 1024x768x24" sh -eu -c '
  loader=$1 program=$2
  openbox --sm-disable >/dev/null 2>&1 &
  tools/screenshot-prefix.sh "$loader"
  "$loader" "$program" >/dev/null 2>&1 &
  main=$(xdotool search --sync --name "^KOVRIN - メイン\$" | head -n 1)
  sleep 2
  import -frame -window "$main" docs/windows-main-window.png
  xdotool windowactivate --sync "$main" key --clearmodifiers Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space
  about=$(xdotool search --sync --name "^バージョン情報\$" | head -n 1)
  sleep 2
  import -frame -window "$about" docs/windows-about-box.png
  xdotool key --window "$about" Return
  sleep 1
  xdotool search --name "^KOVRIN - メイン\$" windowclose >/dev/null 2>&1 || true
  "${loader%64}server" -k 2>/dev/null || wineserver -k 2>/dev/null || true
' sh "$loader" "$program"
echo "wrote docs/windows-main-window.png and docs/windows-about-box.png"
