#!/bin/bash
# Writes small ".po" files and turns them into TMX files with translate-toolkit's po2tmx
# (Debian package translate-toolkit). The outputs are committed; the tests do not need the tool.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/de" "$work/fr"
cat > "$work/de/app.po" <<'PO'
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

#. Main window title
msgid "Open"
msgstr "Öffnen"

msgid "Save as"
msgstr "Speichern unter"

msgid "Untranslated"
msgstr ""

msgid "Tab <b>bold</b> & more"
msgstr "Reiter <b>fett</b> & mehr"
PO
cat > "$work/fr/app.po" <<'PO'
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

msgid "Open"
msgstr "Ouvrir"

msgid "Save as"
msgstr "Enregistrer sous"
PO
/usr/bin/po2tmx -l de-DE "$work/de/app.po" -o po2tmx_de.tmx
/usr/bin/po2tmx -l fr "$work/fr/app.po" -o po2tmx_fr.tmx
