#!/usr/bin/env bash
# The String Sets list of N rows written to a report archive and read back page by page, beside
# the ReportLab peer's PDF of the same list and a plain copy of the archive file, all in the same
# session. Each runs RUNS times (default 3) and the best wall time is kept with its CPU time
# (user + system: on a shared machine the steadier figure) and peak memory. The peak memory of
# writing is given at 10,000 rows and at N rows: it must stay flat.
#
#   bench/archive_bench.sh <build dir> [rows]
set -euo pipefail
build=${1:?usage: $0 <build dir> [rows]}
rows=${2:-100000}
runs=${RUNS:-3}
bench="$build/bench/archive_bench"
source "$(dirname "$0")/peer.sh"
[ -x "$bench" ] || { echo "missing $bench: build the archive_bench target first" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run: "wall cpu peak_mb" from the program's elapsed_s and the time command's figures.
measure() {
  { /usr/bin/time -f "cpu_user=%U cpu_sys=%S peak_kb=%M" "$@"; } 2>&1 |
    awk -F'[= ]' '{for (i = 1; i < NF; i++) {
                     if ($i == "elapsed_s") t = $(i + 1); if ($i == "cpu_user") u = $(i + 1)
                     if ($i == "cpu_sys") s = $(i + 1); if ($i == "peak_kb") m = $(i + 1)}}
                  END {printf "%s %.2f %.1f\n", t, u + s, m / 1024}'
}

# The run with the best wall time of RUNS runs.
best() {
  local best_line=
  for _ in $(seq "$runs"); do
    local line
    line=$(measure "$@")
    if [ -z "$best_line" ] || [ "$(echo "${line%% *} < ${best_line%% *}" | bc -l)" = 1 ]; then best_line=$line; fi
  done
  echo "$best_line"
}

read -r peer_t peer_c peer_m <<<"$(best "$python" "$peer" "$rows" "$work/peer.pdf" --chunk 960)"
read -r _ _ small_m <<<"$(best "$bench" write 10000 "$work/small.raf")"
declare -A result
result[write]=$(best "$bench" write "$rows" "$work/list.raf")
result[read]=$(best "$bench" read "$work/list.raf")
result[copy]=$(best "$bench" copy "$work/list.raf")

printf "%-14s %9s %9s %9s %11s %10s\n" way wall_s cpu_s peak_MB "wall/peer" "cpu/peer"
printf "%-14s %9s %9s %9s %11.2f %10.2f\n" "peer PDF" "$peer_t" "$peer_c" "$peer_m" 1 1
for way in write read copy; do
  read -r t c m <<<"${result[$way]}"
  printf "%-14s %9s %9s %9s %11.2f %10.2f\n" "archive $way" "$t" "$c" "$m" "$(echo "$t / $peer_t" | bc -l)" "$(echo "$c / $peer_c" | bc -l)"
done
echo "archive: $(du -m "$work/list.raf" | cut -f1) MB; writing 10,000 rows peaks at $small_m MB, $rows rows at $(cut -d' ' -f3 <<<"${result[write]}") MB"
echo "goal: write and read each at most 0.25 of the peer's time; peak memory flat"
