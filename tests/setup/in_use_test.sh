#!/usr/bin/env bash
# A module that a running player holds loaded (Wine, like Windows, refuses to
# overwrite or delete a loaded module). Installing over it puts the new file
# beside the old one, which it replaces at the next restart, and says so by
# exit status 3010; uninstalling removes the registrations and every other
# file at once and the held module and its folder at the next restart. The
# restart is Wine's (wineboot -r), which carries out the pending renames and
# deletions as Windows does at boot. After it both registry views and both
# program folders are as before the first install.
source "$(dirname "${BASH_SOURCE[0]}")/setup-lib.sh"
ERROR_SUCCESS_REBOOT_REQUIRED=3010
PENDING_KEY='HKLM\System\CurrentControlSet\Control\Session Manager'

# hold: a 64-bit player renders the movie and keeps its graph until release.
hold() {
  rm -f "$WORK/release" "$WORK/player.out"
  wine "$QX_BUILD/x86_64/bin/switcher_probe.exe" "$(winepath -w "$WORK/three-tracks.avi")" \
    --hold-until "$(winepath -w "$WORK/release")" </dev/null >"$WORK/player.out" 2>&1 &
  player=$!
  KEEP_RUNNING="~nsu"
  local waited=0
  until grep -q '^holding' "$WORK/player.out" 2>/dev/null; do
    sleep 0.2
    waited=$((waited + 1))
    if ! kill -0 "$player" 2>/dev/null || [ "$waited" -gt $((STEP_LIMIT * 5)) ]; then
      cat "$WORK/player.out" >&2
      hung
    fi
  done
  grep -qxF "switcher: $MODULE64" <(tr -d '\r' <"$WORK/player.out") || fail "the player's switcher is not $MODULE64"
}

release() {
  touch "$WORK/release"
  wait "$player" || fail "the player ended with status $?"
  KEEP_RUNNING=
  wait_for_prefix
}

restart() {
  step "Windows restarts"
  wine_step wineboot -r >/dev/null 2>&1 || fail "wineboot -r failed"
}

expect_pending() {
  reg_value "$PENDING_KEY" PendingFileRenameOperations 64 | grep -qF "$1" ||
    fail "no rename or deletion of $1 is waiting for the restart"
}

prepare_movie
snapshot before

make_earlier_package

step "the earlier version installed, and a 64-bit player holding its module"
expect_status 0 "$EARLIER_SETUP" /S
hold

step "this version installed over the held module"
expect_status "$ERROR_SUCCESS_REBOOT_REQUIRED" "$SETUP" /S
expect_same_file "$WORK/earlier/x86_64/QXSwitch.ax" "$FOLDER64/QXSwitch.ax"
expect_same_file "$QX_BUILD/x86_64/bin/QXSwitch.ax" "$FOLDER64/QXSwitch.ax.new"
expect_same_file "$QX_BUILD/x86_64/bin/QXAVILNG.EXE" "$FOLDER64/QXAVILNG.EXE"
expect_same_file "$QX_BUILD/i686/bin/QXSwitch.ax" "$FOLDER32/QXSwitch.ax"
expect_pending 'QXSwitch\QXSwitch.ax.new'
expect_registered 64 "$MODULE64"
expect_registered 32 "$MODULE32"
expect_uninstall_entry "$VERSION"
release
restart
[ -e "$FOLDER64/QXSwitch.ax.new" ] && fail "the new module still waits beside the old one"
expect_installed
expect_probe x86_64 "$MODULE64"

step "uninstall while a 64-bit player holds the module"
hold
wine_step "$UNINSTALLER" /S || fail "the uninstaller did not start"
expect_unregistered
expect_no_key "$UNINSTALL_KEY" 64
[ -e "$FOLDER32" ] && fail "$FOLDER32 is still there"
left="$(cd "$FOLDER64" && ls -A)"
[ "$left" = QXSwitch.ax ] || fail "$FOLDER64 holds '$left', not the held module alone"
expect_pending 'QXSwitch\QXSwitch.ax'
release
restart
snapshot after
expect_same_snapshot before after
finish
