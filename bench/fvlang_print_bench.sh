#!/usr/bin/env bash
# fvlang print as a user runs it, over a generated database of ROWS strings (default 100,000) in
# the Print set of the custom language, built with fvmkdb: the whole process to PDF and to an
# archive, beside the ReportLab peer in pieces of 960 rows (its fastest form) listing the same
# number of rows of the same 40-character texts, in the same session. Each way runs RUNS times
# (default 1); the best wall time, its processor time (user and system, all threads) and its peak
# memory are kept, and the times printed over the peer's: on a machine others share, the processor
# times compare the work even when the wall times mostly measure the wait. A run that takes longer
# than LIMIT seconds (default 600) is stopped and reported as such.
#
#   bench/fvlang_print_bench.sh <build dir> [rows]
set -euo pipefail
build=${1:?usage: $0 <build dir> [rows]}
rows=${2:-100000}
runs=${RUNS:-1}
limit=${LIMIT:-600}
source "$(dirname "$0")/peer.sh"
source "$(dirname "$0")/print_db.sh"
print_tools "$build"
[ -f "$build/bin/stReport.fvr" ] || { echo "missing $build/bin/stReport.fvr: build the fvlang target first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_print_db "$fvmkdb" "$rows" "$work/fvLang.mdb"

# "seconds cpu_seconds peak_MB file_MB" of the best of RUNS runs of a command writing $out; "-"
# when a run failed or passed the limit.
best() {
  local out=$1 best_line=
  shift
  for _ in $(seq "$runs"); do
    rm -f "$out"
    local line seconds kb user system status=0
    /usr/bin/time -o "$work/time" -f "%e %M %U %S" timeout "$limit" "$@" >/dev/null 2>"$work/stderr" || status=$?
    if [ "$status" -ne 0 ] || [ ! -s "$out" ]; then
      echo "- - - -"
      return
    fi
    read -r seconds kb user system < <(tail -n 1 "$work/time")
    line="$seconds $(printf "%.2f" "$(echo "$user + $system" | bc)") $(echo "$kb / 1024" | bc) $(du -m "$out" | cut -f1)"
    if [ -z "$best_line" ] || [ "$(echo "${line%% *} < ${best_line%% *}" | bc -l)" = 1 ]; then best_line=$line; fi
  done
  echo "$best_line"
}

export QT_QPA_PLATFORM=offscreen
declare -A result
result[peer]=$(best "$work/peer.pdf" "$python" "$peer" "$rows" "$work/peer.pdf" --chunk 960)
result[PDF]=$(best "$work/fvPrint.pdf" "$fvlang" --database "$work/fvLang.mdb" print --set fvPrint --order id \
  --device PDF --out "$work/fvPrint.pdf")
result[ArchiveFile]=$(best "$work/fvPrint.raf" "$fvlang" --database "$work/fvLang.mdb" print --set fvPrint --order id \
  --device ArchiveFile --out "$work/fvPrint.raf")

read -r peer_time peer_cpu _ <<<"${result[peer]}"
echo "fvlang print over $rows strings, best of $runs run(s), whole processes"
printf "%-12s %10s %8s %10s %10s %9s\n" way seconds "/peer" cpu_seconds peak_MB file_MB
for way in peer PDF ArchiveFile; do
  read -r t c m s <<<"${result[$way]}"
  if [ "$t" = - ]; then
    printf "%-12s %10s %8s %10s %10s %9s\n" "$way" "> $limit" "(failed or stopped)" - - -
  elif [ "$peer_time" = - ]; then
    printf "%-12s %10s %8s %10s %10s %9s\n" "$way" "$t" - "$c" "$m" "$s"
  else
    printf "%-12s %10s %8.2f %10s %10s %9s\n" "$way" "$t" "$(echo "$t / $peer_time" | bc -l)" "$c" "$m" "$s"
  fi
done
echo "goal: PDF within 0.50 of the peer's time"
