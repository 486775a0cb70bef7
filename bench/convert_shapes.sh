#!/usr/bin/env bash
# The converter program as a user runs it (on the console, QT_QPA_PLATFORM=offscreen) on
# generated projects of every shape, beside pugixml loading and saving the same file (a program
# of its own, bench/pugixml_load_save.cpp) and xmllint doing the same, and beside the converter
# of another commit ("before", by default main's, built in a scratch folder under build/) in the
# same run. Shapes: 200,000 and 1,000,000 rows; 1 KB and 1 MB texts; 1, 10 and 50 languages;
# 10,000 and 40,000 targets of one row beside one target of as many rows; a chain of 4,000
# nodes nested in one another with its rows in the innermost one, beside the same rows in one
# node. Per shape and program: processor time (user + system, the median of the rounds, which
# run the programs one after another), resident peak (GNU time), with --instructions the
# instructions counted by callgrind, and the ratios. The new files of both converters must be
# the same bytes but for the time stamp of the conversion; so must those of every .qpr file of
# the repository.
# Aims: processor time at most 1.2x pugixml's (1.0x for plain rows); for the chain, whose new file
# is far larger than its project, against pugixml saving a file of that size; peak at most 2x the
# project file and, for the chain, no more than the same rows in one node take; many targets at
# most 2x one target of as many rows, in time and memory.
#   bench/convert_shapes.sh [--quick] [--instructions] [--rounds=N] [--shapes=a,b] [--before=PROGRAM |
#                           --before-ref=REF | --no-before] [--build=DIR]
# --quick: smaller projects and no 1,000,000 rows (a few minutes); --instructions: callgrind too
# (slow: with --quick about a quarter of an hour more).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=build quick=0 instructions=0 rounds=3 shapes="" before_program="" before_ref=main
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    --instructions) instructions=1 ;;
    --rounds=*) rounds=${arg#--rounds=} ;;
    --shapes=*) shapes=${arg#--shapes=} ;;
    --before=*) before_program=$(realpath "${arg#--before=}") before_ref="" ;;
    --before-ref=*) before_ref=${arg#--before-ref=} ;;
    --no-before) before_ref="" ;;
    --build=*) build=${arg#--build=} ;;
    *) echo "unknown option $arg" >&2; exit 2 ;;
  esac
done
build=$(realpath "$build")
after_program=$build/Utils/qpr2q7p/qpr2q7p
generator=$build/bench/shape_projects
pugixml=$build/bench/pugixml_load_save
for p in "$after_program" "$generator" "$pugixml"; do
  [ -x "$p" ] || { echo "No program at $p: build the targets qpr2q7p, shape_projects and pugixml_load_save" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "GNU time is needed (package time)" >&2; exit 1; }
command -v xmllint >/dev/null || { echo "xmllint is needed (package libxml2-utils)" >&2; exit 1; }
[ "$instructions" = 0 ] || command -v valgrind >/dev/null || { echo "valgrind is needed (package valgrind)" >&2; exit 1; }

# The converter of another commit, built once per commit in a folder of its own (the shared
# compiler cache makes that quick).
if [ -n "$before_ref" ]; then
  commit=$(git rev-parse --verify "$before_ref^{commit}")
  scratch=$build/before-${commit:0:12}
  before_program=$scratch/build/Utils/qpr2q7p/qpr2q7p
  if [ ! -x "$before_program" ]; then
    echo "building the converter of $before_ref ($commit) in $scratch ..."
    rm -rf "$scratch/src"
    mkdir -p "$scratch/src"
    git archive "$commit" | tar -x -C "$scratch/src"
    cmake -S "$scratch/src" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$scratch/configure.log"
    ninja -C "$scratch/build" -j4 qpr2q7p >"$scratch/build.log"
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
# A home of its own: no options or logs of the user's change a figure.
run_env=(env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR
         HOME="$work/home" QT_QPA_PLATFORM=offscreen)

