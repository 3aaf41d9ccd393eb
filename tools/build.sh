#!/usr/bin/env bash
# Configures build/ and builds what the README's first command runs: the three programs and
# the worked example (pass extra CMake options as arguments). tools/test.sh builds the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build -j"$(nproc)" --target Sorbentine SorbentineC SorbentineD example_data
