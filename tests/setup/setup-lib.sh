# Sourced by the setup tests. They run the setup program that the build made
# in a Wine prefix of their own, build/setup-wine (fresh-prefix.sh makes it
# anew before each run), which Wine's WoW64 fills with both registry views
# and both program folders. Its wineserver is not persistent, so that
# 'wineserver -w' waits for every process a step started: the uninstaller
# goes on in a copy of itself after the one started has ended.
set -euo pipefail
QX_SETUP_TESTS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$QX_SETUP_TESTS/../../tools/env.sh"
# A test may set beforehand: SETUP_PREFIX (the prefix's folder in the build
# tree), and for a 32-bit Windows VIEWS=32 (its registry views) and ARCHS=i686
# (the programs it runs); it sets WINEARCH=win32 after this file.
export WINEPREFIX="$QX_BUILD/${SETUP_PREFIX:-setup-wine}"
VIEWS="${VIEWS:-32 64}"
ARCHS="${ARCHS:-i686 x86_64}"
# A HOME of their own too (its .asoundrc gives ALSA the null device), so that
# nothing Wine or GStreamer keep there is shared with the other tests' runs.
QX_WINE_HOME="$QX_BUILD/setup-home"
qx_wine_env

VERSION="$(tr -d ' \r\n' <"$QX_ROOT/VERSION")"
SETUP="$QX_BUILD/dist/QXSwitch-$VERSION-setup.exe"
PROGRAMS64="$WINEPREFIX/drive_c/Program Files"
PROGRAMS32="$WINEPREFIX/drive_c/Program Files (x86)"
FOLDER64="$PROGRAMS64/QXSwitch"
FOLDER32="$PROGRAMS32/QXSwitch"
MODULE64='C:\Program Files\QXSwitch\QXSwitch.ax'
MODULE32='C:\Program Files (x86)\QXSwitch\QXSwitch.ax'
UNINSTALLER='C:\Program Files\QXSwitch\uninstall.exe'
FILTER_KEY='HKLM\Software\Classes\CLSID\{42F851FA-08C1-4098-8EBC-CC439B44C789}'
PAGE_KEY='HKLM\Software\Classes\CLSID\{4CC5CAE9-9E6F-436C-8948-F202A93E6EB6}'
MAPPER_KEY='HKLM\Software\Classes\CLSID\{083863F1-70DE-11D0-BD40-00A0C911CE86}\Instance\{42F851FA-08C1-4098-8EBC-CC439B44C789}'
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\QXSwitch'
# Seconds a step may take before it counts as hung.
STEP_LIMIT=120

# The test's scratch folder on the Unix side (Z: in Wine), new for each run.
WORK="$QX_BUILD/setup-test/$(basename "$0" .sh)"
rm -rf "$WORK"
mkdir -p "$WORK"

failures=0
current_step="start"

step() {
  current_step="$*"
  echo "== $*"
}

fail() {
  echo "FAILED ($current_step): $*" >&2
  failures=$((failures + 1))
}

# A step that overran: name it, print every thread of every process in the
# prefix, stop the prefix and end the test.
hung() {
  echo "HUNG: $current_step did not finish within $STEP_LIMIT s; the prefix's processes:" >&2
  # Named from outside: a process that crashed waits for its debugger
  # (winedbg --auto, with the crashed process's Windows ID), and the
  # debugger may not answer the request for every thread below.
  local pid
  for pid in $(pgrep -f .); do
    of_this_prefix "$pid" || continue
    echo "  $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2
  done
  echo "every thread of the prefix:" >&2
  local status=0
  timeout 60 winedbg --command "bt all" </dev/null >&2 2>&1 || status=$?
  [ "$status" -ne 124 ] || echo "(winedbg did not answer within 60 s)" >&2
  wineserver -k 2>/dev/null || true
  exit 1
}

# Waits for every process of the prefix. While a test keeps a program of its
# own running ($KEEP_RUNNING set) the prefix never goes idle; then it waits
# for the processes whose command line holds $KEEP_RUNNING's words instead:
# the uninstaller's copy of itself runs from a folder ~nsuN.tmp.
wait_for_prefix() {
  if [ -z "${KEEP_RUNNING:-}" ]; then
    timeout "$STEP_LIMIT" wineserver -w || hung
    return
  fi
  local waited=0
  while prefix_process_runs "$KEEP_RUNNING"; do
    sleep 0.2
    waited=$((waited + 1))
    [ "$waited" -le $((STEP_LIMIT * 5)) ] || hung
  done
}

