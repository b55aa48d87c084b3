#!/usr/bin/env bash
# Builds everything and runs the whole test suite: unit and programme tests
# in both host builds, then the end-to-end tests of the image in QEMU.
#   tools/test.sh           everything
#   tools/test.sh --quick   skip the end-to-end tests (label e2e)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
filter=()
[ "${1:-}" = "--quick" ] && filter=(-LE e2e)
# The end-to-end tests each boot their own emulated PC; give them the cores.
ctest --test-dir build --output-on-failure -j"$(nproc)" "${filter[@]}"
