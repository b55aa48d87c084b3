#!/usr/bin/env bash
# Installs the Debian packages one job needs, if any are missing; quiet when
# nothing is (apt's own output is shown only when it fails).
#
#   tools/install_deps.sh run     build the image and boot it in QEMU (tools/run.sh)
#   tools/install_deps.sh test    build everything and run every test (tools/test.sh)
#   tools/install_deps.sh video   ffmpeg, for tools/make_video.sh
#
# Without apt-get it checks for the tools themselves and, if some are
# missing, names them and stops.
set -euo pipefail

# The usage on standard output with exit status 0 (--help), or on standard
# error with 2 (a bad argument).
usage() {
    local status=${1:-2}
    {
        echo "usage: tools/install_deps.sh run|test|video"
        sed -n '5,7p' "$0" | sed 's/^#   tools\/install_deps.sh /  /'
    } >&"$(( status == 0 ? 1 : 2 ))"
    exit "$status"
}

# Building the image (CMake, the i686 compiler, nasm, the ELF tools, the
# generators in Python) and booting it.
run_packages=(cmake make g++ g++-multilib nasm binutils python3 qemu-system-x86)
run_tools=(cmake make g++ nasm nm python3 qemu-system-i386)
# Everything a test needs, named even where another package brings it:
# the unit tests' googletest sources, the debugger some QEMU tests stop the
# program with, frameshot's libpng, the player's SDL2, its X server and key
# sender, ImageMagick's convert/import/montage, the QR decoder, Bochs with
# its BIOS and its VGA BIOS (apt takes seabios for `vgabios | seabios`),
# the CD image's xorriso, for the video script's test ffmpeg, for the
# web page clang and wasm-ld with Chromium to test it in, for the EFI
# loader clang and lld-link (lld) and the EFI System Partition's mkfs.fat
# and mcopy (dosfstools, mtools), for the UEFI machines OVMF, and GRUB for
# BIOS (grub-pc-bin, its grub-mkrescue in grub-common) to load the program
# by Multiboot; and the firmware files every QEMU test boots with (SeaBIOS
# and its VGA BIOSes, iPXE's option ROMs, QEMU's own Multiboot loader ROM
# and key maps), which QEMU's package brings today.
test_packages=("${run_packages[@]}" gdb googletest libpng-dev libsdl2-dev xvfb xdotool imagemagick
               zbar-tools bochs bochsbios vgabios xorriso ffmpeg clang lld chromium
               dosfstools mtools ovmf grub-pc-bin grub-common seabios ipxe-qemu qemu-system-data)
test_tools=("${run_tools[@]}" gdb Xvfb xdotool convert import montage zbarimg bochs xorriso ffmpeg
            clang wasm-ld chromium mcopy grub-mkrescue)
video_packages=(ffmpeg)
video_tools=(ffmpeg)

[ $# -eq 1 ] || usage
case "$1" in
    -h|--help) usage 0 ;;
    run) packages=("${run_packages[@]}"); tools=("${run_tools[@]}") ;;
    test) packages=("${test_packages[@]}"); tools=("${test_tools[@]}") ;;
    video) packages=("${video_packages[@]}"); tools=("${video_tools[@]}") ;;
    *) usage ;;
esac

if ! command -v apt-get > /dev/null || ! command -v dpkg-query > /dev/null; then
    absent=()
    for t in "${tools[@]}"; do command -v "$t" > /dev/null || absent+=("$t"); done
    [ ${#absent[@]} -eq 0 ] && exit 0
    echo "install_deps.sh: this machine has no apt-get, so nothing can be installed here." >&2
    echo "  Missing for '$1': ${absent[*]}" >&2
    echo "  (Debian's names for what '$1' needs: ${packages[*]})" >&2
    echo "  Install them with this system's package manager, then run this again." >&2
    exit 1
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo > /dev/null; then
        echo "install_deps.sh: missing Debian packages: ${missing[*]}" >&2
        echo "  Install them as root: apt-get install ${missing[*]}" >&2
        exit 1
    fi
    sudo=(sudo)
fi
echo "installing: ${missing[*]}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { "${sudo[@]}" apt-get update -qq &&
       DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"; } > "$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "install_deps.sh: apt-get failed (its last lines above)" >&2
    exit 1
fi
