#!/usr/bin/env bash
# The print dialog opening over a spooler with QUEUES queues (default 50), UNREACHABLE of them
# (default 10) for network printers that cannot be reached (an address of the documentation
# range, which nothing answers): run inside scripts/test-env.sh, whose private spooler gets the
# queues for the run. Prints print_dialog_bench's figures.
#
#   scripts/test-env.sh bench/print_dialog_bench.sh <build dir> [opens]
set -euo pipefail
build=${1:?usage: scripts/test-env.sh $0 <build dir> [opens]}
opens=${2:-10}
queues=${QUEUES:-50}
unreachable=${UNREACHABLE:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$build/bench/print_dialog_bench"
[ -x "$bench" ] || { echo "missing $bench: build the print_dialog_bench target first" >&2; exit 1; }
[ -n "${CUPS_SERVER:-}" ] || { echo "no private spooler: run through scripts/test-env.sh" >&2; exit 1; }

# The test run's own queues count towards the total.
have=$(lpstat -e | wc -l)
for n in $(seq 1 $((queues - have))); do
  name=$(printf 'FV_Bench_%02d' "$n")
  if [ "$n" -le "$unreachable" ]; then
    uri="ipp://192.0.2.$n/ipp/print"
  else
    uri="file:///dev/null"
  fi
  lpadmin -p "$name" -E -v "$uri" -P "$root/scripts/cups/fv-test.ppd" -L "Bench room $n"
done
echo "queues: $(lpstat -e | wc -l), $unreachable of them at unreachable addresses"
# On the virtual display when there is one, as a user sees it; offscreen otherwise.
if [ -n "${FV_XVFB_DISPLAY:-}" ]; then
  DISPLAY=$FV_XVFB_DISPLAY QT_QPA_PLATFORM=xcb "$bench" "$opens"
else
  QT_QPA_PLATFORM=offscreen "$bench" "$opens" 2>/dev/null
fi
