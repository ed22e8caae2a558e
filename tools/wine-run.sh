#!/bin/sh
# Runs a Windows program under Wine as a Japanese Windows would: ANSI code page 932, no window
# system, no Mono or Gecko installers. The Wine prefix is made on the first call and reused; calls
# that come at once (ctest -j) wait for the one that makes it.
#
#   tools/wine-run.sh PREFIX_DIR PROGRAM.exe [ARGS...]
#
# Needs wine64 and the ja_JP.UTF-8 locale (tools/deps.sh sets up both).
set -eu
if [ $# -lt 2 ]; then
  echo "usage: $0 PREFIX_DIR PROGRAM.exe [ARGS...]" >&2
  exit 2
fi
prefix=$1
shift

loader=$(command -v wine64 2>/dev/null || echo /usr/lib/wine/wine64)
if [ ! -x "$loader" ]; then
  echo "$0: wine64 is not installed (tools/deps.sh installs it)" >&2
  exit 2
fi
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\{0,1\}8'; then
  echo "$0: the ja_JP.UTF-8 locale is missing (tools/deps.sh makes it)" >&2
  exit 2
fi

unset DISPLAY WAYLAND_DISPLAY
# No Mono or Gecko installers; no menu entries or file types written into the Linux desktop for
# the shortcuts an installer makes; a program that crashes ends instead of waiting in a debugger.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d" \
  LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8

if [ ! -e "$prefix/.kovrin-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -e "$prefix/.kovrin-ready" ]; then
      "$loader" wineboot --init >/dev/null 2>&1
      touch "$prefix/.kovrin-ready"
    fi
  ) 9>"$prefix.lock"
fi
exec "$loader" "$@"
