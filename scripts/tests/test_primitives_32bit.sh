#!/usr/bin/env bash
# The text primitives compile for a 32-bit x86 machine with SSE2: every intrinsic they use must
# exist there too (some, like _mm_cvtsi64_si128, exist on x86-64 only). Only the compiler's
# syntax check runs, over this machine's own headers (with the few 32-bit-only ones stubbed), so
# no 32-bit C library is needed. Exit 77 (skipped) when the compiler cannot target -m32 at all.
#   test_primitives_32bit.sh [C++ compiler]
set -uo pipefail
CXX="${1:-g++}"
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

echo 'int x;' >"$WORK/probe.cpp"
"$CXX" -m32 -fsyntax-only -x c++ "$WORK/probe.cpp" 2>/dev/null || { echo "no -m32 in $CXX: skipped"; exit 77; }

mkdir -p "$WORK/stubs/gnu"
: >"$WORK/stubs/gnu/stubs-32.h"
cat >"$WORK/use.cpp" <<'CPP'
#include "core/text_primitives.h"
// The templates too, both ways.
ql::TNarrowStep Narrow(const char16_t* B, const char16_t* P, const char16_t* E, char* Out, bool Escape) {
  return Escape ? ql::NarrowPlainXmlUnits<true>(B, P, E, Out) : ql::NarrowPlainXmlUnits<false>(B, P, E, Out);
}
CPP
multiarch="$("$CXX" -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)"
version="$("$CXX" -dumpversion | cut -d. -f1)"
"$CXX" -std=c++20 -m32 -msse2 -fsyntax-only -I"$WORK/stubs" -I"/usr/include/$multiarch/c++/$version" \
  -idirafter "/usr/include/$multiarch" -I"$ROOT" "$WORK/use.cpp"
