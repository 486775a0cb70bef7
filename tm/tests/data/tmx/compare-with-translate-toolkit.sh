#!/bin/sh
# translate-toolkit's own memory on the same TMX and queries as the memory tests
# (TmDocumentMemory.TmxFromPo2TmxFillsTheMemory): build_tmdb fills it, its matcher answers.
# Where they differ: the toolkit keeps "documents"/"Documents" as two entries and returns both
# (ours stores one native, compared ignoring case), and it keeps pairs whose translation equals
# the source ("Downloads"), which ours discards (DiscardEquals).
set -e
cd "$(dirname "$0")"
Db=$(mktemp -u /tmp/tt-tmdb-XXXXXX.db)
build_tmdb -d "$Db" -s en -t de xdg-user-dirs-de.tmx >/dev/null 2>&1
/usr/bin/python3 - "$Db" <<'PY' 2>/dev/null
import sys
from translate.storage import tmdb
db = tmdb.TMDB(sys.argv[1], max_candidates=5, min_similarity=70, max_length=1000)
for q in ["Documents", "Music", "Document", "Downloads", "Template"]:
    print(repr(q), [(x["source"], x["target"], round(x["quality"])) for x in db.translate_unit(q, "en", "de")])
PY
rm -f "$Db"
