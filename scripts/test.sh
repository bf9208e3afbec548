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
# Line tables only (-g1): what backtraces and sanitizer reports need, and
# about a fifth less compile time than full debug information.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build build
step tests
ctest --test-dir build --output-on-failure -j "$(nproc)"
step end
