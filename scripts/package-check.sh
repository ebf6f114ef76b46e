#!/usr/bin/env bash
# Tries the Debian package the way a new user meets it, on a minimal Debian 12 system made with
# debootstrap from this machine's Debian mirror, and has other people's tools judge its files.
# Not part of the tests: it needs root, the mirror and several minutes.
#
#   scripts/package-check.sh [PACKAGE.deb]
#
# The package defaults to build/folvane-string-translator_*_amd64.deb (scripts/setup.sh package).
# The system is made in build/package-check/ (FV_CHECK_DIR sets another folder); the base
# system's packages are kept there as a tarball, so a second run does not fetch them again.
#
# Checks, each printed as "ok" or "FAILED" with what it saw (lintian's other findings are listed):
#  - lintian reports no error; desktop-file-validate, appstreamcli validate and man -l (with
#    warnings on) accept the menu entry, the metadata and every manual page;
#  - apt-get installs the package with only what it declares (no recommended packages);
#  - two ordinary users each get a database of their own from fvlang languages, which lists the
#    shipped languages; one prints a PDF with fvlang print; the translator starts under xvfb-run
#    and shows its window (a screenshot is kept in the check's folder);
#  - dpkg -r removes every file the package installed and leaves the users' databases as they were.
# Only the check's own tools are added to the system besides the package: xvfb and xauth for
# xvfb-run, x11-utils and x11-apps to find and photograph the window.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

deb=${1:-}
if [ -z "$deb" ]; then
  deb=$(ls -t "$root"/build/folvane-string-translator_*_amd64.deb 2>/dev/null | head -n 1 || true)
fi
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  echo "package-check: no package found; make one with scripts/setup.sh package" >&2
  exit 2
fi
deb=$(realpath "$deb")
if [ "$(id -u)" -ne 0 ]; then
  echo "package-check: needs root (debootstrap and chroot)" >&2
  exit 2
fi

work=${FV_CHECK_DIR:-$root/build/package-check}
system=$work/system
mkdir -p "$work"

failures=0
passed=0
ok() { echo "ok      $*"; passed=$((passed + 1)); }
failed() { echo "FAILED  $*"; failures=$((failures + 1)); }
# check DESCRIPTION COMMAND...: the command's output is shown when it fails.
check() {
  local what=$1 output
  shift
  if output=$("$@" 2>&1); then
    ok "$what"
  else
    failed "$what"
    printf '%s\n' "$output" | sed 's/^/        /'
  fi
}

tools=(debootstrap lintian desktop-file-utils appstream man-db imagemagick)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

echo "== $(basename "$deb")"
dpkg-deb --field "$deb" Depends Recommends | sed 's/^/   /'

# ---- other people's tools judge the files
echo "== files"
check "lintian: no error" lintian --fail-on error --tag-display-limit 0 "$deb"
lintian --display-info --tag-display-limit 0 "$deb" 2>/dev/null | sed 's/^/        lintian: /' || true
unpacked=$work/unpacked
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
for entry in "$unpacked"/usr/share/applications/*.desktop; do
  check "desktop-file-validate $(basename "$entry")" desktop-file-validate "$entry"
done
# --no-net: the screenshot's address is where the project publishes it, not reachable here.
for metainfo in "$unpacked"/usr/share/metainfo/*.xml; do
  check "appstreamcli validate $(basename "$metainfo")" appstreamcli validate --no-net "$metainfo"
done
# As lintian reads a page: any warning of man or groff is a fault.
manual_page() {
  local warnings
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$warnings"; return 1; }
}
for page in "$unpacked"/usr/share/man/man1/*.1.gz; do
  check "man -l $(basename "$page")" manual_page "$page"
done

# ---- a minimal Debian 12 from this machine's mirror
echo "== system"
# The first source of the release itself (not its security or updates suites).
mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk 'BEGIN { RS = "" }
  /Suites:[^\n]*bookworm( |\n|$)/ && match($0, /URIs: *[^ \n]+/) {
    uri = substr($0, RSTART, RLENGTH); sub(/URIs: */, "", uri); print uri; exit }')
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
  mirror=$(awk '$1 == "deb" && $3 ~ /^bookworm$/ { print $2; exit }' /etc/apt/sources.list)
fi
[ -n "$mirror" ] || { echo "package-check: no Debian mirror in /etc/apt/sources.list*" >&2; exit 2; }
echo "   mirror $mirror"

# Whatever is mounted inside the system (also by an earlier run that was stopped), innermost first.
unmount_system() {
  local target
  awk -v prefix="$system/" 'index($2, prefix) == 1 { print $2 }' /proc/self/mounts | sort -r | while read -r target; do
    umount -l "$target" || true
  done
}
trap unmount_system EXIT

unmount_system
rm -rf --one-file-system "$system"
base=$work/bookworm-minbase.tar.gz
if [ ! -f "$base" ]; then
  debootstrap --variant=minbase --make-tarball="$base" bookworm "$work/tarball-work" "$mirror" >"$work/debootstrap.log" 2>&1 \
    || { tail -n 20 "$work/debootstrap.log"; exit 1; }
  rm -rf "$work/tarball-work"
fi
debootstrap --variant=minbase --unpack-tarball="$base" bookworm "$system" "$mirror" >"$work/debootstrap.log" 2>&1 \
  || { tail -n 20 "$work/debootstrap.log"; exit 1; }
