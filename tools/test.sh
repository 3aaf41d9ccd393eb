#!/usr/bin/env bash
# Installs the packages, builds everything (programs, tests, benchmarks) and runs every test
# headless; before the build, tools/check_format.sh checks that the C++ lines changed since its
# base are formatted. Extra arguments are CMake options, as for tools/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
tools/check_format.sh
tools/build.sh "$@"
cmake --build build -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)"
