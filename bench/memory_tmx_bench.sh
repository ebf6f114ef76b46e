#!/usr/bin/env bash
# Whole-process peak memory and time of `fvlang import-tmx` over generated TMX files of 10 MB and
# 100 MB (or the sizes in MB given), each into a fresh copy of the bundled database: the reader
# streams, so the peak must not grow with the file (goal: the 100 MB peak within 16 MB of the
# 10 MB one). Prints units, seconds and peak per file, beside a plain copy of the same file as
# the floor of reading it at all.
#
#   bench/memory_tmx_bench.sh <build dir> [MB...]
set -euo pipefail
build=${1:?usage: $0 <build dir> [MB...]}
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 100)
fvlang="$build/bin/fvlang"
bundled="$build/bin/Databases/fvLang.mdb"
[ -x "$fvlang" ] && [ -f "$bundled" ] || { echo "build fvlang and the database first ($fvlang, $bundled)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A TMX file of about $1 MB: units with English, German and French segments, inline codes,
# notes and properties, as translation tools write them.
make_tmx() {
  python3 - "$1" "$2" <<'PY'
import random, sys
size = int(sys.argv[1]) * 1024 * 1024
random.seed(7)
words = "page report print preview data field band group label memo image shape line total count search".split()
with open(sys.argv[2], "w", encoding="utf-8") as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n<tmx version="1.4"><header srclang="en-US" datatype="plaintext" '
              'segtype="sentence" o-tmf="gen" adminlang="en-US" creationtool="gen" creationtoolversion="1"/>\n<body>\n')
    n = 0
    while out.tell() < size:
        n += 1
        text = " ".join(random.choice(words) for _ in range(random.randint(2, 9)))
        out.write(f'<tu tuid="{n}"><prop type="x-n">{n}</prop><note>generated</note>'
                  f'<tuv xml:lang="en-US"><seg>{text} <ph x="1">&lt;b/&gt;</ph>{n}</seg></tuv>'
                  f'<tuv xml:lang="de-DE"><seg>de {text} {n}</seg></tuv><tuv xml:lang="fr-FR"><seg>fr {text} {n}</seg></tuv></tu>\n')
    out.write("</body></tmx>\n")
PY
}

for mb in "${sizes[@]}"; do
  tmx="$work/$mb.tmx"
  make_tmx "$mb" "$tmx"
  cp "$bundled" "$work/db.mdb"
  rm -f "$work/db.mdb-wal" "$work/db.mdb-shm"
  /usr/bin/time -o "$work/copy" -f "%e %M" cp "$tmx" "$work/copy.tmx"
  /usr/bin/time -o "$work/time" -f "%e %M" "$fvlang" --database "$work/db.mdb" import-tmx --language lgGerman --from "$tmx" >"$work/out"
  read -r seconds peak <"$work/time"
  read -r copySeconds copyPeak <"$work/copy"
  printf '%4d MB TMX: %s; %s s, peak %d kB (copying it: %s s, peak %d kB)\n' "$mb" \
    "$(grep -o '[0-9]* units added' "$work/out")" "$seconds" "$peak" "$copySeconds" "$copyPeak"
  rm -f "$tmx" "$work/copy.tmx"
done