echo "   debootstrap bookworm minbase: $system"
# debootstrap made the device nodes; the system gets its own /proc and /dev/shm, nothing of
# this machine's.
mount -t proc proc "$system/proc"
mount -t tmpfs tmpfs "$system/dev/shm"
cp /etc/resolv.conf "$system/etc/resolv.conf"
# The system takes this machine's Debian sources (the mirror and its updates), nothing else.
rm -f "$system"/etc/apt/sources.list "$system"/etc/apt/sources.list.d/*
for source in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$source" ] && cp "$source" "$system/etc/apt/sources.list.d/host-$(basename "$source" | sed 's/^sources\.list$/main.list/')"
done
in_system() { chroot "$system" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
as_user() { # user, command
  chroot "$system" env -i PATH=/usr/bin:/bin HOME="/home/$1" USER="$1" LANG=C.UTF-8 \
    setpriv --reuid="$1" --regid="$1" --init-groups sh -c "cd ~ && $2"
}
in_system apt-get update -qq >"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log"; exit 1; }

# ---- install with what the package declares
echo "== install"
cp "$deb" "$system/tmp/"
package_file=/tmp/$(basename "$deb")
check "apt-get install ./$(basename "$deb")" in_system sh -c "cd /tmp && apt-get install -y -q --no-install-recommends ./$(basename "$deb")"
package=$(dpkg-deb --field "$deb" Package)
installed_files=$(in_system dpkg -L "$package" | while read -r path; do [ -d "$system$path" ] || echo "$path"; done)
check "the package's files are in place ($(echo "$installed_files" | wc -l) files)" \
  sh -c "for f in $(echo "$installed_files" | tr '\n' ' '); do test -e \"$system\$f\" || { echo missing \$f; exit 1; }; done"
# The check's own tools, not the package's.
in_system apt-get install -y -q --no-install-recommends xvfb xauth x11-utils x11-apps >>"$work/apt.log" 2>&1 \
  || { tail -n 20 "$work/apt.log"; exit 1; }
rm -f "$system$package_file"

# ---- two users
echo "== users"
for user in ann bob; do
  in_system useradd --create-home --shell /bin/sh "$user"
done
# The languages that ship translated are the folders of data/translations.
shipped=$(ls data/translations)
languages_listed() { # user: every shipped language, from the user's own new database
  local out extension
  out=$(as_user "$1" "fvlang languages") || return 1
  printf '%s\n' "$out"
  for extension in $shipped; do
    printf '%s\n' "$out" | grep -q "	$extension	" || { echo "missing: $extension"; return 1; }
  done
  test -s "$system/home/$1/.local/share/folvane/fvLang.mdb"
}
pdf_written() { # user
  as_user "$1" "fvlang print --set Print --device PDF --out ~/a.pdf" || return 1
  head -c 5 "$system/home/$1/a.pdf" | grep -q '^%PDF-'
}
window_shown() { # user: started under a virtual display, found by its title, photographed
  as_user "$1" '
    xvfb-run -a -s "-screen 0 1280x1024x24" sh -c "
      fvStringTranslator >translator.log 2>&1 &
      pid=\$!
      for i in \$(seq 1 30); do
        xwininfo -root -tree | grep -q \"Folvane String Translator\" && break
        sleep 1
      done
      sleep 2
      xwininfo -root -tree | grep \"Folvane String Translator\" || { cat translator.log; kill \$pid; exit 1; }
      xwd -root -silent >window.xwd
      kill \$pid
      wait \$pid || true
    "'
}
check "ann: fvlang languages lists the shipped languages from her new database" languages_listed ann
as_user ann "fvlang languages" | sed 's/^/        /'
check "ann: fvlang print --set Print --device PDF --out ~/a.pdf writes a PDF" pdf_written ann
[ -f "$system/home/ann/a.pdf" ] && echo "        a.pdf: $(stat -c %s "$system/home/ann/a.pdf") bytes, $(head -c 8 "$system/home/ann/a.pdf")"
check "ann: fvlang add-language changes her database" as_user ann "fvlang add-language Klingon kli && fvlang languages | grep -q '	kli	'"
check "bob: fvlang languages, from a database of his own" languages_listed bob
check "bob: ann's language is not in his database" as_user bob "! fvlang languages | grep -q '	kli	'"
check "bob: fvStringTranslator shows its window under xvfb-run" window_shown bob
if [ -f "$system/home/bob/window.xwd" ]; then
  convert "xwd:$system/home/bob/window.xwd" "$work/window.png" && echo "        screenshot: $work/window.png"
fi
# The settings are written when the window is closed, which needs a window manager; their folder
# is made at the start.
check "bob: the settings' folder ~/.config/folvane was made" test -d "$system/home/bob/.config/folvane"

# ---- removal
echo "== removal"
databases="$system/home/ann/.local/share/folvane/fvLang.mdb $system/home/bob/.local/share/folvane/fvLang.mdb"
before=$(sha256sum $databases)
check "dpkg -r $package" in_system dpkg -r "$package"
check "every installed file is gone" sh -c "
  left=0
  for f in $(echo "$installed_files" | tr '\n' ' '); do test -e \"$system\$f\" && { echo left: \$f; left=1; }; done
  test ! -e '$system/usr/share/folvane' || { echo left: /usr/share/folvane; left=1; }
  exit \$left"
check "the users' databases are left as they were" sh -c "test \"\$(sha256sum $databases)\" = '$before'"

echo "== $passed passed, $failures failed"
[ "$failures" -eq 0 ]
