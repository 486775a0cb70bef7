#!/usr/bin/env bash
# Installs what the converter needs and is missing, builds the converter (only it) and converts
# projects: the sample project of examples/ when none is named. Relative names are read from the folder the script is called
# from. Without a display the converter runs on the console; with one it opens its window.
# The exit status is the converter's (see its --help). The standard output holds only the
# converter's own lines: installing and building report on the standard error (building in one
# line; its log is build/qpr2q7p-build.log).
set -euo pipefail
# Called through a link (a user's ~/bin/qconvert), the script's own folder is where the link leads.
repo="$(cd "$(dirname "$(readlink -f -- "$0")")/.." && pwd)"

arguments=()
projects=()
options_ended=0
for argument in "$@"; do
  if [ "$options_ended" = 0 ] && [ "$argument" = "--" ]; then
    options_ended=1
    arguments+=("$argument")
  elif [ "$options_ended" = 0 ] && [ "${argument:0:1}" = "-" ] && [ "$argument" != "-" ]; then
    arguments+=("$argument")
  else
    # The program reads it from this folder, as named, so that its messages name it as the user did.
    arguments+=("$argument")
    # An empty name is the program's to refuse (realpath would stop the script instead).
    # Made absolute by its name, links not followed: the program names the new file after the
    # name given, a link's too.
    if [ -n "$argument" ]; then projects+=("$(realpath -m -s -- "$argument")"); fi
  fi
done
if [ $# -eq 0 ]; then
  arguments=("$repo/examples/sample.qpr")
  projects=("$repo/examples/sample.qpr")
fi

program="$repo/build/Utils/qpr2q7p/qpr2q7p"
install_status=0
bash "$repo/scripts/install-deps.sh" converter >&2 || install_status=$?
if [ "$install_status" != 0 ]; then
  # A converter built before still converts: a failed installation (the package manager busy or
  # offline) only keeps it from being built again.
  if [ ! -x "$program" ]; then exit "$install_status"; fi
  echo "The missing packages could not be installed (status $install_status, said above): running the converter built before, without building it again." >&2
else
  # One line while there is something to build; nothing at all when the program is up to date.
  . "$repo/scripts/lib/quiet-build.sh"
  quiet_build "$repo" qpr2q7p "the converter"
fi

# A name as the converter shows it: control characters and bytes that are no part of UTF-8 as
# "\xNN", the rest as it is (perl-base is on every Debian system).
shown_name() {
  perl -e '$_ = $ARGV[0];
    s/(\xC2[\x80-\x9F])|([\x20-\x7E]|[\xC2-\xDF][\x80-\xBF]|\xE0[\xA0-\xBF][\x80-\xBF]|[\xE1-\xEC\xEE\xEF][\x80-\xBF]{2}|\xED[\x80-\x9F][\x80-\xBF]|\xF0[\x90-\xBF][\x80-\xBF]{2}|[\xF1-\xF3][\x80-\xBF]{3}|\xF4[\x80-\x8F][\x80-\xBF]{2})|(.)/
      defined $1 ? sprintf("\\x%02X", ord substr($1, 1)) : defined $2 ? $2 : sprintf("\\x%02X", ord $3)/gsex;
    print' -- "$1"
}

marker="$(mktemp)"
trap 'rm -f "$marker"' EXIT
status=0
"$program" "${arguments[@]}" || status=$?
# Only files this run wrote, each once (two names of one file make one new project).
said=()
for project in "${projects[@]+"${projects[@]}"}"; do
  if [ -f "$project.q7p" ] && [ "$project.q7p" -nt "$marker" ]; then
    written="$(realpath -m -- "$project.q7p")"
    for before in "${said[@]+"${said[@]}"}"; do
      if [ "$before" = "$written" ]; then continue 2; fi
    done
    said+=("$written")
    # Line feeds, tabs and bytes that are not UTF-8 in the name shown escaped, as the converter
    # shows them.
    shown="$(shown_name "$project")"
    echo "New project file: $shown.q7p"
  fi
done
exit "$status"
