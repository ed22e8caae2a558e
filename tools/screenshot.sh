#!/bin/sh
# Pictures of the Qt window as X draws it, in Xvfb with openbox as the window manager and a
# Japanese locale: docs/main-window.png (the main window as it starts), docs/open-dialog.png
# (the open-file dialog over the main window, in a user's folder of texts) and docs/proposal.png
# (the window started with a UTF-8 text of that folder, as "Open with" starts it). The user is
# "yamada", whose home is a memory file system over /home in a mount namespace of the script's
# own, so the pictures show no folder of the machine they are taken on and nothing is left
# behind. As root, for the mount.
#
#   tools/screenshot.sh [BUILD_DIR]      (default build; needs app/kovrin)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
self=$root/tools/screenshot.sh

# The program is started in the folder it opens its dialog at: the user's texts.
case ${1:-} in
--in-x)
  program=$2
  openbox --sm-disable >/dev/null 2>&1 &
  sleep 1
  "$program" >/dev/null 2>&1 &
  main=$(xdotool search --sync --name "^KOVRIN - メイン\$" | head -n 1)
  sleep 2
  import -frame -window "$main" "$root/docs/main-window.png"

  # One Tab from the source box is 参照.... The name typed into the dialog selects the file in
  # its list.
  xdotool windowactivate --sync "$main" key --clearmodifiers Tab space
  dialog=$(xdotool search --sync --name "^開く\$" | head -n 1)
  sleep 1
  # Beside the main window, not over it: each is taken whole and both are put together on the
  # background of the earlier pictures.
  xdotool windowmove --sync "$dialog" 820 440
  xdotool type --delay 100 "第一章.txt"
  sleep 1
  # Escape closes the list of names the box offers to complete, and only that.
  xdotool key Escape
  sleep 1
  if ! xdotool search --name "^開く\$" >/dev/null; then
    echo "$0: the open-file dialog closed early" >&2
    exit 1
  fi
  scratch=$(mktemp -d)
  import -frame -window "$main" "$scratch/main.png"
  import -frame -window "$dialog" "$scratch/dialog.png"
  xdotool key Escape
  convert -size 720x750 "xc:rgb(91,125,166)" \
    "$scratch/main.png" -geometry +13+12 -composite \
    "$scratch/dialog.png" -geometry +80+303 -composite "$root/docs/open-dialog.png"
  rm -r "$scratch"
  xdotool windowclose "$main"
  sleep 1

  # Started with a UTF-8 text, as "Open with" starts it: the save path and utf-8 proposed.
  "$program" 議事録.txt >/dev/null 2>&1 &
  main=$(xdotool search --sync --name "^KOVRIN - メイン\$" | head -n 1)
  sleep 2
  import -frame -window "$main" "$root/docs/proposal.png"
  xdotool windowclose "$main"
  exit 0
  ;;
--in-namespace)
  program=$2
  mount -t tmpfs kovrin-home /home
  texts=/home/yamada/文書
  mkdir -p "$texts/原稿"
  for name in readme.txt メモ.txt 第一章.txt 第二章.txt; do
    printf '本文\r\n' >"$texts/$name"
  done
  printf '議事録\r\n\r\n来週の会議で配ります。\r\n' >"$texts/議事録.txt"
  export HOME=/home/yamada LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 QT_QPA_PLATFORM=xcb \
    XDG_RUNTIME_DIR=/home/yamada/.run
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  cd "$texts"
  exec xvfb-run -a -s "-screen 0 1600x1200x24" "$self" --in-x "$program"
  ;;
esac

build=${1:-build}
program=$root/$build/app/kovrin
if [ ! -x "$program" ]; then
  echo "$0: $program is missing; build the target kovrin in $build first" >&2
  exit 2
fi
unshare --mount --propagation private "$self" --in-namespace "$program"
echo "wrote docs/main-window.png, docs/open-dialog.png and docs/proposal.png"
