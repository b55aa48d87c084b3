#!/usr/bin/env bash
# Builds the image and boots it in QEMU: under KVM where KVM can run this
# guest, else under pure emulation. A window where there is a display;
# without one, a VNC server on 127.0.0.1.
#   tools/run.sh [extra QEMU options]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target demo_image >/dev/null

accel=tcg
if python3 tools/probe_kvm.py build/demo.img build/demo_sse2.elf; then
  accel=kvm
  echo "KVM runs this guest: using it."
else
  echo "Falling back to pure emulation (TCG): frames come slower than on a real PC."
fi

display=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  display=(-display none -vnc 127.0.0.1:0)
  echo "No display here: connect a VNC viewer to 127.0.0.1:5900 (e.g. vncviewer 127.0.0.1:0)."
  echo "Stop it with Ctrl-C."
fi
exec qemu-system-i386 -accel "$accel" -m 32 -no-reboot \
  -drive format=raw,file=build/demo.img,if=ide "${display[@]}" "$@"
