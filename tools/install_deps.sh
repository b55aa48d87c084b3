#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run need, if missing.
set -euo pipefail
packages=(cmake make g++ g++-multilib nasm binutils gdb python3 qemu-system-x86 libpng-dev googletest
          zbar-tools imagemagick bochs bochsbios libsdl2-dev xvfb xdotool xorriso)
# The web page (clang, wasm-ld) and its tests in a real browser.
packages+=(clang lld chromium)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
