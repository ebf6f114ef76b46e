#!/usr/bin/env bash
# fvlang print --device Printer as a user runs it, over a generated database of ROWS strings
# (default 100,000) in the Print set of the custom language: the whole process until the private
# spooler's PDF printer (cups-pdf) accepted the job, one copy and three collated copies, beside
# writing the same report with the PDF file device, in the same session. The three ways take
# turns, RUNS rounds (default 3); the best wall time of each is kept. Each accepted job is
# cancelled at once, so that the printer's own work on it does not weigh on the next run.
#
#   scripts/test-env.sh bench/printer_bench.sh <build dir> [rows]
set -euo pipefail
build=${1:?usage: scripts/test-env.sh $0 <build dir> [rows]}
rows=${2:-100000}
runs=${RUNS:-3}
source "$(dirname "$0")/print_db.sh"
print_tools "$build"
[ -n "${CUPS_SERVER:-}" ] && [ -n "${FV_CUPS_PDF_PRINTER:-}" ] ||
  { echo "no private spooler: run through scripts/test-env.sh" >&2; exit 1; }

work=$(mktemp -d)
trap 'cancel -a -x "$FV_CUPS_PDF_PRINTER" 2>/dev/null; rm -rf "$work"' EXIT

make_print_db "$fvmkdb" "$rows" "$work/fvLang.mdb"

export QT_QPA_PLATFORM=offscreen
print=("$fvlang" --database "$work/fvLang.mdb" print --set fvPrint --order id)

# Seconds of one run of a command; exits on failure.
timed() {
  /usr/bin/time -o "$work/time" -f "%e" "$@" >"$work/out" 2>"$work/err" || {
    echo "failed: $*" >&2; cat "$work/err" >&2; exit 1; }
  tail -n 1 "$work/time"
}

declare -A best
keep() { # way seconds
  if [ -z "${best[$1]:-}" ] || [ "$(echo "$2 < ${best[$1]}" | bc -l)" = 1 ]; then best[$1]=$2; fi
}
# Cancelled, and the spooler's filters given a moment to go, before the next run.
settle() { cancel -a -x "$FV_CUPS_PDF_PRINTER"; sleep 2; }
for _ in $(seq "$runs"); do
  keep pdf "$(timed "${print[@]}" --device PDF --out "$work/report.pdf")"
  keep printer "$(timed "${print[@]}" --device Printer --printer "$FV_CUPS_PDF_PRINTER")"
  settle
  keep copies3 "$(timed "${print[@]}" --device Printer --printer "$FV_CUPS_PDF_PRINTER" --copies 3)"
  settle
done

pages=$(pdfinfo "$work/report.pdf" | awk '/^Pages:/ {print $2}')
echo "fvlang print over $rows strings ($pages pages), best of $runs run(s), whole processes"
printf "%-34s %8s %8s %s\n" way seconds ratio goal
printf "%-34s %8s\n" "PDF file device" "${best[pdf]}"
printf "%-34s %8s %8.2f %s\n" "printer, until the job is accepted" "${best[printer]}" \
  "$(echo "${best[printer]} / ${best[pdf]}" | bc -l)" "at most 1.30 (over the PDF file device)"
printf "%-34s %8s %8.2f %s\n" "3 collated copies" "${best[copies3]}" \
  "$(echo "${best[copies3]} / ${best[printer]}" | bc -l)" "at most 1.10 (over one copy)"
