#!/usr/bin/env bash
# The String Sets list of N rows written to a report archive and read back page by page, beside
# the ReportLab peer's PDF of the same list and a plain copy of the archive file, all in the same
# session. Each runs RUNS times (default 3) and the best wall time is kept. The peak memory of
# writing is given at 10,000 rows and at N rows: it must stay flat.
#
#   bench/archive_bench.sh <build dir> [rows]
set -euo pipefail
build=${1:?usage: $0 <build dir> [rows]}
rows=${2:-100000}
runs=${RUNS:-3}
bench="$build/bench/archive_bench"
peer=${PEER:-$(cd "$(dirname "$0")/../.." && pwd)/shared/peers/rlbench.py}
python=${PYTHON:-/usr/bin/python3}
[ -x "$bench" ] || { echo "missing $bench: build the archive_bench target first" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

field() { awk -v k="$1" -F'[= ]' '{for (i = 1; i <= NF; i++) if ($i == k) v = $(i + 1)} END {print v}'; }

# Best "seconds peak_mb" of RUNS runs of a command printing elapsed_s and peak_mb.
best() {
  local best_t= best_m=
  for _ in $(seq "$runs"); do
    local out t m
    out=$("$@")
    t=$(field elapsed_s <<<"$out"); m=$(field peak_mb <<<"$out")
    if [ -z "$best_t" ] || [ "$(echo "$t < $best_t" | bc -l)" = 1 ]; then best_t=$t; best_m=$m; fi
  done
  echo "$best_t $best_m"
}

peer_run() {
  { /usr/bin/time -f "peak_kb=%M" "$python" "$peer" "$rows" "$work/peer.pdf" --chunk 960; } 2>&1 |
    awk -F'[= ]' '/elapsed_s/ {for (i = 1; i <= NF; i++) if ($i == "elapsed_s") t = $(i + 1)}
                  /peak_kb/ {m = $2 / 1024} END {printf "elapsed_s=%s peak_mb=%.1f\n", t, m}'
}

read -r peer_t peer_m <<<"$(best peer_run)"
read -r small_t small_m <<<"$(best "$bench" write 10000 "$work/small.raf")"
read -r write_t write_m <<<"$(best "$bench" write "$rows" "$work/list.raf")"
read -r read_t read_m <<<"$(best "$bench" read "$work/list.raf")"
read -r copy_t copy_m <<<"$(best "$bench" copy "$work/list.raf")"

printf "%-14s %10s %10s %8s\n" way seconds peak_MB "/peer"
printf "%-14s %10s %10s %8.2f\n" "peer PDF" "$peer_t" "$peer_m" 1
printf "%-14s %10s %10s %8.2f\n" "archive write" "$write_t" "$write_m" "$(echo "$write_t / $peer_t" | bc -l)"
printf "%-14s %10s %10s %8.2f\n" "archive read" "$read_t" "$read_m" "$(echo "$read_t / $peer_t" | bc -l)"
printf "%-14s %10s %10s %8.2f\n" "file copy" "$copy_t" "$copy_m" "$(echo "$copy_t / $peer_t" | bc -l)"
echo "archive: $(du -m "$work/list.raf" | cut -f1) MB; writing 10,000 rows peaks at $small_m MB, $rows rows at $write_m MB"
echo "goal: write and read each at most 0.25 of the peer's time; peak memory flat"
