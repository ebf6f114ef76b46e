#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan) and runs each for the
# given number of seconds (default 10) from its seed corpus. Usage:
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

flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fPIC -I"$root")
read -r -a qt <<<"$(pkg-config --cflags --libs Qt6Core)"

# Each target with the source folders (or files) it is built from.
declare -A sources=(
  [RcReader]="platform/text platform/resources"
  [ResReader]="platform/text platform/resources"
  [ObjectText]="platform/streaming"
  [ObjectBinary]="platform/streaming"
  [IniFile]="platform/ini"
  [DeviceSettings]="platform/printing/DeviceSettings.cpp"
)

targets=("${@:3}")
[ ${#targets[@]} -gt 0 ] || targets=(RcReader ResReader ObjectText ObjectBinary IniFile DeviceSettings)
for target in "${targets[@]}"; do
  [ -n "${sources[$target]:-}" ] || { echo "fuzz: no target $target"; exit 2; }
  bin="$out/${target}_fuzz"
  read -r -a parts <<<"${sources[$target]}"
  inputs=() files=()
  for part in "${parts[@]}"; do
    inputs+=("$root/$part")
    if [ -d "$root/$part" ]; then files+=("$root/$part"/*.cpp); else files+=("$root/$part"); fi
  done
  if [ ! -x "$bin" ] || [ -n "$(find "${inputs[@]}" "$root/fuzz" -newer "$bin" -name '*.[ch]*' -print -quit)" ]; then
    echo "fuzz: building $target"
    "$cxx" "${flags[@]}" "$root/fuzz/${target}_fuzz.cpp" "${files[@]}" "${qt[@]}" -o "$bin"
  fi
  corpus="$out/corpus/$target"
  mkdir -p "$corpus" "$out/crashes"
  echo "fuzz: running $target for ${seconds}s"
  log="$out/$target.log"
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="$out/crashes/$target-" -print_final_stats=1 \
      "$corpus" "$root/fuzz/seeds/$target" >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "fuzz: $target FAILED (input saved in $out/crashes/)"
    exit 1
  fi
  grep -E '^(Done|stat::(number_of_executed_units|new_units_added|peak_rss_mb))' "$log"
done
