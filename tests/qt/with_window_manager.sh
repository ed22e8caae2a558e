#!/bin/sh
# Runs a command on a virtual X server of its own with openbox managing it, as a desktop session
# would: xvfb-run makes the server, openbox is started there and waited for, and the command's
# exit status is returned.
#
#   tests/qt/with_window_manager.sh COMMAND [ARG...]
set -eu
if [ -z "${KOVRIN_ON_XVFB:-}" ]; then
  KOVRIN_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" "$@"
fi
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
# A window manager names itself on the root window once it manages the screen.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ]; then
    echo "$0: openbox did not start" >&2
    exit 1
  fi
  sleep 0.1
done
"$@"
