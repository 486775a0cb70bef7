#!/bin/sh
# Enciphers "secret" the way stored passwords are: zero-padded to 48 bytes, Blowfish-CBC with a
# zero vector, keyed with the MD5 digest of the user name "quillory". Uses the openssl tool only.
set -e
KEY=$(printf 'quillory' | openssl dgst -md5 -r | cut -d' ' -f1)
python3 -c "import sys; sys.stdout.buffer.write(b'secret' + b'\0' * 42)" |
  openssl enc -bf-cbc -provider legacy -provider default -K "$KEY" -iv 0000000000000000 -nopad |
  xxd -p -u | tr -d '\n' > cipher_secret_quillory.hex
