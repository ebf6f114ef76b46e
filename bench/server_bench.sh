#!/usr/bin/env bash
# The benchmark database on a PostgreSQL server beside the same database in its SQLite file,
# measured in the same run: the copy to the server (beside a file copy of the same database),
# fvlang export-rc of one language (best of RUNS, default 5) and the window's language switch
# (bench/engine_bench). Each server figure is printed over its file figure, with its limit.
#
# It needs a server: run it through scripts/test-env.sh, which starts a private one.
#
#   scripts/test-env.sh bench/server_bench.sh <bench build dir> [<database file>]
#
# The database defaults to <build dir>/bench/Databases/fvLang.mdb (bench/make_bench_db.sh).
set -euo pipefail
build=${1:?usage: scripts/test-env.sh $0 <build dir> [<database file>]}
source_db=${2:-$build/bench/Databases/fvLang.mdb}
fvlang="$build/bin/fvlang"
runs=${RUNS:-5}
language=lgGerman
[ -x "$fvlang" ] || { echo "missing $fvlang: build the fvlang target first" >&2; exit 1; }
[ -f "$source_db" ] || { echo "missing $source_db: run bench/make_bench_db.sh first" >&2; exit 1; }
[ -n "${FV_PG_SETTING:-}" ] || { echo "no PostgreSQL server: run this through scripts/test-env.sh" >&2; exit 1; }
psql=$(command -v psql || ls /usr/lib/postgresql/*/bin/psql | sort -V | tail -n1)

work=$(mktemp -d)
schema="fvbench_$$"
cleanup() {
  "$psql" "$FV_PG_SETTING" -qc "DROP SCHEMA IF EXISTS $schema CASCADE" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
"$psql" "$FV_PG_SETTING" -qc "CREATE SCHEMA $schema"
server="$FV_PG_SETTING options='-c search_path=$schema,public'"
mkdir -p "$work/file" "$work/server"

seconds() { # command...: wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

best() { # command...: best wall time of RUNS runs
  local best_time= elapsed
  for _ in $(seq "$runs"); do
    elapsed=$(seconds "$@")
    if [ -z "$best_time" ] || [ "$(echo "$elapsed < $best_time" | bc -l)" = 1 ]; then best_time=$elapsed; fi
  done
  echo "$best_time"
}

report() { # name figure baseline limit
  printf '%-22s %8.3f s   baseline %8.3f s   ratio %5.2f (limit %s)\n' "$1" "$2" "$3" "$(echo "$2 / $3" | bc -l)" "$4"
}

t_copy=$(seconds "$fvlang" copy-database --from "$source_db" --to "$server")
t_copy_file=$(seconds "$fvlang" copy-database --from "$source_db" --to "$work/copy.mdb")
t_export_file=$(best "$fvlang" --database "$source_db" export-rc --language "$language" --out "$work/file")
t_export_server=$(best "$fvlang" --database "$server" export-rc --language "$language" --out "$work/server")
cmp -s "$work/file/fvPrint.rc" "$work/server/fvPrint.rc" || { echo "the scripts from the server differ" >&2; exit 1; }

echo "$(basename "$source_db") on the server and in the file, language $language, best of $runs"
report "copy-database" "$t_copy" "$t_copy_file" "-"
report "export-rc" "$t_export_server" "$t_export_file" 2
FV_BENCH_FILE="$source_db" FV_BENCH_SERVER="$server" "$build/bench/engine_bench" --benchmark_min_time=0.2
