#!/usr/bin/env bash
# Whole-process timings of fvlang's translation files on the benchmark database (one language:
# 5,000 strings in each of the four sets, 20,000 in all), each beside its floor measured in the
# same run on the same rows:
#   floor      msgfmt --check reading the same 20,000 entries (the four files as one), plus a
#              bare sqlite3 transaction writing the same rows (text and Translated)
#   export-po  beside the floor (limit 1.5) and beside export-rc of the same language (limit 1.5)
#   import-po  of files in which every string was translated, beside the floor (limit 1.5); each
#              run on a fresh copy of the database, so that every run writes every row
#   msgcat     gettext's own tool reading and writing the same four files: where export-po's time
#              goes beyond export-rc's (export-po writes through the same gettext library)
# Every command runs RUNS times (default 5); the best time of each is compared.
#
#   bench/translation_bench.sh <build dir> [<database file>]
#
# The database defaults to <build dir>/bench/Databases/fvLang.mdb (bench/make_bench_db.sh makes
# it); the script works on copies.
set -euo pipefail
build=${1:?usage: $0 <build dir> [<database file>]}
source_db=${2:-$build/bench/Databases/fvLang.mdb}
fvlang="$build/bin/fvlang"
runs=${RUNS:-5}
language=lgGerman
[ -x "$fvlang" ] || { echo "missing $fvlang: build the fvlang target first" >&2; exit 1; }
[ -f "$source_db" ] || { echo "missing $source_db: run bench/make_bench_db.sh first" >&2; exit 1; }
for tool in sqlite3 msgfmt msgen msgfilter bc; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/fvLang.mdb"
cp "$source_db" "$db"
mkdir -p "$work/po" "$work/rc" "$work/translated"

seconds() { # command...: wall time of one run in seconds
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

# The files a translator sends back: every string translated (the benchmark's languages hold
# English copies, which export as untranslated entries).
"$fvlang" --database "$db" export-po --language "$language" --out "$work/po" >/dev/null
for file in "$work"/po/*.po; do
  msgen "$file" | msgfilter --keep-header -o "$work/translated/$(basename "$file")" sed -e 's/$/ (de)/'
done
translated=("$work"/translated/*.po)
# The floor reads the same entries as one file (one process, one header), as msgfmt would check
# a catalogue of 20,000 entries.
msgcat -o "$work/all.po" "${translated[@]}"
entries=$(grep -c '^msgctxt' "$work/all.po")

# The floor's write: one transaction setting the same rows as the import does.
{
  echo "BEGIN;"
  for set in Print IDE Query Script; do
    sqlite3 "$db" "SELECT printf('UPDATE fv$set SET String = %Q, Translated = 1 WHERE Language = ''$language'' AND IDNo = %d;', String || ' (de)', IDNo) FROM fv$set WHERE Language = '$language' ORDER BY IDNo"
  done
  echo "COMMIT;"
} > "$work/update.sql"

fresh_sqlite() { cp "$source_db" "$work/floor.mdb"; }
sqlite_write() { sqlite3 "$work/floor.mdb" ".read $work/update.sql"; }
fresh_import() { cp "$source_db" "$work/import.mdb"; }
import_po() { "$fvlang" --database "$work/import.mdb" import-po --language "$language" --from "${translated[@]}"; }

best_fresh() { # prepare command...: best time of RUNS runs of command, each after prepare (untimed)
  local prepare=$1 best_time= elapsed
  shift
  for _ in $(seq "$runs"); do
    "$prepare"
    elapsed=$(seconds "$@")
    if [ -z "$best_time" ] || [ "$(echo "$elapsed < $best_time" | bc -l)" = 1 ]; then best_time=$elapsed; fi
  done
  echo "$best_time"
}

t_msgfmt=$(best msgfmt --check -o /dev/null "$work/all.po")
t_sqlite=$(best_fresh fresh_sqlite sqlite_write)
t_floor=$(echo "$t_msgfmt + $t_sqlite" | bc -l)
t_export=$(best "$fvlang" --database "$db" export-po --language "$language" --out "$work/po")
t_export_rc=$(best "$fvlang" --database "$db" export-rc --language "$language" --out "$work/rc")
t_import=$(best_fresh fresh_import import_po)
t_msgcat=$(best msgcat -o "$work/msgcat.po" "${translated[@]}")

# The import must have written every row it was given.
changed=$(sqlite3 "$work/import.mdb" "SELECT (SELECT count(*) FROM fvPrint WHERE Language = '$language' AND Translated) + (SELECT count(*) FROM fvIDE WHERE Language = '$language' AND Translated) + (SELECT count(*) FROM fvQuery WHERE Language = '$language' AND Translated) + (SELECT count(*) FROM fvScript WHERE Language = '$language' AND Translated)")

report() { # name figure baseline baseline-name limit
  printf '%-10s %8.3f s   %-9s %8.3f s   ratio %5.2f (limit %s)\n' "$1" "$2" "$4" "$3" "$(echo "$2 / $3" | bc -l)" "$5"
}
echo "fvlang on $(basename "$source_db"), language $language, $entries PO entries ($changed rows imported), best of $runs"
printf 'floor      %8.3f s   = msgfmt --check %.3f s + sqlite3 transaction %.3f s\n' "$t_floor" "$t_msgfmt" "$t_sqlite"
report export-po "$t_export" "$t_floor" floor 1.5
report export-po "$t_export" "$t_export_rc" export-rc 1.5
report import-po "$t_import" "$t_floor" floor 1.5
printf 'msgcat     %8.3f s   (gettext writing the same entries; export-po minus it: %.3f s)\n' "$t_msgcat" "$(echo "$t_export - $t_msgcat" | bc -l)"
