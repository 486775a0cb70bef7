#!/bin/sh
# Preprocesses demo.rss with GCC's cpp into demo.rpp, the seed of the statement parser's fuzz
# target (the form the Symbian target reads after its preprocessing step).
set -eu
cd "$(dirname "$0")"
cpp -undef -I . -D_UNICODE -DLANGUAGE_SC demo.rss demo.rpp
