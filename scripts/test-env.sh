#!/usr/bin/env bash
# Runs a command (the test suite) with the services the tests need: a virtual X display for
# tests that show real windows, a print spooler, a PostgreSQL server, and the sanitizer settings. Services started here are stopped
# when the command ends.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pids=()
cups_dir=""
pg_dir=""
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
  done
  [ -n "$cups_dir" ] && rm -rf "$cups_dir"
  [ -n "$pg_dir" ] && rm -rf "$pg_dir"
}
trap cleanup EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  for n in $(seq 90 120); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    export FV_XVFB_DISPLAY=":$n"
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
    break
  done
fi

# A private print spooler (cupsd) with its own configuration, spool and socket in a temporary
# folder, reached through CUPS_SERVER, so printing tests never touch the machine's printers.
# Printers: FV_PDF writes every job as a PDF into $FV_CUPS_PDF_DIR (the cups-pdf backend
# with its settings bound into a private mount namespace; where that cannot run, a small
# Ghostscript backend does the same); FV_Test is described by scripts/cups/fv-test.ppd (two
# input slots, duplex, an odd paper) and prints to /dev/null; FV_Rejecting has the same
# description but refuses jobs; FV_Disabled has it too but is stopped (cupsdisable), so it would
# hold jobs without printing them. FV_PDF is the default printer.
# Outside this script the printing tests skip and say why.
# A spooler that was wanted but could not be set up is reported to the tests, which then fail
# with this reason instead of skipping.
cups_failed() {
  echo "test-env: $1" >&2
  export FV_CUPS_SETUP_ERROR="$1"
}
start_cups() {
  command -v cupsd >/dev/null && command -v lpadmin >/dev/null || {
    cups_failed "cupsd or lpadmin is missing (packages cups-daemon, cups-client)"; return 0; }
  cups_dir=$(mktemp -d /tmp/fv-cups.XXXXXX) || return 0
  chmod 755 "$cups_dir"   # the spooler's filters run as its unprivileged user
  local d=$cups_dir me group user sysgroup
  me=$(id -un); group=$(id -gn)
  mkdir -p "$d/conf" "$d/spool" "$d/cache" "$d/state" "$d/tmp" "$d/log" "$d/pdf" "$d/bin/backend"
  chmod 1777 "$d/pdf" "$d/tmp"
  # Programs: the system's filters and drivers, plus the backends this set-up chooses.
  for sub in /usr/lib/cups/*; do
    [ "$(basename "$sub")" = backend ] || ln -s "$sub" "$d/bin/$(basename "$sub")"
  done
  ln -s /usr/lib/cups/backend/file "$d/bin/backend/file" 2>/dev/null
  # Network printers, for queues that stand for printers elsewhere (bench/print_dialog_bench.sh).
  for backend in ipp socket; do
    ln -s "/usr/lib/cups/backend/$backend" "$d/bin/backend/$backend" 2>/dev/null
  done
  cp "$root/scripts/cups/fvpdf-backend" "$d/bin/backend/fvpdf"
  chmod 755 "$d/bin/backend/fvpdf"

  # Jobs run as an unprivileged user; the spooler's administrators are another group (cupsd
  # wants them distinct), and no one needs to authenticate on the private socket.
  if [ "$(id -u)" -eq 0 ]; then
    user=lp; getent passwd lp >/dev/null || user=nobody
    group=$(id -gn "$user"); sysgroup=root
  else
    user=$me; sysgroup=root
    [ "$group" = root ] && sysgroup=$(id -Gn | tr ' ' '\n' | grep -vx root | head -n1)
  fi
  cat >"$d/conf/cupsd.conf" <<CONF
LogLevel warn
Listen $d/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat >"$d/conf/cups-files.conf" <<CONF
ServerRoot $d/conf
RequestRoot $d/spool
CacheDir $d/cache
StateDir $d/state
TempDir $d/tmp
ServerBin $d/bin
ErrorLog $d/log/error_log
AccessLog $d/log/access_log
PageLog $d/log/page_log
FileDevice Yes
User $user
Group $group
SystemGroup $sysgroup
CONF
  cat >"$d/conf/cups-pdf.conf" <<CONF
Out $d/pdf
AnonDirName $d/pdf
Spool $d/cups-pdf-spool
Log $d/log
Grp $group
UserUMask 0022
PDFVer 1.5
LogType 1
CONF

  local pdf_uri="fvpdf:$d/pdf" run=(cupsd -f -c "$d/conf/cupsd.conf" -s "$d/conf/cups-files.conf")
  # cups-pdf reads its settings from a fixed path under /etc/cups; a private mount
  # namespace lets this spooler see ours there without touching the machine's file.
  if [ "$(id -u)" -eq 0 ] && [ -x /usr/lib/cups/backend/cups-pdf ] && command -v unshare >/dev/null &&
     unshare -m --propagation private true 2>/dev/null && [ -e /etc/cups/cups-pdf.conf ]; then
    ln -s /usr/lib/cups/backend/cups-pdf "$d/bin/backend/cups-pdf"
    pdf_uri="cups-pdf:/"
    run=(unshare -m --propagation private sh -c \
      'mount --bind "$0" /etc/cups/cups-pdf.conf && exec "$@"' "$d/conf/cups-pdf.conf" "${run[@]}")
  fi
  "${run[@]}" >"$d/log/cupsd.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -S "$d/cups.sock" ] && break; sleep 0.1; done
  if [ ! -S "$d/cups.sock" ]; then
    cat "$d/log/cupsd.out" "$d/log/error_log" 2>/dev/null >&2
    cups_failed "the private cupsd did not start (its log is above)"
    return 0
  fi
  export CUPS_SERVER="$d/cups.sock"
  unset PRINTER LPDEST   # they would override the spooler's default printer
  # pdftocairo keeps the text of our PDFs readable through the PostScript that cups-pdf takes
  # (the other renderers turn it into glyph pictures that pdftotext cannot read back).
  lpadmin -p FV_PDF -E -v "$pdf_uri" -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd \
    -o pdftops-renderer-default=pdftocairo 2>"$d/log/lpadmin" &&
  lpadmin -p FV_Test -E -v file:///dev/null -P "$root/scripts/cups/fv-test.ppd" 2>>"$d/log/lpadmin" &&
  lpadmin -p FV_Rejecting -E -v file:///dev/null -P "$root/scripts/cups/fv-test.ppd" 2>>"$d/log/lpadmin" &&
  cupsreject -r "not accepting test jobs" FV_Rejecting 2>>"$d/log/lpadmin" &&
  lpadmin -p FV_Disabled -E -v file:///dev/null -P "$root/scripts/cups/fv-test.ppd" 2>>"$d/log/lpadmin" &&
  cupsdisable -r "stopped for the tests" FV_Disabled 2>>"$d/log/lpadmin" &&
  lpadmin -d FV_PDF 2>>"$d/log/lpadmin" || {
    cat "$d/log/lpadmin" >&2; unset CUPS_SERVER
    cups_failed "the test printers could not be added (lpadmin's messages are above)"; return 0; }
  export FV_CUPS_PDF_DIR="$d/pdf" FV_CUPS_PDF_PRINTER=FV_PDF FV_CUPS_TEST_PRINTER=FV_Test \
    FV_CUPS_REJECTING_PRINTER=FV_Rejecting FV_CUPS_DISABLED_PRINTER=FV_Disabled
}
start_cups

# A private PostgreSQL server for the database tests that run on both engines: a cluster made
# by initdb in a temporary folder, listening on a Unix socket in that folder only (no TCP),
# run as an unprivileged user, with durability switched off (the data dies with the run). One
# server serves the whole run; each test works in a schema of its own. Its setting reaches the
# tests as FV_PG_SETTING; outside this script they skip, and a server that was wanted but could
# not be started is reported in FV_PG_SETUP_ERROR, so the tests fail with the reason.
pg_failed() {
  echo "test-env: $1" >&2
  export FV_PG_SETUP_ERROR="$1"
}
start_postgres() {
  local bin user run=()
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
  [ -n "$bin" ] && [ -x "$bin/initdb" ] && [ -x "$bin/postgres" ] || {
    pg_failed "initdb or postgres is missing (package postgresql)"; return 0; }
  pg_dir=$(mktemp -d /tmp/fv-pg.XXXXXX) || { pg_failed "no temporary folder for the server"; return 0; }
  if [ "$(id -u)" -eq 0 ]; then
    # The server refuses to run as root.
    user=postgres; getent passwd postgres >/dev/null || user=nobody
    chown "$user" "$pg_dir"
    run=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups --)
  fi
  "${run[@]}" "$bin/initdb" -D "$pg_dir/data" -U fv --auth=trust -E UTF8 --locale=C.UTF-8 \
    >"$pg_dir/initdb.log" 2>&1 || {
    cat "$pg_dir/initdb.log" >&2; pg_failed "initdb failed (its messages are above)"; return 0; }
  "${run[@]}" "$bin/postgres" -D "$pg_dir/data" -k "$pg_dir" -c listen_addresses= \
    -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200 \
    >"$pg_dir/server.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -S "$pg_dir/.s.PGSQL.5432" ] && break; sleep 0.1; done
  if [ ! -S "$pg_dir/.s.PGSQL.5432" ]; then
    cat "$pg_dir/server.log" >&2
    pg_failed "the private PostgreSQL server did not start (its log is above)"; return 0
  fi
  "$bin/psql" -h "$pg_dir" -U fv -d postgres -qAt -c "CREATE DATABASE fvtest" >"$pg_dir/createdb.log" 2>&1 || {
    cat "$pg_dir/createdb.log" >&2; pg_failed "the test database could not be created"; return 0; }
  export FV_PG_SETTING="host=$pg_dir user=fv dbname=fvtest"
}
start_postgres

"$@"
