#!/bin/sh
# Makes messages.xlf from messages.po with translate-toolkit (Debian translate-toolkit).
set -e
cd "$(dirname "$0")"
po2xliff messages.po messages.xlf
