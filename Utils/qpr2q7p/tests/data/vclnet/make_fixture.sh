#!/usr/bin/env bash
# Rebuilds VclApp.dll, a stand-in for a Delphi for .NET (VCL.NET) assembly, with Mono (mono-devel):
# "_VCLForms.resources" holds the form stream of main.bin (made by Free Pascal, see
# targets/windows/tests/data/forms) and a value that is no form stream; "_ResourceStrings.resources"
# holds unit:name resource strings.
set -euo pipefail
cd "$(dirname "$0")"
Forms=../../../../../targets/windows/tests/data/forms
{
  echo '<?xml version="1.0" encoding="utf-8"?>'
  echo '<root>'
  echo '  <resheader name="resmimetype"><value>text/microsoft-resx</value></resheader>'
  echo '  <resheader name="version"><value>2.0</value></resheader>'
  echo '  <resheader name="reader"><value>System.Resources.ResXResourceReader, System.Windows.Forms, Version=2.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089</value></resheader>'
  echo '  <resheader name="writer"><value>System.Resources.ResXResourceWriter, System.Windows.Forms, Version=2.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089</value></resheader>'
  echo '  <data name="TMainForm" type="System.Byte[], mscorlib">'
  echo "    <value>$(base64 -w0 "$Forms/main.bin")</value>"
  echo '  </data>'
  echo '  <data name="TNotAForm" type="System.Byte[], mscorlib">'
  echo "    <value>$(printf 'PLAINDATA' | base64 -w0)</value>"
  echo '  </data>'
  echo '</root>'
} > _VCLForms.resx
resgen _VCLForms.resx _VCLForms.resources
resgen _ResourceStrings.resx _ResourceStrings.resources
mcs -target:library -out:VclApp.dll -resource:_VCLForms.resources,_VCLForms.resources \
  -resource:_ResourceStrings.resources,_ResourceStrings.resources VclApp.cs
rm -f _VCLForms.resx _VCLForms.resources _ResourceStrings.resources
