#!/bin/sh
# Sets up the Wine prefix the screenshots are taken in ($WINEPREFIX), once: Wine has no
# "ＭＳ Ｐゴシック", so the prefix replaces that face with IPAPGothic, a proportional Gothic as the
# Linux window uses. Run inside the X server the pictures are taken from.
#
#   tools/screenshot-prefix.sh LOADER      (the wine64 loader)
set -eu
loader=$1
if [ ! -e "$WINEPREFIX/.kovrin-screenshots" ]; then
  "$loader" wineboot --init >/dev/null 2>&1
  "$loader" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /t REG_SZ \
    /d IPAPGothic /f >/dev/null 2>&1
  touch "$WINEPREFIX/.kovrin-screenshots"
fi
