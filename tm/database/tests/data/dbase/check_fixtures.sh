#!/bin/sh
# Reads every index of the fixtures back with Perl's XBase module (read_dbase_index.pl).
set -e
cd "$(dirname "$0")"
for index in "PRODUCTS.DBF PRODUCTS.MDX CODE" "PRODUCTS.DBF PRODUCTS.MDX NAME" "ITEMS.DBF ITEMS.NDX" \
            "ITEMS.DBF ITEMS_TITLE.NDX" "NOTES.DBF NOTES.MDX UTXT" "NOTES.DBF NOTES.MDX TXT"; do
  echo "== $index"
  perl read_dbase_index.pl $index
done
