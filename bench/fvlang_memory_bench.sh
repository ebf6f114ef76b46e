#!/usr/bin/env bash
# Whole-process peak memory of `fvlang print --device ArchiveFile` over databases of 10,000,
# 100,000 and 1,000,000 strings (or the counts given), each built with fvmkdb as
# fvlang_print_bench.sh builds its database: what a user's machine gives to print a long list.
# Prints each peak, its time, and the bytes per row above the smallest database's peak (goal: at
# most 64, so a million rows within 64 MB of 10,000), beside the ReportLab peer in pieces of 960
# rows over the same rows in the same session. A run longer than LIMIT seconds (default 900) is
# stopped and reported as such.
#
#   bench/fvlang_memory_bench.sh <build dir> [rows...]
set -euo pipefail
build=${1:?usage: $0 <build dir> [rows...]}
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000 1000000)
limit=${LIMIT:-900}
source "$(dirname "$0")/peer.sh"
source "$(dirname "$0")/print_db.sh"
print_tools "$build"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# "seconds peak_kB" of one run of a command that must write $out; "- -" when it failed or stopped.
measure() {
  local out=$1 status=0
  shift
  rm -f "$out"
  /usr/bin/time -o "$work/time" -f "%e %M" timeout "$limit" "$@" >/dev/null 2>"$work/stderr" || status=$?
  if [ "$status" -ne 0 ] || [ ! -s "$out" ]; then
    echo "- -"
  else
    tail -n 1 "$work/time"
  fi
}

printf "%-9s %9s %9s %12s %9s %9s\n" rows seconds peak_MB "B/row above" peer_s peer_MB
base_rows= base_kb=
for rows in "${sizes[@]}"; do
  make_print_db "$fvmkdb" "$rows" "$work/fvLang$rows.mdb"

  read -r seconds kb < <(measure "$work/out.raf" "$fvlang" --database "$work/fvLang$rows.mdb" print --set fvPrint \
    --order id --device ArchiveFile --out "$work/out.raf")
  read -r peer_seconds peer_kb < <(measure "$work/peer.pdf" "$python" "$peer" "$rows" "$work/peer.pdf" --chunk 960)
  rm -f "$work/out.raf" "$work/peer.pdf" "$work/fvLang$rows.mdb"*

  per_row=-
  if [ "$kb" = - ]; then
    seconds="> $limit"
  elif [ -z "$base_kb" ]; then
    base_rows=$rows base_kb=$kb
  else
    per_row=$(echo "($kb - $base_kb) * 1024 / ($rows - $base_rows)" | bc)
  fi
  peer_mb=-
  [ "$peer_kb" = - ] || peer_mb=$((peer_kb / 1024))
  mb=-
  [ "$kb" = - ] || mb=$((kb / 1024))
  printf "%-9s %9s %9s %12s %9s %9s\n" "$rows" "$seconds" "$mb" "$per_row" "$peer_seconds" "$peer_mb"
done
echo "goal: at most 64 bytes per row above the first size's peak"