# name, generator options, and what it is measured beside ("" for pugixml and xmllint only).
if [ "$quick" = 1 ]; then
  table=(
    "rows200k|--rows=200000|"
    "texts1k|--rows=10000 --languages=1 --text=1024|"
    "texts1m|--rows=10 --languages=1 --text=1048576|"
    "langs1|--rows=10000 --languages=1|"
    "langs10|--rows=10000 --languages=10|"
    "langs50|--rows=4000 --languages=50|"
    "targets10k|--targets=10000 --rows=1 --kind=ini|one10k"
    "one10k|--rows=10000 --per-node=10000 --kind=ini|"
    "targets40k|--targets=40000 --rows=1 --kind=ini|one40k"
    "one40k|--rows=40000 --per-node=40000 --kind=ini|"
    "chain4000|--depth=4000 --rows=2000 --languages=1|flat2k"
    "flat2k|--rows=2000 --per-node=2000 --languages=1|"
  )
else
  table=(
    "rows200k|--rows=200000|"
    "rows1m|--rows=1000000|"
    "texts1k|--rows=50000 --languages=1 --text=1024|"
    "texts1m|--rows=50 --languages=1 --text=1048576|"
    "langs1|--rows=50000 --languages=1|"
    "langs10|--rows=50000 --languages=10|"
    "langs50|--rows=20000 --languages=50|"
    "targets10k|--targets=10000 --rows=1 --kind=ini|one10k"
    "one10k|--rows=10000 --per-node=10000 --kind=ini|"
    "targets40k|--targets=40000 --rows=1 --kind=ini|one40k"
    "one40k|--rows=40000 --per-node=40000 --kind=ini|"
    "chain4000|--depth=4000 --rows=20000 --languages=1|flat20k"
    "flat20k|--rows=20000 --per-node=20000 --languages=1|"
  )
fi