# of_this_prefix PID: the process runs in this prefix (its environment says so).
of_this_prefix() {
  { tr '\0' '\n' <"/proc/$1/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"
}

# prefix_process_runs WORD: a process of this prefix has WORD in its command line.
prefix_process_runs() {
  local pid
  for pid in $(pgrep -f -- "$1"); do
    of_this_prefix "$pid" && return 0
  done
  return 1
}

# wine_step PROGRAM ARGS...: runs a Windows program, waits for every process
# it left running, and returns the program's exit status. Wine's error
# messages are on, so that a failed step says what Wine met. STEP_STDERR, if
# set, is the file that gets the program's standard error.
#
# A setup whose start of regsvr32 Wine lost (CreateProcess's
# ERROR_INTERNAL_ERROR, 1359: the new process ended in its start-up, before a
# line of it ran, as the test kit meets it now and then) has taken back what
# it did and said so: that step runs again, up to three runs in all, and
# says "[ restart ]".
wine_step() {
  local status run err
  err="$(mktemp)"
  for run in 1 2 3; do
    status=0
    WINEDEBUG=err+all timeout "$STEP_LIMIT" wine "$@" </dev/null 2>"$err" || status=$?
    if [ -n "${STEP_STDERR:-}" ]; then cat "$err" >"$STEP_STDERR"; else cat "$err" >&2; fi
    [ "$status" -eq 124 ] && hung
    wait_for_prefix
    [ "$run" -lt 3 ] && tr -d '\r' <"$err" | grep -qF "(regsvr32 not started (error 1359))" || break
    echo "setup: [ restart ] Wine lost the start of regsvr32 in $(basename "$1") ${*:2}, which took back what it had done: run $((run + 1))"
  done
  rm -f "$err"
  return "$status"
}

# expect_status EXPECTED PROGRAM ARGS...
expect_status() {
  local expected="$1" status=0
  shift
  wine_step "$@" || status=$?
  # Wine hands Unix only the low byte of a Windows exit code.
  [ "$status" -eq $((expected % 256)) ] ||
    fail "$(basename "$1") $*: exit status $status, expected $expected (low byte $((expected % 256)))"
}

# reg_value KEY NAME VIEW: a value as reg.exe prints it, or nothing. An empty
# NAME reads the default value.
reg_value() {
  local args=(/v "$2")
  [ -z "$2" ] && args=(/ve)
  timeout "$STEP_LIMIT" wine reg query "$1" "${args[@]}" "/reg:$3" 2>/dev/null </dev/null |
    tr -d '\r' | awk -v name="${2:-(Default)}" '$1 == name { sub(/^ *[^ ]+ +[^ ]+ +/, ""); print }' || true
}

reg_key_exists() {
  timeout "$STEP_LIMIT" wine reg query "$1" "/reg:$2" </dev/null >/dev/null 2>&1
}

expect_value() {
  local key="$1" name="$2" view="$3" expected="$4" got
  got="$(reg_value "$key" "$name" "$view")"
  [ "$got" = "$expected" ] || fail "$key ${name:-(default)} in the $view-bit view: '$got', expected '$expected'"
}

expect_no_key() {
  if reg_key_exists "$1" "$2"; then fail "$1 is still there in the $2-bit view"; fi
}

# snapshot NAME: both registry views of HKLM and HKCU, and the listing of
# both program folders, in $WORK/NAME. Left out: the display adapter and
# monitor device classes, which Wine's display driver writes anew whenever
# it starts; Control\ServiceCurrent, which Wine's service manager counts
# up whenever it starts; and the Fonts keys of CurrentVersion, which only
# Wine's font handling writes (nothing of the setup's touches fonts): once an
# empty ...\Windows\CurrentVersion\Fonts key of the 32-bit view appeared
# between the snapshots of an uninstall, in one run of five.
snapshot() {
  local dir="$WORK/$1" view root
  mkdir -p "$dir"
  for view in $VIEWS; do
    for root in HKLM HKCU; do
      timeout "$STEP_LIMIT" wine reg export "$root" "$(winepath -w "$dir/$root-$view.reg")" "/reg:$view" /y \
        </dev/null >/dev/null || hung
      iconv -f UTF-16 -t UTF-8 "$dir/$root-$view.reg" | tr -d '\r' | awk '
        /^\[/ { skip = index($0, "\\Control\\Class\\{4D36E968-") || index($0, "\\Control\\Class\\{4D36E96E-") ||
                       index($0, "\\Control\\ServiceCurrent]") || index($0, "\\CurrentVersion\\Fonts]") }
        !skip' >"$dir/$root-$view.txt"
      rm -f "$dir/$root-$view.reg"
    done
  done
  wait_for_prefix
  (cd "$WINEPREFIX/drive_c" && find Program\ Files* | LC_ALL=C sort) >"$dir/folders.txt"
}

# expect_same_snapshot BEFORE AFTER
expect_same_snapshot() {
  local f
  for f in $(cd "$WORK/$1" && ls *.txt | grep -v '^folders' | sed 's/\.txt$//'); do
    if ! diff -u "$WORK/$1/$f.txt" "$WORK/$2/$f.txt" >"$WORK/$2/$f.diff"; then
      fail "$f differs between '$1' and '$2':"
      head -n 40 "$WORK/$2/$f.diff" >&2
    fi
  done
  if ! diff -u "$WORK/$1/folders.txt" "$WORK/$2/folders.txt" >&2; then
    fail "the program folders differ between '$1' and '$2'"
  fi
}

# expect_registered BITS MODULE: the module's class keys and the filter
# mapper's entry in that view.
expect_registered() {
  expect_value "$FILTER_KEY" "" "$1" "Norvane-Switcher-In-Place"
  expect_value "$FILTER_KEY\\InprocServer32" "" "$1" "$2"
  expect_value "$FILTER_KEY\\InprocServer32" "ThreadingModel" "$1" "Both"
  expect_value "$PAGE_KEY\\InprocServer32" "" "$1" "$2"
  expect_value "$MAPPER_KEY" "FriendlyName" "$1" "Norvane Stream Switcher"
}

expect_unregistered() {
  local view
  for view in $VIEWS; do
    expect_no_key "$FILTER_KEY" "$view"
    expect_no_key "$PAGE_KEY" "$view"
    expect_no_key "$MAPPER_KEY" "$view"
  done
}

expect_same_file() {
  cmp -s "$1" "$2" || fail "$2 is not $1"
}

# A movie with three PCM audio tracks, made by the tests' own muxer, rendered
# once by each architecture before anything is installed: the first rendering
# writes Wine's audio device and renderer caches into the registry, which
# must be in the snapshot taken before the install.
prepare_movie() {
  step "a three-track movie, rendered once without the switcher"
  wine_step "$QX_BUILD/i686/bin/mkavi.exe" "$(winepath -w "$WORK/three-tracks.avi")" --seconds 1 \
    --track 44100:2:16:440 --track 48000:1:16:660 --track 22050:2:16:880 >/dev/null ||
    fail "mkavi did not write the movie"
  local arch status
  for arch in $ARCHS; do
    status=0
    wine_step "$QX_BUILD/$arch/bin/switcher_probe.exe" "$(winepath -w "$WORK/three-tracks.avi")" \
      >/dev/null 2>&1 || status=$?
    [ "$status" -eq 1 ] || fail "$arch: rendering without the module gave exit status $status, not 1 (no switcher)"
  done
}

# expect_probe ARCH MODULE: a program of that architecture renders the movie,
# and the switcher in its graph comes from MODULE, with the editor beside it.
expect_probe() {
  local out status=0 editor="${2%\\*}\\QXAVILNG.EXE"
  out="$(timeout "$STEP_LIMIT" wine "$QX_BUILD/$1/bin/switcher_probe.exe" "$(winepath -w "$WORK/three-tracks.avi")" \
         </dev/null 2>&1 | tr -d '\r')" || status=$?
  [ "$status" -eq 124 ] && hung
  wait_for_prefix
  echo "$out" | sed "s/^/  $1 probe: /"
  grep -qxF "switcher: $2" <<<"$out" || fail "$1: the switcher did not come from $2"
  grep -qxF "editor: $editor" <<<"$out" || fail "$1: no editor beside $2"
}

# expect_installed: both pairs as the build made them, registered in their
# own views, and the uninstall entry.
expect_installed() {
  expect_same_file "$QX_BUILD/x86_64/bin/QXSwitch.ax" "$FOLDER64/QXSwitch.ax"
  expect_same_file "$QX_BUILD/x86_64/bin/QXAVILNG.EXE" "$FOLDER64/QXAVILNG.EXE"
  expect_same_file "$QX_BUILD/i686/bin/QXSwitch.ax" "$FOLDER32/QXSwitch.ax"
  expect_same_file "$QX_BUILD/i686/bin/QXAVILNG.EXE" "$FOLDER32/QXAVILNG.EXE"
  [ -f "$FOLDER64/uninstall.exe" ] || fail "no uninstaller in $FOLDER64"
  expect_registered 64 "$MODULE64"
  expect_registered 32 "$MODULE32"
  expect_uninstall_entry "$VERSION"
}

expect_uninstall_entry() {
  expect_value "$UNINSTALL_KEY" DisplayName 64 "QXSwitch (Norvane Stream Switcher)"
  expect_value "$UNINSTALL_KEY" DisplayVersion 64 "$1"
  expect_value "$UNINSTALL_KEY" Publisher 64 "Norvane"
  expect_value "$UNINSTALL_KEY" UninstallString 64 "\"$UNINSTALLER\""
  expect_value "$UNINSTALL_KEY" QuietUninstallString 64 "\"$UNINSTALLER\" /S"
  local size
  size="$(reg_value "$UNINSTALL_KEY" EstimatedSize 64)"
  [ -n "$size" ] && [ "$((size))" -gt 0 ] || fail "EstimatedSize is '$size'"
  expect_no_key "$UNINSTALL_KEY" 32
}

# make_package DIR VERSION BIN32 BIN64: a setup program of other files.
make_package() {
  QX_VERSION="$2" QX_BIN32="$3" QX_BIN64="$4" "$QX_ROOT/tools/setup/make-package.sh" "$1" >/dev/null
}

# make_earlier_package: $WORK/earlier/package/QXSwitch-0.9.8.0-setup.exe, an
# earlier build's stand-in: the same modules and editors with bytes of their
# own appended, which leaves them loadable but tells them from this build.
EARLIER_VERSION=0.9.8.0
EARLIER_SETUP="$WORK/earlier/package/QXSwitch-$EARLIER_VERSION-setup.exe"
make_earlier_package() {
  local arch file
  for arch in i686 x86_64; do
    mkdir -p "$WORK/earlier/$arch"
    for file in QXSwitch.ax QXAVILNG.EXE; do
      cp "$QX_BUILD/$arch/bin/$file" "$WORK/earlier/$arch/"
      printf 'an earlier build' >>"$WORK/earlier/$arch/$file"
    done
  done
  make_package "$WORK/earlier/package" "$EARLIER_VERSION" "$WORK/earlier/i686" "$WORK/earlier/x86_64"
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}

# make_fresh_prefix: the prefix made anew (WINEARCH says which kind), its
# server stopped first through its own WINEPREFIX.
make_fresh_prefix() {
  step "a fresh prefix in $WINEPREFIX ($WINEARCH)"
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  timeout 300 wineboot -i </dev/null >/dev/null 2>&1 || hung
  wait_for_prefix
  # A crashing program prints its backtrace and ends instead of waiting in a dialog.
  wine_step reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
}

# A test that runs again after a failure or a hang that left an installation
# or a pending restart in the shared prefix starts in a fresh one instead.
start_in_a_clean_prefix() {
  if [ -e "$FOLDER64" ] || [ -e "$FOLDER32" ] || reg_key_exists "$FILTER_KEY" 64 ||
     reg_key_exists "$FILTER_KEY" 32 || reg_key_exists "$UNINSTALL_KEY" 64 ||
     [ -n "$(reg_value 'HKLM\System\CurrentControlSet\Control\Session Manager' PendingFileRenameOperations 64)" ]; then
    echo "an earlier run left traces of the setup in $WINEPREFIX"
    make_fresh_prefix
  fi
}

[ -f "$SETUP" ] || { echo "no setup program at $SETUP: run tools/build.sh" >&2; exit 1; }
[ -n "${SETUP_PREFIX:-}" ] || [ "$(basename "$0")" = fresh-prefix.sh ] || [ "$(basename "$0")" = stop-prefix.sh ] ||
  start_in_a_clean_prefix
