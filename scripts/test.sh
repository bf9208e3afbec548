#!/usr/bin/env bash
# Installs what is missing, builds with g++ and runs every test.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
# "ci-step: <name> <Unix seconds>" as each step begins, for scripts/ci-time.sh.
step() { echo "ci-step: $1 $(date +%s)"; }
step setup
bash scripts/setup.sh
step build
bash scripts/configure.sh
cmake --build build
step tests
ctest --test-dir build --output-on-failure -j "$(nproc)"
step end
