#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan, through ccache when it is
# there) and runs each for the given number of seconds (default 10) from its seed corpus. The
# test run does not use this script: it runs the same targets briefly through fuzz/smokeMain.cpp.
# Usage:
#   fuzz/run.sh [seconds] [build folder] [target...]     (all targets when none is named)
# Exit code 77 when clang or its fuzzer runtime is missing (the test run reports a skip).
# New inputs found during a run go to the build folder, not into the committed seeds.
set -euo pipefail
seconds=${1:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
out=${2:-$root/build-fuzz}
cxx=${FV_FUZZ_CXX:-clang++}
command -v "$cxx" >/dev/null || { echo "fuzz: $cxx not found"; exit 77; }
mkdir -p "$out"
echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long){return 0;}' >"$out/probe.cpp"
"$cxx" -fsanitize=fuzzer "$out/probe.cpp" -o "$out/probe" 2>/dev/null || { echo "fuzz: no libFuzzer runtime"; exit 77; }

flags="-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fPIC -I$root"
launcher=$(command -v ccache || true)
jobs=${FV_FUZZ_JOBS:-$(nproc)}
resources=("$root"/platform/text/*.cpp "$root"/platform/resources/*.cpp)

# The page reader needs the streaming, graphics and printing stand-ins, the relative tree, the
# library strings (with the English table the build generates), the printer setup and the draw
# commands. Units are found by name wherever their layer keeps them.
english="$out/ppLanguageEnglishTable.cpp"
generator=$(find "$root/report" -name ppLanguageEnglish.cmake | head -n 1)
if [ ! -f "$english" ] || [ "$root/data/fvPrint.tsv" -nt "$english" ] || [ "$generator" -nt "$english" ]; then
  cmake -DINPUT="$root/data/fvPrint.tsv" -DOUTPUT="$english" -P "$generator"
fi
mapfile -t units < <(find "$root/report" \( -name 'ppComm*.cpp' -o -name 'ppRelatv.cpp' -o -name 'ppUtils.cpp' \
  -o -name 'ppLanguage*.cpp' -o -name 'ppPrintr*.cpp' \) -print)
page_sources=("${resources[@]}" "$root"/platform/streaming/*.cpp "$root"/platform/graphics/*.cpp
  "$root"/platform/printing/*.cpp "${units[@]}" "$root"/report/publish/ppDrwCmd*.cpp "$english")

# The archive reader and the definition reader need the whole report library beneath the windows:
# every platform stand-in, the report layers, and the application's components.
library_sources=("${resources[@]}" "$root"/platform/{streaming,graphics,printing,db,ini,ui}/*.cpp
  "$root"/report/{base,data,publish,model,engine,devices}/*.cpp "$root"/components/*.cpp "$english")
library_modules="Qt6Core Qt6Gui Qt6Widgets Qt6PrintSupport Qt6Sql harfbuzz harfbuzz-subset fontconfig zlib sqlite3 libpq"

# Builds a target with make: one object per source, compiled in parallel, shared by the targets
# and kept between runs (with the headers each one read), so only what changed is compiled again.
build() { # target, pkg-config modules, extra libraries, sources...
  local target=$1 modules=$2 extra=$3
  shift 3
  local dir="$out/obj" objects=() source object
  mkdir -p "$dir"
  {
    echo "CXXFLAGS := $flags $(pkg-config --cflags $modules)"
    echo "LDLIBS := $(pkg-config --libs $modules) $extra"
    for source in "$root/fuzz/${target}_fuzz.cpp" "$@"; do
      object="$dir/$(basename "$source" .cpp).o"
      objects+=("$object")
      printf '%s: %s\n\t%s %s $(CXXFLAGS) -MMD -MP -c $< -o $@\n' "$object" "$source" "$launcher" "$cxx"
    done
    printf '%s: %s\n\t%s $(CXXFLAGS) $^ $(LDLIBS) -o $@\n' "$out/${target}_fuzz" "${objects[*]}" "$cxx"
    echo "-include $dir/*.d"
  } >"$dir/$target.mk"
  make --no-print-directory -s -j "$jobs" -f "$dir/$target.mk" "$out/${target}_fuzz"
}

# Each target: the pkg-config modules and extra libraries it links, and its sources.
declare -A modules=( [PageReader]="Qt6Core Qt6Gui Qt6PrintSupport harfbuzz harfbuzz-subset fontconfig zlib"
  [ArchiveReader]="$library_modules" [ReportDefinition]="$library_modules" )
declare -A libs=( [PageReader]="-lcups" [ArchiveReader]="-lcups" [ReportDefinition]="-lcups" )
declare -A target_sources=(
  [RcReader]="${resources[*]}"
  [ResReader]="${resources[*]}"
  [ObjectText]="$(echo "$root"/platform/streaming/*.cpp)"
  [ObjectBinary]="$(echo "$root"/platform/streaming/*.cpp)"
  [IniFile]="$(echo "$root"/platform/ini/*.cpp)"
  [DeviceSettings]="$root/platform/printing/DeviceSettings.cpp"
  [PageReader]="${page_sources[*]}"
  [ArchiveReader]="${library_sources[*]}"
  [ReportDefinition]="${library_sources[*]}"
  [XliffReader]="${resources[*]} $root/translator/stXliffFile.cpp $root/translator/stTranslationFile.cpp"
  [TmxReader]="$root/translator/stTmxFile.cpp"
  [GettextReader]="$root/translator/stGettextFile.cpp"
)

targets=("${@:3}")
[ ${#targets[@]} -gt 0 ] || targets=(RcReader ResReader ObjectText ObjectBinary IniFile DeviceSettings PageReader ArchiveReader ReportDefinition XliffReader TmxReader GettextReader)
for target in "${targets[@]}"; do
  [ -n "${target_sources[$target]:-}" ] || { echo "fuzz: no target $target"; exit 2; }
  bin="$out/${target}_fuzz"
  echo "fuzz: building $target"
  read -r -a files <<<"${target_sources[$target]}"
  build "$target" "${modules[$target]:-Qt6Core}" "${libs[$target]:-}" "${files[@]}"
  corpus="$out/corpus/$target"
  mkdir -p "$corpus" "$out/crashes"
  echo "fuzz: running $target for ${seconds}s"
  log="$out/$target.log"
  if ! QT_QPA_PLATFORM=offscreen "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="$out/crashes/$target-" -print_final_stats=1 \
      "$corpus" "$root/fuzz/seeds/$target" >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "fuzz: $target FAILED (input saved in $out/crashes/)"
    exit 1
  fi
  grep -E '^(Done|stat::(number_of_executed_units|new_units_added|peak_rss_mb))' "$log"
done
