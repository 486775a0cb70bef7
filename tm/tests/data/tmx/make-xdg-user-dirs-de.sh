#!/bin/sh
# Makes xdg-user-dirs-de.tmx from the installed German catalogue of xdg-user-dirs:
# msgunfmt (gettext) turns the .mo back into .po, po2tmx (translate-toolkit) writes the TMX.
set -e
cd "$(dirname "$0")"
msgunfmt /usr/share/locale/de/LC_MESSAGES/xdg-user-dirs.mo -o xdg-user-dirs-de.po
po2tmx -l de xdg-user-dirs-de.po xdg-user-dirs-de.tmx
rm -f xdg-user-dirs-de.po
