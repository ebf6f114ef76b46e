#!/usr/bin/env bash
# The 100,000-row list report to PDF: the report library's PDF rendering beside the two bare
# floors (QPdfWriter, cairo's PDF surface) and the ReportLab peer in pieces of 960 rows (its
# fastest form), all on the same page content in the same session. Each runs RUNS times (default
# 3); the best wall time and its peak memory are kept, and every figure is printed over the
# peer's.
#
#   bench/pdf_bench.sh <build dir> [rows]
set -euo pipefail
build=${1:?usage: $0 <build dir> [rows]}
rows=${2:-100000}
runs=${RUNS:-3}
bench="$build/bench/pdf_bench"
source "$(dirname "$0")/peer.sh"
[ -x "$bench" ] || { echo "missing $bench: build the pdf_bench target first" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Best "elapsed_s peak_mb size_mb" of RUNS runs of one way.
best() {
  local way=$1 best_line=
  for _ in $(seq "$runs"); do
    local line
    if [ "$way" = peer ]; then
      line=$( { /usr/bin/time -f "peak_kb=%M" "$python" "$peer" "$rows" "$work/$way.pdf" --chunk 960; } 2>&1 |
        awk -F'[= ]' '/elapsed_s/ {for (i = 1; i <= NF; i++) if ($i == "elapsed_s") t = $(i + 1)}
                      /peak_kb/ {m = $2 / 1024} END {printf "%s %.1f", t, m}')
    else
      line=$("$bench" "$way" "$rows" "$work/$way.pdf" |
        awk -F'[= ]' '{for (i = 1; i <= NF; i++) {if ($i == "elapsed_s") t = $(i + 1); if ($i == "peak_mb") m = $(i + 1)}}
                      END {printf "%s %s", t, m}')
    fi
    [ -s "$work/$way.pdf" ] || { echo "$way wrote no file" >&2; exit 1; }
    line="$line $(du -m "$work/$way.pdf" | cut -f1)"
    if [ -z "$best_line" ] || [ "$(echo "${line%% *} < ${best_line%% *}" | bc -l)" = 1 ]; then best_line=$line; fi
  done
  echo "$best_line"
}

declare -A result
for way in peer qt cairo device; do
  result[$way]=$(best "$way")
done
read -r peer_time _ <<<"${result[peer]}"
printf "%-8s %10s %10s %9s %8s\n" way seconds peak_MB file_MB "/peer"
for way in peer qt cairo device; do
  read -r t m s <<<"${result[$way]}"
  printf "%-8s %10s %10s %9s %8.2f\n" "$way" "$t" "$m" "$s" "$(echo "$t / $peer_time" | bc -l)"
done
echo "goal: device at most 0.50 of the peer's time"
