#!/bin/sh
# Builds the Greeter project with Mono's xbuild (Debian mono-xbuild) and keeps its program,
# bin/Debug/Greeter.exe, which prints the "Greeting" of its resources in the culture named by
# "--culture=<name>". The tests link the translated satellite beside it and run it on Mono.
set -e
cd "$(dirname "$0")"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cp -r Greeter.csproj ./*.cs ./*.resx "$T"
(cd "$T" && xbuild /nologo /verbosity:quiet Greeter.csproj >/dev/null)
mkdir -p bin/Debug
cp "$T/bin/Debug/Greeter.exe" bin/Debug/Greeter.exe
