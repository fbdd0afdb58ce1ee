#!/usr/bin/env bash
# tools/xvfb.sh start|stop|display: our own headless X server on a free
# display. Windows, COM apartments and message boxes need one under Wine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

start() {
  mkdir -p "$QX_XVFB_DIR"
  exec 9>"$QX_XVFB_DIR/lock"
  # Several test programs may ask at the same moment.
  if ! flock -w 30 9; then
    echo "xvfb.sh: waiting for $QX_XVFB_DIR/lock, held by another start of the X server for 30 s" >&2
    flock 9
  fi
  if qx_xvfb_pid >/dev/null; then
    cat "$QX_XVFB_DIR/display"
    return 0
  fi
  local n pid i
  for ((n = 90; n < 190; n++)); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    # Own session and no inherited descriptors: it outlives the caller and
    # never holds a test runner's output pipe open.
    setsid Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset \
      </dev/null >"$QX_XVFB_DIR/log" 2>&1 9>&- &
    pid=$!
    # Up to a minute while it lives: a loaded machine starts it slowly. One
    # that lost a race for the display ends at once.
    for ((i = 0; i < 600; i++)); do
      [ -S "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null && [ -S "/tmp/.X11-unix/X$n" ]; then
      echo "$pid" >"$QX_XVFB_DIR/pid"
      echo ":$n" >"$QX_XVFB_DIR/display"
      echo ":$n"
      return 0
    fi
    if kill -0 "$pid" 2>/dev/null; then
      echo "xvfb.sh: Xvfb :$n made no socket /tmp/.X11-unix/X$n within 60 s" >&2
    fi
    kill "$pid" 2>/dev/null || true   # lost a race for :$n, or stuck; try the next
    wait "$pid" 2>/dev/null || true
    cp "$QX_XVFB_DIR/log" "$QX_XVFB_DIR/last-failure.log" 2>/dev/null || true
  done
  echo "xvfb.sh: Xvfb started on none of the displays :90 to :189; what it said on the last:" >&2
  sed 's/^/  /' "$QX_XVFB_DIR/last-failure.log" >&2 2>/dev/null || true
  return 1
}

stop() {
  local pid
  if pid="$(qx_xvfb_pid)"; then
    kill "$pid"
    for ((i = 0; i < 50; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  rm -f "$QX_XVFB_DIR/pid" "$QX_XVFB_DIR/display"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  display) qx_xvfb_pid >/dev/null && cat "$QX_XVFB_DIR/display" ;;
  *) echo "usage: $0 start|stop|display" >&2; exit 2 ;;
esac
