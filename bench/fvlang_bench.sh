#!/usr/bin/env bash
# Whole-process timings of fvlang on the benchmark database, each beside a baseline run in the
# same session on the same rows (one language: 5,000 strings in each of the four sets):
#   export-rc  beside  sqlite3 -csv writing the same rows (identifier and text) to files
#   import-rc  beside  sqlite3 running one transaction of UPDATEs setting the same rows
# Every command runs RUNS times (default 5); the best time of each is compared.
#
#   bench/fvlang_bench.sh <build dir> [<database file>]
#
# The database defaults to <build dir>/bench/Databases/fvLang.mdb (bench/make_bench_db.sh makes
# it); the script works on a copy.
set -euo pipefail
build=${1:?usage: $0 <build dir> [<database file>]}
source_db=${2:-$build/bench/Databases/fvLang.mdb}
fvlang="$build/bin/fvlang"
runs=${RUNS:-5}
language=lgGerman
[ -x "$fvlang" ] || { echo "missing $fvlang: build the fvlang target first" >&2; exit 1; }
[ -f "$source_db" ] || { echo "missing $source_db: run bench/make_bench_db.sh first" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "sqlite3 is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/fvLang.mdb"
cp "$source_db" "$db"
mkdir -p "$work/rc" "$work/csv"

# Best wall time in seconds of RUNS runs of a command.
best() {
  local best_time=
  for _ in $(seq "$runs"); do
    local start end elapsed
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    elapsed=$(echo "$end - $start" | bc -l)
    if [ -z "$best_time" ] || [ "$(echo "$elapsed < $best_time" | bc -l)" = 1 ]; then best_time=$elapsed; fi
  done
  echo "$best_time"
}

export_baseline() {
  for set in Print IDE Query Script; do
    sqlite3 -csv "$db" "SELECT IDNo + 43000, String FROM fv$set WHERE Language = '$language' ORDER BY IDNo" \
      > "$work/csv/fv$set.csv"
  done
}

# The baseline's UPDATE script: the same rows, the texts as they are stored.
{
  echo "BEGIN;"
  for set in Print IDE Query Script; do
    sqlite3 "$db" "SELECT printf('UPDATE fv$set SET String = %Q WHERE Language = ''$language'' AND IDNo = %d;', String, IDNo) FROM fv$set WHERE Language = '$language' ORDER BY IDNo"
  done
  echo "COMMIT;"
} > "$work/update.sql"

report() { # name figure baseline limit
  printf '%-10s %8.3f s   baseline %8.3f s   ratio %5.2f (limit %s)\n' "$1" "$2" "$3" "$(echo "$2 / $3" | bc -l)" "$4"
}

t_export=$(best "$fvlang" --database "$db" export-rc --language "$language" --out "$work/rc")
t_export_base=$(best export_baseline)
t_import=$(best "$fvlang" --database "$db" import-rc --language "$language" --from "$work/rc")
t_import_base=$(best sqlite3 "$db" ".read $work/update.sql")

echo "fvlang on $(basename "$source_db"), language $language, $(grep -c '^UPDATE' "$work/update.sql") strings, best of $runs"
report export-rc "$t_export" "$t_export_base" 2
report import-rc "$t_import" "$t_import_base" 3
