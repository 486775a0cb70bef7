#!/usr/bin/env bash
# scripts/install-deps.sh against a stand-in dpkg-query and apt-get on PATH and copies of the
# package manager's lock files (QL_APT_LOCKS), one held with flock as another apt run would hold
# it: the script waits for it, says once for whom, and goes on; with nothing missing it never
# calls apt.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
WORK="$(mktemp -d)"
holder_pid=""
trap '[ -n "$holder_pid" ] && kill "$holder_pid" 2>/dev/null; rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin" "$WORK/locks"
for lock in lock-frontend lock lists-lock archives-lock; do : >"$WORK/locks/$lock"; done
export QL_APT_LOCKS="$WORK/locks/lock-frontend $WORK/locks/lock $WORK/locks/lists-lock $WORK/locks/archives-lock"

# dpkg-query -W -f=FORMAT PACKAGE...: each package's state from the file "state" ("name state"
# lines), installed when it is not listed.
cat >"$WORK/bin/dpkg-query" <<EOF
#!/usr/bin/env bash
shift 2
for p in "\$@"; do
  s="\$(awk -v p="\$p" '\$1 == p { print \$2 }' "$WORK/state" 2>/dev/null)"
  printf '%s:%s ' "\$p" "\${s:-installed}"
done
EOF
# apt-get: notes each call; waits for the lock as apt's DPkg::Lock::Timeout does; "install"
# installs what it names; the status from the file "apt-status" (0 without it).
cat >"$WORK/bin/apt-get" <<EOF
#!/usr/bin/env bash
echo "\$*" >>"$WORK/apt.log"
flock -w 60 "$WORK/locks/lock-frontend" true
if [ -f "$WORK/apt-status" ]; then exit "\$(cat "$WORK/apt-status")"; fi
if [[ " \$* " == *" install "* ]]; then : >"$WORK/state"; fi
exit 0
EOF
# sudo (the script's way to apt when not run as root) would find the real apt-get on its own
# secure path: this one runs the stand-in.
printf '#!/bin/sh\nexec "$@"\n' >"$WORK/bin/sudo"
chmod +x "$WORK/bin/dpkg-query" "$WORK/bin/apt-get" "$WORK/bin/sudo"

# Polls for a condition with a generous deadline.
wait_until() {
  local deadline=$((SECONDS + 60))
  until eval "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# Another run holds the dpkg frontend lock until the file "release" appears; then it writes
# "state-after" (if any) as the new state, as an upgrade that ends leaves its packages.
hold_lock() {
  rm -f "$WORK/held" "$WORK/release"
  flock "$WORK/locks/lock-frontend" bash -c "touch '$WORK/held'; while [ ! -e '$WORK/release' ]; do sleep 0.05; done;
    if [ -f '$WORK/state-after' ]; then cp '$WORK/state-after' '$WORK/state'; fi" &
  holder_pid=$!
  wait_until "[ -e '$WORK/held' ]"
}

failed=0
fail() { echo "FAILED $1: $2"; cat "$WORK/out" "$WORK/err" "$WORK/apt.log" 2>/dev/null; failed=1; }

#   run_case NAME STATE STATE_AFTER HOLD APT_STATUS EXPECTED_STATUS APT_CALLED
#            (no; install: asked for the missing package; any) SAID_ON_ERR
run_case() {
  local name="$1" state="$2" after="$3" hold="$4" apt_status="$5" expected="$6" apt_called="$7" said="$8"
  rm -f "$WORK/apt.log" "$WORK/state-after" "$WORK/apt-status" "$WORK/out" "$WORK/err"
  printf '%b' "$state" >"$WORK/state"
  [ -n "$after" ] && printf '%b' "$after" >"$WORK/state-after"
  [ -n "$apt_status" ] && echo "$apt_status" >"$WORK/apt-status"
  [ "$hold" = yes ] && hold_lock
  PATH="$WORK/bin:$PATH" bash "$ROOT/scripts/install-deps.sh" converter >"$WORK/out" 2>"$WORK/err" &
  local script=$!
  if [ "$hold" = yes ]; then
    if ! wait_until "grep -q 'Waiting for the package manager: flock (process $holder_pid) holds its lock' '$WORK/out'"; then
      fail "$name" "no word that it waits for flock (process $holder_pid)"
    fi
    # Nothing is asked of apt while the lock is held.
    if [ -e "$WORK/apt.log" ]; then fail "$name" "apt was called while the lock was held"; fi
    touch "$WORK/release"
    wait "$holder_pid"
    holder_pid=""
  fi
  wait "$script"
  local status=$?
  if [ "$status" != "$expected" ]; then fail "$name" "status $status (expected $expected)"; return; fi
  if [ "$hold" = yes ] && [ "$(grep -c 'Waiting for the package manager' "$WORK/out")" != 1 ]; then
    fail "$name" "the wait is not said exactly once"; return
  fi
  if [ "$apt_called" = no ] && [ -e "$WORK/apt.log" ]; then fail "$name" "apt was called"; return; fi
  if [ "$apt_called" = install ]; then
    if ! grep -q -- '-o DPkg::Lock::Timeout=[0-9]* install -y -qq --no-install-recommends ccache$' "$WORK/apt.log"; then
      fail "$name" "apt was not asked for the missing package alone, waiting for its lock"; return
    fi
  fi
  if [ -n "$said" ] && ! grep -qF -- "$said" "$WORK/err"; then fail "$name" "missing on the standard error: $said"; return; fi
  echo "ok $name"
}

run_case all_installed_runs_no_apt "" "" no "" 0 no ""
run_case missing_package_waits_for_the_lock "ccache not-installed\n" "" yes "" 0 install ""
# Packages another run is upgrading look missing until it ends: once it has, nothing is missing.
run_case mid_upgrade_waits_then_runs_no_apt "libpng-dev half-configured\nzlib1g-dev unpacked\n" "\n" yes "" 0 no ""
run_case apt_failure_is_said "ccache not-installed\n" "" no 100 100 any "Installing failed: apt-get ended with status 100."

# With everything installed the lock is never looked at: a held lock does not delay the run.
printf '' >"$WORK/state"
hold_lock
if ! PATH="$WORK/bin:$PATH" timeout 20 bash "$ROOT/scripts/install-deps.sh" converter >"$WORK/out" 2>&1 || [ -s "$WORK/out" ]; then
  fail held_lock_with_nothing_missing "it waited or spoke"
else
  echo "ok held_lock_with_nothing_missing"
fi
touch "$WORK/release"
wait "$holder_pid"
holder_pid=""
exit "$failed"
