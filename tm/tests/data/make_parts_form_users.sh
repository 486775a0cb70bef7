#!/bin/sh
# Writes parts_form_users.sql: the user rows of a memory as other clients store them. PASS2 holds
# each password zero-padded to 48 bytes, enciphered with Blowfish-CBC (zero vector) keyed with
# the MD5 digest of the user's name, as upper-case hexadecimal text. Uses openssl, printf and
# head only; run it with sqlite3 on a memory's database.sqlite.
set -e
cipher() {  # name password
  KEY=$(printf '%s' "$1" | openssl dgst -md5 -r | cut -d' ' -f1)
  { printf '%s' "$2"; head -c $((48 - ${#2})) /dev/zero; } |
    openssl enc -bf-cbc -provider legacy -provider default -K "$KEY" -iv 0000000000000000 -nopad |
    od -An -v -tx1 | tr -d ' \n' | tr 'a-f' 'A-F'
}
{
  echo "-- Made by make_parts_form_users.sh."
  echo "DELETE FROM QLUSER;"
  echo "INSERT INTO QLUSER (ID, NAME, FULLNAME, PASS2, ACTIVESTAT, POLICY) VALUES (0, 'quillory', 'Default User', '$(cipher quillory parnovedik)', 1, 255);"
  echo "INSERT INTO QLUSER (ID, NAME, FULLNAME, PASS2, ACTIVESTAT, POLICY) VALUES (1, 'anna', 'Anna Berg', '$(cipher anna Geheim-42)', 1, 255);"
} > parts_form_users.sql
