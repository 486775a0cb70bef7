#!/bin/sh
# Builds resources.dll (PE32+, resources only) from resources.rc with the mingw-w64 binutils
# (Debian package binutils-mingw-w64-x86-64); run in this folder.
set -e
x86_64-w64-mingw32-windres --preprocessor=cat --target=pe-x86-64 resources.rc -O coff -o resources.o
x86_64-w64-mingw32-ld -m i386pep -dll --entry 0 -o resources.dll resources.o
rm -f resources.o
