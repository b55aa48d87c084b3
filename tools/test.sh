#!/usr/bin/env bash
# Installs what the tests need, builds everything into build/ and runs the
# whole test suite with ctest: unit and programme tests in both host builds,
# the player, the scripts, then the end-to-end tests of the image in QEMU
# and Bochs.
set -euo pipefail

usage() {
    cat <<'EOF'
usage: tools/test.sh [--quick]
  (nothing)  everything (CI runs this): about 7 minutes on 15 cores, 19 on 2
  --quick    without the end-to-end tests in QEMU and Bochs (label e2e):
             about 10 minutes on 2 cores
  -h, --help this text
Any ctest selection goes straight to ctest instead, e.g.
  ctest --test-dir build -L player --output-on-failure
EOF
}

filter=()
while [ $# -gt 0 ]; do
    case "$1" in
        --quick) filter=(-LE e2e); shift ;;
        -h|--help) usage; exit 0 ;;
        *) echo "test.sh: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
    esac
done

cd "$(dirname "$0")/.."
start=$SECONDS
tools/install_deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$(nproc)"
# The end-to-end tests each boot their own emulated PC; give them the cores.
status=0
ctest --test-dir build --output-on-failure -j"$(nproc)" "${filter[@]}" || status=$?
elapsed=$((SECONDS - start))
echo "test.sh: $((elapsed / 60)) min $((elapsed % 60)) s on $(nproc) cores"
exit "$status"
