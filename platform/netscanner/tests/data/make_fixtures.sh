#!/usr/bin/env bash
# Rebuilds the committed fixtures with Mono (mono-devel): the resource generator's ".resources"
# files, an assembly embedding them, and serialized list-view items and tree nodes.
set -euo pipefail
cd "$(dirname "$0")"
resgen Strings.resx Strings.resources
resgen Form1.resx Form1.resources
mcs -out:ImageResx.exe -r:System.Drawing.dll ImageResx.cs
mono ImageResx.exe Image.resx
resgen Image.resx Image.resources
rm -f ImageResx.exe
mcs -target:library -out:Fixture.dll -resource:Strings.resources,Fixture.Strings.resources \
  -resource:Form1.resources,Fixture.Form1.resources -resource:Fixture.cs,readme.txt Fixture.cs
mcs -out:Serialize.exe -r:System.Windows.Forms.dll Serialize.cs
mono Serialize.exe .
rm -f Serialize.exe
