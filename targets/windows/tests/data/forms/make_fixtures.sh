#!/bin/sh
# Makes the binary form streams of the VCL form tests from their text forms with Free Pascal
# (Debian fp-compiler): formconv.pas turns text forms into binary streams (ObjectTextToBinary).
# The tests build the same program to turn the streams they write back into text.
set -e
cd "$(dirname "$0")"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fpc -O2 -FE"$T" formconv.pas >/dev/null
for F in main derived; do "$T/formconv" bin "$F.txt" "$F.bin"; done
