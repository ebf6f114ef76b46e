#!/usr/bin/env bash
# Whole-process timing of fvlang check --spelling over all four sets of one language, beside its
# floor measured in the same session: the hunspell command listing the unknown words of the same
# texts (hunspell -d <dictionary> -l, accelerators taken out, fed from a file) plus fvlang check
# of that language without spelling. Most of either side is loading the dictionary; the checker
# must stay within 1.5 times the floor. Every command runs RUNS times (default 5); the best time
# of each is compared.
#
#   bench/spelling_bench.sh <build dir> [<database file>]
#
# The database defaults to the bundled one beside the program (<build dir>/bin/Databases/
# fvLang.mdb), whose translations are real text; LANGUAGE (default lgGerman) picks the language
# and its dictionary is the one the database names. The script works on a copy.
set -euo pipefail
build=${1:?usage: $0 <build dir> [<database file>]}
source_db=${2:-$build/bin/Databases/fvLang.mdb}
fvlang="$build/bin/fvlang"
runs=${RUNS:-5}
language=${LANGUAGE:-lgGerman}
[ -x "$fvlang" ] || { echo "missing $fvlang: build the fvlang and fv_database targets first" >&2; exit 1; }
[ -f "$source_db" ] || { echo "missing $source_db" >&2; exit 1; }
for tool in sqlite3 hunspell bc; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/fvLang.mdb"
cp "$source_db" "$db"

dictionary=$(sqlite3 "$db" "SELECT Dictionary FROM fvDictionary WHERE Language = '$language'")
[ -n "$dictionary" ] || { echo "the database names no spelling dictionary for $language" >&2; exit 1; }

# The same texts as the checker reads: every string of the four sets, with the accelerator's &
# taken out ("&&" stays one "&"), one text per line.
for set in Print IDE Query Script; do
  sqlite3 "$db" "SELECT replace(replace(replace(String, '&&', char(1)), '&', ''), char(1), '&') FROM fv$set WHERE Language = '$language' ORDER BY IDNo"
done > "$work/texts.txt"
strings=$(wc -l < "$work/texts.txt")

# Best wall time in seconds of RUNS runs of a command; its exit code (1 for findings) is no failure.
best() {
  local best_time=
  for _ in $(seq "$runs"); do
    local start end elapsed
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    elapsed=$(echo "$end - $start" | bc -l)
    if [ -z "$best_time" ] || [ "$(echo "$elapsed < $best_time" | bc -l)" = 1 ]; then best_time=$elapsed; fi
  done
  echo "$best_time"
}

hunspell_list() { hunspell -d "$dictionary" -l < "$work/texts.txt"; }

hunspell_time=$(best hunspell_list)
check_time=$(best "$fvlang" --database "$db" check --language "$language")
spelling_time=$(best "$fvlang" --database "$db" check --spelling --language "$language")
floor=$(echo "$hunspell_time + $check_time" | bc -l)

echo "fvlang check --spelling, $language ($dictionary), $strings strings in four sets, best of $runs runs:"
printf '  hunspell -l               %8.3f s\n' "$hunspell_time"
printf '  check without spelling    %8.3f s\n' "$check_time"
printf '  floor (the two together)  %8.3f s\n' "$floor"
printf '  check --spelling          %8.3f s   ratio %5.2f (limit 1.5)\n' "$spelling_time" "$(echo "$spelling_time / $floor" | bc -l)"
printf '  unknown words: hunspell -l %d, check --spelling %d\n' \
  "$(hunspell_list | wc -l)" "$("$fvlang" --database "$db" check --spelling --language "$language" 2>/dev/null | grep -c "^$language" || true)"
