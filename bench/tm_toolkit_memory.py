#!/usr/bin/python3
# translate-toolkit's own memory on the benchmark's data (bench_tm_memory.cpp starts it): its
# build_tmdb Builder fills a new database from the TMX, then its matcher (TMDB.translate_unit)
# answers the exact look-ups (minimum similarity 100) and the fuzzy ones. Prints one line of
# figures: import seconds, the median exact and fuzzy look-up in milliseconds, and the numbers of
# exact and fuzzy look-ups that found anything.
#   tm_toolkit_memory.py DB TMX EXACT_QUERIES FUZZY_QUERIES MIN_SIMILARITY [LIMIT]
import contextlib
import io
import logging
import statistics
import sys
import time

logging.disable(logging.WARNING)  # "Python-Levenshtein not found" and the like
from translate.storage import tmdb  # noqa: E402
from translate.tools.build_tmdb import Builder  # noqa: E402


def lines(name, limit):
    with open(name, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f][:limit]


def timed(db, queries):
    times, found = [], 0
    for q in queries:
        start = time.perf_counter()
        results = db.translate_unit(q, "en", "de")
        times.append((time.perf_counter() - start) * 1000)
        found += bool(results)
    return statistics.median(times), found


def main():
    db_file, tmx, exact_file, fuzzy_file, similarity = sys.argv[1:6]
    limit = int(sys.argv[6]) if len(sys.argv) > 6 else None
    start = time.perf_counter()
    with contextlib.redirect_stdout(io.StringIO()):  # "File added: ..."
        Builder(db_file, "en", "de", [tmx])
    imported = time.perf_counter() - start
    exact_db = tmdb.TMDB(db_file, max_candidates=5, min_similarity=100, max_length=1000)
    exact_ms, exact_found = timed(exact_db, lines(exact_file, limit))
    fuzzy_db = tmdb.TMDB(db_file, max_candidates=5, min_similarity=int(similarity), max_length=1000)
    fuzzy_ms, fuzzy_found = timed(fuzzy_db, lines(fuzzy_file, limit))
    print(f"{imported:.3f} {exact_ms:.3f} {fuzzy_ms:.3f} {exact_found} {fuzzy_found}")


if __name__ == "__main__":
    main()
