# Sourced by the print benchmarks. `print_tools BUILD` sets `fvlang` and `fvmkdb` to the programs of
# that build folder and exits when one is missing. `make_print_db FVMKDB ROWS DB` builds, with fvmkdb, a database
# holding only the custom language (the one print lists by default) with ROWS strings in the Print
# set, the peer's 40-character texts, and one string in each other set.
make_print_db() {
  local fvmkdb=$1 rows=$2 db=$3 data
  data=$(mktemp -d)
  printf 'lgCustom\tcst\n' > "$data/languages.tsv"
  awk -v n="$rows" 'BEGIN { for (i = 1; i <= n; i++) printf "%d\tCustomer name for row number %011d\n", i, i }' \
    > "$data/fvPrint.tsv"
  for set in IDE Query Script; do printf '1\tOne string\n' > "$data/fv$set.tsv"; done
  "$fvmkdb" "$data" "$db" >/dev/null || { rm -rf "$data"; return 1; }
  rm -rf "$data"
}

print_tools() {
  fvlang="$1/bin/fvlang"
  fvmkdb="$1/bin/fvmkdb"
  local program
  for program in "$fvlang" "$fvmkdb"; do
    [ -x "$program" ] || { echo "missing $program: build the fvlang and fvmkdb targets first" >&2; exit 1; }
  done
}
