#!/usr/bin/env bash
# scripts/convert.sh passes what it is given on to the program: an empty name gets the program's
# own message and status 2, not an error of the script. It runs the script as a user types it (which
# installs nothing and builds nothing once the tests are built), so only where the script's build
# folder is the one under test; exit 77 (skipped) elsewhere. A package manager that fails leaves
# the converter built before running.
#   test_convert_script.sh BUILD_DIR
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$(cd "${1:?build folder}" && pwd)"
if [ "$BUILD" != "$ROOT/build" ]; then echo "the tests were built in $BUILD, not in the script's build/: skipped"; exit 77; fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cp "$ROOT/examples/sample.qpr" "$WORK/sample.qpr"
failed=0
check() {  # name, expected status, text the standard error must hold, [arguments...]
  local name="$1" expected="$2" said="$3"; shift 3
  (cd "$WORK" && PATH="${CHECK_PATH:-$PATH}" bash "${CHECK_SCRIPT:-$ROOT/scripts/convert.sh}" "$@" </dev/null >"$WORK/out" 2>"$WORK/err")
  local status=$?
  if [ "$status" != "$expected" ] || ! grep -qF -- "$said" "$WORK/err" || grep -q realpath "$WORK/err"; then
    echo "FAILED $name: status $status (expected $expected)"; cat "$WORK/out" "$WORK/err"; failed=1
  else
    echo "ok $name"
  fi
}
check empty_name 2 "An empty name was given where a project file was expected" ''
check empty_name_beside_a_project 2 "An empty name was given where a project file was expected" '' sample.qpr
check missing_name 2 "missing.qpr" missing.qpr
# Each new project is named once, by the name given: a link's own (not its file's), and one line
# for two names of one file.
ln -s sample.qpr "$WORK/link.qpr"
#   name, arguments, the new project files named on the standard output (in order)
while IFS='|' read -r name arguments expected; do
  rm -f "$WORK"/*.q7p
  # shellcheck disable=SC2086
  check "$name" 0 "Not converted again" $arguments
  named="$(sed -n 's/^New project file: //p' "$WORK/out" | tr '\n' ' ')"
  want=""
  for file in $expected; do want+="$WORK/$file "; done
  if [ "$named" != "$want" ]; then echo "FAILED $name: named \"$named\", expected \"$want\""; failed=1; fi
done <<'CASES'
link_then_its_file|link.qpr sample.qpr|link.qpr.q7p
file_then_its_link|sample.qpr link.qpr|sample.qpr.q7p
one_file_named_twice|sample.qpr ./sample.qpr|sample.qpr.q7p
CASES
rm -f "$WORK/link.qpr"
# Called through a link (a user's ~/bin/qconvert), the script finds its own folder; a name whose
# bytes are not UTF-8 is converted and named as the converter shows it.
mkdir -p "$WORK/home-bin"
ln -s "$ROOT/scripts/convert.sh" "$WORK/home-bin/qconvert"
cp "$WORK/sample.qpr" "$WORK/$(printf 'caf\351.qpr')"
rm -f "$WORK"/*.q7p
CHECK_SCRIPT="$WORK/home-bin/qconvert" check called_through_a_link 0 "Can't convert target" "$(printf 'caf\351.qpr')"
if ! grep -qF "New project file: $WORK/caf\xE9.qpr.q7p" "$WORK/out" || [ ! -f "$WORK/$(printf 'caf\351.qpr.q7p')" ]; then
  echo "FAILED called_through_a_link: the new project is not named as the converter shows it"; cat "$WORK/out"; failed=1
fi
rm -rf "$WORK/home-bin" "$WORK"/caf*
# The package manager fails (busy, offline) while a package is missing: the converter built
# before converts all the same, and the script says why it did not install.
mkdir -p "$WORK/bin"
printf '#!/bin/sh\nshift 2\nfor p; do printf "%%s:not-installed " "$p"; done\n' >"$WORK/bin/dpkg-query"
printf '#!/bin/sh\necho "E: Could not get lock /var/lib/dpkg/lock-frontend" >&2\nexit 100\n' >"$WORK/bin/apt-get"
# Not as root the script asks sudo, whose own path would reach the real apt-get.
printf '#!/bin/sh\nexec "$@"\n' >"$WORK/bin/sudo"
chmod +x "$WORK/bin/dpkg-query" "$WORK/bin/apt-get" "$WORK/bin/sudo"
export QL_APT_LOCKS="$WORK/no-lock"  # no lock of this machine's package manager delays it
rm -f "$WORK/sample.qpr.q7p"
CHECK_PATH="$WORK/bin:$PATH" check install_failed_converter_runs 0 \
  "The missing packages could not be installed (status 100, said above): running the converter built before" sample.qpr
if ! grep -q "^New project file: $WORK/sample.qpr.q7p" "$WORK/out"; then echo "FAILED install_failed_converter_runs: nothing converted"; failed=1; fi
exit "$failed"
