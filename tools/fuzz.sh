#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) into
# build-fuzz/ and runs each one for a while on a copy of its seeds; stops at the first finding,
# which libFuzzer saves in the scratch folder it names. Needs clang (Debian: apt-get install clang).
#   tools/fuzz.sh [--full-length] [seconds per target, default 30] [target ...]
# (JOBS=N builds with N jobs instead of one per core; the targets named, e.g. stacklayout, are
# the only ones run.)
# --full-length lets libFuzzer try inputs up to each target's longest length from the start
# (-len_control=0); without it the inputs grow slowly and stay short in a run of minutes.
# A finding is a crash, a sanitizer report, a leak (but those of fuzz/lsan.supp, inside system
# libraries), an input that takes over 30 s or one that needs over 2 GB.
set -euo pipefail
cd "$(dirname "$0")/.."
lenControl=()
if [[ ${1:-} == --full-length ]]; then
  lenControl=(-len_control=0)
  shift
fi
seconds=${1:-30}
shift || true
only=("$@")
root=$PWD
build=$root/build-fuzz
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSORBENTINE_SANITIZE=ON -DSORBENTINE_BUILD_FUZZ=ON -DSORBENTINE_BUILD_TESTS=OFF \
  -DSORBENTINE_BUILD_BENCH=OFF "${launcher[@]}"
cmake --build "$build" -j"${JOBS:-$(nproc)}" \
  --target fuzz_batch fuzz_config fuzz_energyref fuzz_shiftmap fuzz_spectrum fuzz_textimage fuzz_tiffdata fuzz_hdrheader fuzz_stacklayout fuzz_multipagetiff fuzz_xradia

scratch=$(mktemp -d)
echo "fuzzing in $scratch"
# target, seeds, longest input
runs=(
  "batch fuzz/corpus/batch 4096"
  "config fuzz/corpus/config 4096"
  "energyref fuzz/corpus/energyref 4096"
  "shiftmap fuzz/corpus/shiftmap 4096"
  "spectrum fuzz/corpus/spectrum 4096"
  "textimage fuzz/corpus/textimage 16384"
  "tiffdata tests/data/images 16384"
  "hdrheader fuzz/corpus/hdrheader 8192"
  "stacklayout fuzz/corpus/stacklayout 4096"
  "multipagetiff fuzz/corpus/multipagetiff 16384"
  "xradia fuzz/corpus/xradia 8192"
)
for run in "${runs[@]}"; do
  read -r target seeds maxLen <<< "$run"
  if ((${#only[@]})) && [[ " ${only[*]} " != *" $target "* ]]; then
    continue
  fi
  # libFuzzer adds what it finds to the first folder: a copy, never the seeds themselves.
  cp -r "$seeds" "$scratch/$target"
  log=$scratch/$target.log
  if (cd "$scratch" && QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=suppressions=$root/fuzz/lsan.supp "$build/fuzz/fuzz_$target" -max_len="$maxLen" "${lenControl[@]}" \
    -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
    "$scratch/$target" > "$log" 2>&1); then
    grep -E '^(Done|stat::number_of_executed_units)' "$log" | sed "s/^/fuzz_$target: /"
  else
    tail -n 40 "$log"
    echo "fuzz_$target: finding kept in $scratch"
    exit 1
  fi
done
rm -rf "$scratch"
