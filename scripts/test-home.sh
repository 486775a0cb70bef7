#!/usr/bin/env bash
# Runs one test (the command line) with a home folder and XDG folders of its own, made fresh for
# it and removed after it: nothing an earlier run or the user left in a home folder (an input
# method's folder, the state folder and its debug log, options, settings) changes a result, and
# nothing the test writes reaches the user's home. The user's session bus and input-method daemon
# are left out too. Every CTest test runs under it; the exit status is the test's.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/ql-test-home.XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
export HOME="$root/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_STATE_HOME="$HOME/.local/state"
export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$root/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$root" "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS IBUS_ADDRESS
"$@"
