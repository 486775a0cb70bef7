#!/bin/sh
# Makes messages.xlf and spaces.xlf from their .po files, and inline.xlf, with translate-toolkit
# (Debian translate-toolkit).
set -e
cd "$(dirname "$0")"
po2xliff messages.po messages.xlf
po2xliff spaces.po spaces.xlf
/usr/bin/python3 make_inline.py
# entity.xlf is written by hand (its external entity is never there); xmllint accepts it.
xmllint --noout entity.xlf
