#!/usr/bin/env bash
# Compiles help.chm from help.hhp and its pages with Free Pascal's chmcmd (package fp-utils).
set -euo pipefail
cd "$(dirname "$0")"
chmcmd help.hhp
