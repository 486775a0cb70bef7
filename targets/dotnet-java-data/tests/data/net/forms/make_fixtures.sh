#!/usr/bin/env bash
# Rebuilds the picture of the .NET form tests with netpbm: a 2 x 2 red PNG.
set -euo pipefail
cd "$(dirname "$0")"
ppmmake red 2 2 | pnmtopng > tiny.png
