#!/usr/bin/env bash
# Builds the benchmark string database: 5,000 strings per string set (20,000 rows per language),
# 14 languages (the 13 bundled ones and one added language), through the same builder and schema
# as the bundled database. Texts are generated deterministically, with mixed letter case and
# accented letters so that ordering by text has real work to do.
#
#   bench/make_bench_db.sh <build dir> [<database file>]
#
# The database file defaults to <build dir>/bench/Databases/fvLang.mdb, where the benchmarks
# look for it. An existing file is left alone (the builder refuses to overwrite it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: $0 <build dir> [<database file>]}
target=${2:-$build/bench/Databases/fvLang.mdb}
builder="$build/bin/fvmkdb"
[ -x "$builder" ] || { echo "missing $builder: build the fvmkdb target first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{ grep -v '^#' "$root/data/languages.tsv"; printf 'Klingon\tkli\n'; } > "$work/languages.tsv"

for set in Print IDE Query Script; do
  awk -v set="$set" 'BEGIN {
      srand(length(set) * 7919);
      split("report page Print preview Data pipeline Band Group Field Label memo Image shape Line " \
            "über Ärger élan Zoom export archive Printer setup margin Column header footer summary " \
            "Title detail calc Variable Total count average Search outline find", words, " ");
      n = length(words);
      for (id = 1; id <= 5000; id++) {
        k = 1 + int(rand() * 8);
        text = "";
        for (w = 0; w < k; w++) text = text (w ? " " : "") words[1 + int(rand() * n)];
        printf "%d\t%s %d\n", id, text, id;
      }
    }' > "$work/fv$set.tsv"
done

mkdir -p "$(dirname "$target")"
"$builder" "$work" "$target"
echo "Benchmark database: $target"
