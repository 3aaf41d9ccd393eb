#!/usr/bin/env bash
# Installs the packages, builds everything (programs, tests, benchmarks) and runs every test
# headless. Extra arguments are CMake options, as for tools/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
tools/build.sh "$@"
cmake --build build -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)"
