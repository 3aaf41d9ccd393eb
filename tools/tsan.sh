#!/usr/bin/env bash
# Builds the thread tests with ThreadSanitizer into build-tsan/ and runs them headless: the run
# engine, the 2D runs, the per-bin passes, the loaders, the batch window and its interpreter,
# and shutting down. Run by hand (it is not part of tools/test.sh); extra arguments are CMake
# options. JOBS sets the parallel compile jobs (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
tests=(tst_runengine tst_bodyruns tst_perbinpasses tst_passcontrol tst_shutdown tst_analyzerruns
       tst_loadtiff tst_bodystacks tst_batchctrl tst_batchdispatcher)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORBENTINE_TSAN=ON \
      -DSORBENTINE_BUILD_BENCH=OFF "$@"
cmake --build build-tsan -j"${JOBS:-3}" --target tsan-qt-locks "${tests[@]}"
pattern="$(IFS='|'; echo "${tests[*]}")"
# A report fails its test (the checker's exit code); the decimal-comma runs add nothing here.
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-tsan -R "\\.(${pattern})\$" -LE decimal-comma --output-on-failure -j"${JOBS:-3}"
