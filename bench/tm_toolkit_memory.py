#!/usr/bin/python3
# translate-toolkit's own memory on the benchmark's data (bench_tm_memory.cpp starts it), in one
# of two steps:
#   tm_toolkit_memory.py import DB TMX
# its build_tmdb Builder fills a new database from the TMX; prints the wall seconds it took.
#   tm_toolkit_memory.py lookup DB EXACT_QUERIES FUZZY_QUERIES MIN_SIMILARITY [LIMIT]
# its matcher (TMDB.translate_unit) answers the exact look-ups (minimum similarity 100) and the
# fuzzy ones; prints the median exact and fuzzy look-up in milliseconds, and the numbers of exact
# and fuzzy look-ups that found anything.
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
    return (statistics.median(times) if times else 0.0), found


def import_tmx(db_file, tmx):
    start = time.perf_counter()
    with contextlib.redirect_stdout(io.StringIO()):  # "File added: ..."
        Builder(db_file, "en", "de", [tmx])
    print(f"{time.perf_counter() - start:.3f}")


def lookup(db_file, exact_file, fuzzy_file, similarity, limit=None):
    limit = int(limit) if limit is not None else None
    exact_db = tmdb.TMDB(db_file, max_candidates=5, min_similarity=100, max_length=1000)
    exact_ms, exact_found = timed(exact_db, lines(exact_file, limit))
    fuzzy_db = tmdb.TMDB(db_file, max_candidates=5, min_similarity=int(similarity), max_length=1000)
    fuzzy_ms, fuzzy_found = timed(fuzzy_db, lines(fuzzy_file, limit))
    print(f"{exact_ms:.3f} {fuzzy_ms:.3f} {exact_found} {fuzzy_found}")


def main():
    step, args = sys.argv[1], sys.argv[2:]
    if step == "import":
        import_tmx(*args)
    elif step == "lookup":
        lookup(*args)
    else:
        sys.exit(f"unknown step {step}")


if __name__ == "__main__":
    main()
