#!/usr/bin/env bash
# What input that holds little costs the converter: the sample project followed by 256 MiB and
# 1 GiB of NUL bytes (sparse files), refused at the first of them; and 4,090 nodes nested in one
# another beside the same nodes side by side (a file of the same size), with a row in the
# innermost node and with a row in each (whose name holds the path of every node above it, so
# that the new file grows with the square of the depth). Elapsed time, processor
# time (user + system) and resident peak by GNU time, with the machine's load.
# Aims: padding refused within 200 MB of peak and a few seconds whatever its size; the deep
# project under 1 s of processor time and about what the flat one takes.
#   bench/input_costs.sh [qpr2q7p]   (default: build/Utils/qpr2q7p/qpr2q7p)
set -euo pipefail
cd "$(dirname "$0")/.."
program="$(realpath "${1:-build/Utils/qpr2q7p/qpr2q7p}")"
[ -x "$program" ] || { echo "No program at $program: build the target qpr2q7p first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is needed (package time)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One run on the console: status, elapsed s, processor s, peak MB.
measure() {
  rm -f "$1.q7p"
  QT_QPA_PLATFORM=offscreen /usr/bin/time -f '%x %e %U %S %M' -o "$work/time.txt" "$program" "$1" >/dev/null 2>&1 || true
  read -r status elapsed user system peak < <(tail -n 1 "$work/time.txt")
  printf '%-28s %6s %9s s %9.2f s %8s MB\n' "$2" "$status" "$elapsed" "$(echo "$user + $system" | bc -l)" "$((peak / 1024))"
}

for size in 256M 1G; do
  cp examples/sample.qpr "$work/padded_$size.qpr"
  truncate -s "+$size" "$work/padded_$size.qpr"
done
{
  printf '<?xml version="1.0"?>\n<document>\n<lang id="de"/>\n'
  printf '<target name="app.ini" class="TIniTarget" filename="app.ini">\n'
} >"$work/head.xml"
row='<row name="r"><native>x</native><lang id="de">y</lang></row>'
{
  cat "$work/head.xml"
  for ((i = 0; i < 4090; i++)); do printf '<node name="n%d" class="TIniNode" status="0">\n' "$i"; done
  echo "$row"
  for ((i = 0; i < 4090; i++)); do echo '</node>'; done
  printf '</target>\n</document>\n'
} >"$work/deep.qpr"
{
  cat "$work/head.xml"
  for ((i = 0; i < 4090; i++)); do
    printf '<node name="n%d" class="TIniNode" status="0">\n' "$i"
    [ "$i" -eq 0 ] && echo "$row"
    echo '</node>'
  done
  printf '</target>\n</document>\n'
} >"$work/flat.qpr"
{
  cat "$work/head.xml"
  for ((i = 0; i < 4090; i++)); do printf '<node name="n%d" class="TIniNode" status="0">\n%s\n' "$i" "$row"; done
  for ((i = 0; i < 4090; i++)); do echo '</node>'; done
  printf '</target>\n</document>\n'
} >"$work/deep_rows.qpr"
{
  cat "$work/head.xml"
  for ((i = 0; i < 4090; i++)); do printf '<node name="n%d" class="TIniNode" status="0">\n%s\n</node>\n' "$i" "$row"; done
  printf '</target>\n</document>\n'
} >"$work/flat_rows.qpr"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-28s %6s %11s %11s %11s\n' input status elapsed processor peak
measure "$work/padded_256M.qpr" "sample + 256 MiB of NUL"
measure "$work/padded_1G.qpr" "sample + 1 GiB of NUL"
measure "$work/deep.qpr" "4,090 nodes nested ($(($(stat -c %s "$work/deep.qpr") / 1024)) KB)"
measure "$work/flat.qpr" "4,090 nodes side by side"
measure "$work/deep_rows.qpr" "nested, a row each"
measure "$work/flat_rows.qpr" "side by side, a row each"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg) (aims: padding within 200 MB and a few seconds," \
  "status 1; nested under 1 s of processor time, as side by side)"
