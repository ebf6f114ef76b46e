#!/usr/bin/env bash
# Makes the screenshots of the library's windows that the translator shows behind its callouts
# (Bitmaps/<window>.bmp) and the places of the library's strings on them (data/fvScreenShot.tsv,
# which the build turns into the rows of fvScreenShot).
#
#   scripts/screenshots.sh [--check] [build folder]
#
# Builds the generator (tools/fvshots) in the build folder (default build/, configured for a
# release build when it is new) and runs it in English on a private virtual display with a private
# print spooler (scripts/test-env.sh) holding one printer of fixed name, driver and place, so
# that the same windows always give the same files. --check writes nothing: it makes the files
# in a temporary folder and fails, naming them, when they differ from the ones in the tree (the
# windows changed and the screenshots must be made again).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
printer=Office_Printer

if [ "${1:-}" = --inside ]; then
  # Under test-env.sh: its display and spooler are ours.
  shift
  generator=$1 bitmaps=$2 places=$3
  [ -n "${FV_XVFB_DISPLAY:-}" ] || { echo "screenshots: no virtual display (is Xvfb installed?)" >&2; exit 1; }
  [ -n "${CUPS_SERVER:-}" ] || { echo "screenshots: no private print spooler: ${FV_CUPS_SETUP_ERROR:-unknown reason}" >&2; exit 1; }
  lpadmin -p "$printer" -E -v file:///dev/null -P "$root/scripts/cups/fv-test.ppd" -L "Second floor, room 214"
  export DISPLAY=$FV_XVFB_DISPLAY QT_QPA_PLATFORM=xcb QT_FONT_DPI=96 QT_SCALE_FACTOR=1 \
    QT_AUTO_SCREEN_SCALE_FACTOR=0 QT_ENABLE_HIGHDPI_SCALING=0 LANG=C.UTF-8 LC_ALL=C.UTF-8
  unset QT_STYLE_OVERRIDE QT_QPA_PLATFORMTHEME
  exec "$generator" --printer "$printer" "$bitmaps" "$places"
fi

check=false
if [ "${1:-}" = --check ]; then check=true; shift; fi
build=${1:-$root/build}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFV_TESTS=OFF
fi
nice cmake --build "$build" -j2 --target fvshots

out_bitmaps=$root/Bitmaps out_places=$root/data/fvScreenShot.tsv
if $check; then
  work=$(mktemp -d /tmp/fv-shots.XXXXXX)
  trap 'rm -rf "$work"' EXIT
  out_bitmaps=$work/Bitmaps out_places=$work/fvScreenShot.tsv
fi
# test-env.sh starts its display only when none is set: the screenshots never use the user's.
env -u DISPLAY -u WAYLAND_DISPLAY "$root/scripts/test-env.sh" \
  "$root/scripts/screenshots.sh" --inside "$build/bin/fvshots" "$out_bitmaps" "$out_places"

if $check; then
  differ=0
  cmp -s "$out_places" "$root/data/fvScreenShot.tsv" || { echo "differs: data/fvScreenShot.tsv"; differ=1; }
  for made in "$out_bitmaps"/*.bmp; do
    name=$(basename "$made")
    cmp -s "$made" "$root/Bitmaps/$name" || { echo "differs: Bitmaps/$name"; differ=1; }
  done
  [ $differ -eq 0 ] && echo "The screenshots and their places are those of the windows."
  exit $differ
fi
# A screenshot no window makes any more is named, not removed: it may be someone's.
for shipped in "$root"/Bitmaps/*.bmp; do
  [ -e "$shipped" ] || continue
  grep -q "^$(basename "$shipped" .bmp)	" "$out_places" ||
    echo "screenshots: Bitmaps/$(basename "$shipped") has no string on it any more"
done
