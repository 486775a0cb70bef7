#!/bin/sh
# Makes shiftjis.xml, a Shift_JIS file with Japanese markup and text, with iconv and checks it
# with xmllint.
set -e
cd "$(dirname "$0")"
iconv -f UTF-8 -t SHIFT_JIS > shiftjis.xml <<'XML'
<?xml version="1.0" encoding="Shift_JIS"?>
<!-- 品目の一覧 -->
<品目 種類="道具">
  <?処理 指示?>
  <名前 説明="金づち">ハンマー</名前>
  <text>Tool</text>
  <code><![CDATA[if (a < b) 表示();]]></code>
</品目>
XML
xmllint --noout shiftjis.xml
iconv -f UTF-8 -t SHIFT_JIS > shiftjis-text.xml <<'XML'
<?xml version="1.0" encoding="Shift_JIS"?>
<items>
  <!-- tools -->
  <name title="金づち">ハンマー</name>
  <text>Tool</text>
</items>
XML
xmllint --noout shiftjis-text.xml
