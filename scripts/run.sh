#!/usr/bin/env bash
# Builds an optimised Sondrel and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DSONDREL_TESTS=OFF -DSONDREL_BENCH=OFF >/dev/null
cmake --build build-release --target Sondrel -j"$(nproc)"
exec build-release/Sondrel "$@"