# One run under GNU time: its processor seconds and peak kB in T_CPU and T_PEAK (a status other
# than 0 ends the bench).
timed() {
  local out=$work/time.txt user system
  if ! "${run_env[@]}" /usr/bin/time -f '%x %U %S %M' -o "$out" "$@" >"$work/run.log" 2>&1; then
    echo "failed: $*" >&2
    cat "$work/run.log" "$out" >&2
    exit 1
  fi
  read -r _ user system T_PEAK < <(tail -n 1 "$out")
  T_CPU=$(echo "$user + $system" | bc -l)
}
# Instructions of a whole run, every thread (what the user waits for).
counted() {
  "${run_env[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}
# The instructions of pugixml's save alone (the chain's peer): its save is the one toggled.
counted_save() {
  "${run_env[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect='*SaveOnly*' "$@" 2>&1 >/dev/null |
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}
median() { sort -g | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ratio() { if [ -n "$1" ] && [ -n "$2" ] && [ "$2" != 0 ] && [ "$1" != - ] && [ "$2" != - ]; then printf '%.2f' "$(echo "$1 / $2" | bc -l)"; else printf -- '-'; fi; }
mb() { if [ "$1" = - ]; then printf -- '-'; else printf '%.0f' "$(echo "$1 / 1024" | bc -l)"; fi; }
# The new file without the time of its conversion.
masked() { sed 's/ datetime="[^"]*"/ datetime=""/' "$1"; }

declare -A cpu peak instr in_kb out_kb
convert() {  # program, project, name for its new file
  rm -f "$2.q7p"
  timed "$1" "$2"
  mv "$2.q7p" "$3"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); rounds: $rounds; before: ${before_program:-none}"
differ=0
for row in "${table[@]}"; do
  IFS='|' read -r name options partner <<<"$row"
  if [ -n "$shapes" ] && [[ ",$shapes," != *",$name,"* ]]; then continue; fi
  project=$work/$name.qpr
  # shellcheck disable=SC2086
  "$generator" "$project" $options
  in_kb[$name]=$(( $(stat -c %s "$project") / 1024 ))
  declare -a a_cpu=() b_cpu=() p_cpu=() x_cpu=() a_peak=() b_peak=() p_peak=() x_peak=()
  big=$(( in_kb[$name] > 200 * 1024 ))  # xmllint's tree would take gigabytes
  for ((r = 0; r < rounds; r++)); do
    if [ -n "$before_program" ]; then
      convert "$before_program" "$project" "$work/before.q7p"; b_cpu+=("$T_CPU"); b_peak+=("$T_PEAK")
    fi
    convert "$after_program" "$project" "$work/after.q7p"; a_cpu+=("$T_CPU"); a_peak+=("$T_PEAK")
    timed "$pugixml" "$project" "$work/pugixml.xml"; p_cpu+=("$T_CPU"); p_peak+=("$T_PEAK")
    if [ "$big" = 0 ]; then
      timed xmllint --huge --output "$work/xmllint.xml" "$project"; x_cpu+=("$T_CPU"); x_peak+=("$T_PEAK")
    fi
    rm -f "$work/pugixml.xml" "$work/xmllint.xml"
  done
  out_kb[$name]=$(( $(stat -c %s "$work/after.q7p") / 1024 ))
  cpu[$name,after]=$(printf '%s\n' "${a_cpu[@]}" | median); peak[$name,after]=$(printf '%s\n' "${a_peak[@]}" | median)
  cpu[$name,pugixml]=$(printf '%s\n' "${p_cpu[@]}" | median); peak[$name,pugixml]=$(printf '%s\n' "${p_peak[@]}" | median)
  cpu[$name,before]=- peak[$name,before]=- cpu[$name,xmllint]=- peak[$name,xmllint]=-
  if [ "${#b_cpu[@]}" -gt 0 ]; then
    cpu[$name,before]=$(printf '%s\n' "${b_cpu[@]}" | median); peak[$name,before]=$(printf '%s\n' "${b_peak[@]}" | median)
    if ! cmp -s <(masked "$work/before.q7p") <(masked "$work/after.q7p"); then
      echo "$name: the new files of before and after differ" >&2
      differ=$((differ + 1))
    fi
  fi
  if [ "${#x_cpu[@]}" -gt 0 ]; then
    cpu[$name,xmllint]=$(printf '%s\n' "${x_cpu[@]}" | median); peak[$name,xmllint]=$(printf '%s\n' "${x_peak[@]}" | median)
  fi
  instr[$name,after]=- instr[$name,before]=- instr[$name,pugixml]=-
  if [[ "$name" == chain* ]]; then
    # The chain's peer: pugixml saving a file of the size the converter writes (the new file,
    # loaded first; the save alone is measured).
    declare -a s_cpu=()
    for ((r = 0; r < rounds; r++)); do
      read -r _ _ save < <("${run_env[@]}" "$pugixml" --times "$work/after.q7p" "$work/pugixml.xml")
      s_cpu+=("$save")
    done
    cpu[$name,pugixml]=$(printf "%.2f" "$(printf '%s\n' "${s_cpu[@]}" | median)")
    timed "$pugixml" "$work/after.q7p" "$work/pugixml.xml"; peak[$name,pugixml]=$T_PEAK
    rm -f "$work/pugixml.xml"
  fi
  if [ "$instructions" = 1 ]; then
    rm -f "$project.q7p"; instr[$name,after]=$(counted "$after_program" "$project")
    if [ -n "$before_program" ]; then rm -f "$project.q7p"; instr[$name,before]=$(counted "$before_program" "$project"); fi
    if [[ "$name" == chain* ]]; then
      instr[$name,pugixml]=$(counted_save "$pugixml" "$work/after.q7p" "$work/pugixml.xml")
    else
      instr[$name,pugixml]=$(counted "$pugixml" "$project" "$work/pugixml.xml")
    fi
    rm -f "$project.q7p" "$work/pugixml.xml"
  fi
  rm -f "$project" "$work/before.q7p" "$work/after.q7p"
  echo "$name done: input $(mb "${in_kb[$name]}") MB, output $(mb "${out_kb[$name]}") MB" >&2
done

echo
echo "Processor time (user + system, s; median of $rounds rounds) and resident peak (MB); ratios to pugixml's load and save"
echo "(for a chain: to pugixml saving its new file) and, for the peak, to the project file:"
printf '%-11s %7s %7s | %7s %7s %7s %7s | %6s %6s | %6s %6s %6s %6s | %6s %6s\n' shape "in MB" "out MB" before after \
  pugixml xmllint "b/pugi" "a/pugi" before after pugixml xmllint "b/file" "a/file"
for row in "${table[@]}"; do
  IFS='|' read -r name _ _ <<<"$row"
  [ -n "${in_kb[$name]:-}" ] || continue
  printf '%-11s %7s %7s | %7s %7s %7s %7s | %6s %6s | %6s %6s %6s %6s | %6s %6s\n' "$name" "$(mb "${in_kb[$name]}")" \
    "$(mb "${out_kb[$name]}")" "${cpu[$name,before]}" "${cpu[$name,after]}" "${cpu[$name,pugixml]}" "${cpu[$name,xmllint]}" \
    "$(ratio "${cpu[$name,before]}" "${cpu[$name,pugixml]}")" "$(ratio "${cpu[$name,after]}" "${cpu[$name,pugixml]}")" \
    "$(mb "${peak[$name,before]}")" "$(mb "${peak[$name,after]}")" "$(mb "${peak[$name,pugixml]}")" "$(mb "${peak[$name,xmllint]}")" \
    "$(ratio "${peak[$name,before]}" "${in_kb[$name]}")" "$(ratio "${peak[$name,after]}" "${in_kb[$name]}")"
done
echo
echo "Shapes beside their partner (ratio of processor time and of peak; aims: many targets at most 2, the chain's peak at most 1):"
printf '%-11s %-9s | %8s %8s | %8s %8s\n' shape partner "cpu bef" "cpu aft" "peak bef" "peak aft"
for row in "${table[@]}"; do
  IFS='|' read -r name _ partner <<<"$row"
  [ -n "$partner" ] && [ -n "${in_kb[$name]:-}" ] && [ -n "${in_kb[$partner]:-}" ] || continue
  printf '%-11s %-9s | %8s %8s | %8s %8s\n' "$name" "$partner" \
    "$(ratio "${cpu[$name,before]}" "${cpu[$partner,before]}")" "$(ratio "${cpu[$name,after]}" "${cpu[$partner,after]}")" \
    "$(ratio "${peak[$name,before]}" "${peak[$partner,before]}")" "$(ratio "${peak[$name,after]}" "${peak[$partner,after]}")"
done
if [ "$instructions" = 1 ]; then
  echo
  echo "Instructions (callgrind, whole runs; for a chain pugixml's save alone) and ratios to pugixml's:"
  printf '%-11s %15s %15s %15s | %7s %7s\n' shape before after pugixml "b/pugi" "a/pugi"
  for row in "${table[@]}"; do
    IFS='|' read -r name _ _ <<<"$row"
    [ -n "${in_kb[$name]:-}" ] || continue
    printf '%-11s %15s %15s %15s | %7s %7s\n' "$name" "${instr[$name,before]}" "${instr[$name,after]}" "${instr[$name,pugixml]}" \
      "$(ratio "${instr[$name,before]}" "${instr[$name,pugixml]}")" "$(ratio "${instr[$name,after]}" "${instr[$name,pugixml]}")"
  done
fi

# Every project of the repository: the same new file from both converters (or the same failure).
if [ -n "$before_program" ]; then
  same=0 all=0
  while IFS= read -r qpr; do
    all=$((all + 1))
    mkdir -p "$work/repo"
    cp "$repo/$qpr" "$work/repo/p.qpr"
    rm -f "$work/repo/p.qpr.q7p"
    "${run_env[@]}" "$before_program" "$work/repo/p.qpr" >"$work/repo/before.log" 2>&1 && b=0 || b=$?
    [ -f "$work/repo/p.qpr.q7p" ] && mv "$work/repo/p.qpr.q7p" "$work/repo/before.q7p" || rm -f "$work/repo/before.q7p"
    "${run_env[@]}" "$after_program" "$work/repo/p.qpr" >"$work/repo/after.log" 2>&1 && a=0 || a=$?
    [ -f "$work/repo/p.qpr.q7p" ] && mv "$work/repo/p.qpr.q7p" "$work/repo/after.q7p" || rm -f "$work/repo/after.q7p"
    if [ "$a" = "$b" ] && { [ ! -f "$work/repo/before.q7p" ] && [ ! -f "$work/repo/after.q7p" ] ||
        cmp -s <(masked "$work/repo/before.q7p") <(masked "$work/repo/after.q7p"); }; then
      same=$((same + 1))
    else
      echo "$qpr: the new files (or statuses $b, $a) of before and after differ" >&2
      differ=$((differ + 1))
    fi
    rm -f "$work/repo/"*.q7p
  done < <(git ls-files '*.qpr')
  echo
  echo "projects of the repository converted alike by before and after: $same of $all"
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$differ" = 0 ] || { echo "$differ new files differ" >&2; exit 1; }
