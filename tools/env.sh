# Where the build lives and how Wine runs in it. Sourced by the other
# scripts; a shell may source it too (it changes no HOME there).
#
# QX_BUILD may be set beforehand to keep a second build elsewhere.

QX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QX_BUILD="${QX_BUILD:-$QX_ROOT/build}"
export QX_ROOT QX_BUILD

# Without any locale (a minimal image, a container started empty) Wine
# cannot create files whose names hold non-ASCII characters. C.UTF-8 is
# on every Debian 12; a locale the environment sets is left alone.
if [ -z "${LANG:-}" ] && [ -z "${LC_ALL:-}" ] && [ -z "${LC_CTYPE:-}" ]; then
  export LANG=C.UTF-8
fi

# A prefix of our own inside the build tree: nothing outside it is touched.
export WINEPREFIX="$QX_BUILD/wine"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko install dialogs, no menu entries written for the desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# Wine's HOME. Its .asoundrc gives ALSA a null default device: without any
# sound device the DirectSound renderer cannot be created.
QX_WINE_HOME="$QX_BUILD/home"
QX_XVFB_DIR="$QX_BUILD/xvfb"

# qx_xvfb_pid: prints the PID of our Xvfb and succeeds while it runs. The
# display must match too, lest a recycled PID name someone else's server.
qx_xvfb_pid() {
  local pid display args
  pid="$(cat "$QX_XVFB_DIR/pid" 2>/dev/null)" || return 1
  display="$(cat "$QX_XVFB_DIR/display" 2>/dev/null)" || return 1
  args="$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" || return 1
  [ "${args%% *}" = Xvfb ] && [[ " $args" == *" $display "* ]] || return 1
  echo "$pid"
}

# qx_wine_env: the environment of a process that runs Wine programs.
qx_wine_env() {
  mkdir -p "$QX_WINE_HOME"
  if [ ! -f "$QX_WINE_HOME/.asoundrc" ]; then
    echo 'pcm.!default { type null }' >"$QX_WINE_HOME/.asoundrc"
  fi
  export HOME="$QX_WINE_HOME"
  if qx_xvfb_pid >/dev/null; then
    DISPLAY="$(cat "$QX_XVFB_DIR/display")"
    export DISPLAY
  fi
}
