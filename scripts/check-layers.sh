#!/usr/bin/env bash
# Fails when a file includes a header of a library above its own, when a library links one above
# it, or when a library includes a header of one that its CMake target does not link.
# Usage: check-layers.sh [ROOT [TABLE]]   (TABLE defaults to ROOT/scripts/layers.txt)
set -euo pipefail
ROOT="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
TABLE="${2:-$ROOT/scripts/layers.txt}"
exec /usr/bin/python3 - "$ROOT" "$TABLE" <<'PY'
import os, re, sys

root, table_file = sys.argv[1], sys.argv[2]
errors = []

# ---- The layer table ---------------------------------------------------------------------------
rank_of = {}     # target -> layer number
folder_of = {}   # folder or file -> target
ignored = {".git"}
rank = 0
for number, line in enumerate(open(table_file, encoding="utf-8"), 1):
    line = line.split("#", 1)[0].strip()
    if not line:
        continue
    if line.startswith("ignore:"):
        ignored.update(line[len("ignore:"):].split())
        continue
    for entry in line.split():
        folder, _, target = entry.partition("=")
        if not target:
            sys.exit(f"{table_file}:{number}: '{entry}' is not folder=target")
        folder_of[folder.strip("/")] = target
        rank_of[target] = rank
    rank += 1

def target_of(rel):
    """The target whose folder (or file) is the longest prefix of rel, or None."""
    best = None
    for folder in folder_of:
        if rel == folder or rel.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return folder_of[best] if best is not None else None

def may_use(user, used):
    """A target may use itself and every target on a lower line."""
    if user == used:
        return True
    return rank_of[used] < rank_of[user]

# ---- The CMake dependency table ------------------------------------------------------------------
links = {}       # target -> set of ql targets it links
library_dir = {}
SOURCE = re.compile(r"\.(h|hh|hpp|c|cc|cpp|cxx)$")

def skipped(dirpath):
    rel = os.path.relpath(dirpath, root)
    if rel == ".":
        return False
    first = rel.split(os.sep)[0]
    return first in ignored or first.startswith("build") or first.startswith(".")

def cmake_commands(text, name):
    text = re.sub(r"#[^\n]*", "", text)
    for m in re.finditer(r"\b" + name + r"\s*\(([^)]*)\)", text):
        yield m.group(1).split()

for dirpath, dirnames, filenames in os.walk(root):
    if skipped(dirpath):
        dirnames[:] = []
        continue
    if "CMakeLists.txt" not in filenames:
        continue
    rel_dir = os.path.relpath(dirpath, root).replace(os.sep, "/")
    text = open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8").read()
    for args in cmake_commands(text, "add_library"):
        name = args[0]
        if "$" in name:
            continue
        library_dir[name] = rel_dir
        links.setdefault(name, set())
        if name not in rank_of:
            errors.append(f"{rel_dir}/CMakeLists.txt: library {name} is not in the layer table")
        elif folder_of.get(rel_dir) != name:
            errors.append(f"{rel_dir}/CMakeLists.txt: library {name} is not the table's target of {rel_dir}")
    for args in cmake_commands(text, "target_link_libraries"):
        name = args[0]
        if "$" in name:
            continue
        # A library linked as its archive file ($<TARGET_FILE:name>) is linked all the same.
        args = [re.sub(r"^\$<TARGET_FILE:([^>]+)>$", r"\1", a) for a in args]
        used = {a for a in args[1:] if a.startswith("ql_") or a in rank_of}
        links.setdefault(name, set()).update(used)

# Each library with tests/*.cpp has a NAME_tests target that links it (ql_add_tests).
for name, rel_dir in library_dir.items():
    tests = os.path.join(root, rel_dir, "tests")
    if os.path.isdir(tests) and any(f.endswith(".cpp") for f in os.listdir(tests)):
        links.setdefault(name + "_tests", set()).add(name)

def tested(name):
    """The library a NAME_tests target tests, or None."""
    return name[:-len("_tests")] if name.endswith("_tests") and name[:-len("_tests")] in library_dir else None

for name, used in sorted(links.items()):
    user = tested(name) or name
    if user not in rank_of:
        continue  # executables of their own (benchmarks, fuzz targets) are not layered
    for lib in sorted(used):
        if lib not in rank_of:
            errors.append(f"CMake: {name} links {lib}, which is not in the layer table")
        elif not may_use(user, lib):
            errors.append(f"CMake: {name} links {lib}, a library above or beside {user}")

def closure(name):
    seen, todo = set(), [name]
    while todo:
        for lib in links.get(todo.pop(), ()):
            if lib not in seen:
                seen.add(lib)
                todo.append(lib)
    return seen

# ---- The #include lines ----------------------------------------------------------------------------
INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]')
for dirpath, dirnames, filenames in os.walk(root):
    if skipped(dirpath):
        dirnames[:] = []
        continue
    dirnames.sort()
    for filename in sorted(filenames):
        if not SOURCE.search(filename):
            continue
        path = os.path.join(dirpath, filename)
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        user = target_of(rel)
        if user is None:
            errors.append(f"{rel}: its folder is not in the layer table")
            continue
        in_tests = "/tests/" in "/" + rel
        linked = closure(user + "_tests" if in_tests and user + "_tests" in links else user) | {user}
        for number, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            name = m.group(1)
            for base in (root, dirpath):
                candidate = os.path.normpath(os.path.join(base, name))
                if os.path.isfile(candidate):
                    break
            else:
                continue  # a system or generated header
            used_rel = os.path.relpath(candidate, root).replace(os.sep, "/")
            used = target_of(used_rel)
            if used is None or used == user:
                continue
            if not may_use(user, used):
                where = "beside" if rank_of[used] == rank_of[user] else "above"
                errors.append(f"{rel}:{number}: includes {name} of {used}, a library {where} {user}")
            elif user in library_dir and used in library_dir and used not in linked and "/tests/" not in "/" + used_rel:
                errors.append(f"{rel}:{number}: includes {name} of {used}, which {user} does not link")

for error in errors:
    print(error)
if errors:
    print(f"layer check: {len(errors)} problem(s)", file=sys.stderr)
    sys.exit(1)
print("layer check: every include and link goes down the layers")
PY
