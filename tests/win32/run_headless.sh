#!/bin/sh
# Runs a Windows program that makes windows under Wine without any X server: the Wine prefix
# PREFIX_DIR draws with Wine's null display driver and lists IPAPGothic under the name
# "ＭＳ Ｐゴシック", as the screenshots' prefix does. The driver must be set before the prefix's
# desktop first starts, so the prefix is set up once, here, before any program runs in it.
#
#   run_headless.sh PREFIX_DIR PROGRAM.exe [ARGS...]
set -eu
mkdir -p "$(dirname "$1")"
prefix="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"  # Wine takes only an absolute prefix
shift
run="$(dirname "$0")/../../tools/wine-run.sh"
loader=$(command -v wine64 2>/dev/null || echo /usr/lib/wine/wine64)
server="$(dirname "$(readlink -f "$loader")")/wineserver"

if [ ! -e "$prefix/.kovrin-headless" ]; then
  (
    flock 9
    if [ ! -e "$prefix/.kovrin-headless" ]; then
      "$run" "$prefix" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f >/dev/null
      "$run" "$prefix" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /t REG_SZ \
        /d IPAPGothic /f >/dev/null
      # The desktop that started without a driver ends with the prefix's server.
      WINEPREFIX="$prefix" "$server" -w
      touch "$prefix/.kovrin-headless"
    fi
  ) 9>"$prefix.headless.lock"
fi
exec "$run" "$prefix" "$@"
