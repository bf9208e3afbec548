#!/usr/bin/env bash
# Configures the g++ build in build/ the one way both of the README's
# commands use it, so whichever runs second reuses what the first compiled.
# Optimised, with line tables only (-g1): what backtraces and sanitizer
# reports need, and about a fifth less compile time than full debug
# information. Configure build/ yourself for a debugger.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
