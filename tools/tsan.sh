#!/usr/bin/env bash
# Builds the thread tests with ThreadSanitizer into build-tsan/ and runs them headless: the run
# engine, the 2D runs, the per-bin passes, the loaders, the batch window and its interpreter,
# and shutting down. Run by hand (it is not part of tools/test.sh); extra arguments are CMake
# options. JOBS sets the parallel compile jobs (default 3). It fails when a test fails or when a
# test program ran without the Qt-lock wrappers that the checker needs (see the end).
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
# Every test program writes how often the Qt-lock wrappers were reached (tests/tsan/qtlocks.cpp):
# a test that ran without them (the preload missing or refused) proves nothing and fails here.
calls="$PWD/build-tsan/tests/qtlocks-calls.log"
rm -f "$calls"
export SORBENTINE_TSAN_QTLOCKS_LOG="$calls"
status=0
ctest --test-dir build-tsan -R "\\.(${pattern})\$" -LE decimal-comma --output-on-failure -j"${JOBS:-3}" || status=$?
for t in "${tests[@]}"; do
    if ! grep -Eq "^${t} locks [0-9]+ sends [0-9]+ deliveries [0-9]+$" "$calls" 2>/dev/null; then
        echo "tsan.sh: $t ran without the Qt-lock wrappers (no line in $calls): its run proves nothing" >&2
        status=1
    elif ! grep -E "^${t} " "$calls" | grep -Evq " locks 0 sends 0 deliveries 0$"; then
        echo "tsan.sh: $t never reached the Qt-lock wrappers: its run proves nothing" >&2
        status=1
    fi
done
if [ "$status" -eq 0 ]; then
    echo "tsan.sh: every test ran with the Qt-lock wrappers:"
    sort "$calls"
fi
exit "$status"
