#!/usr/bin/env bash
# Configures build/ and builds what the README's first command runs and what is installed: the
# three programs, the worked example and the compressed manual pages and changelog (pass extra
# CMake options as arguments). tools/test.sh builds the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORBENTINE_DEBUG_INFO=OFF "$@"
cmake --build build -j"$(nproc)" --target Sorbentine SorbentineC SorbentineD example_data packaged_docs
