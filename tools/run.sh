#!/usr/bin/env bash
# Builds the image and boots it in QEMU: under KVM where KVM can run this
# guest, else under pure emulation (TCG). A window where there is a display;
# without one, a VNC server on 127.0.0.1 at a free port, which it prints.
# The CMake targets run, run-headless, debug and run-cdrom call it too.
set -euo pipefail

usage() {
    cat <<'EOF'
usage: tools/run.sh [options] [-- QEMU options]
  --tcg           pure emulation: no KVM and no KVM check
  --recheck-kvm   check again whether KVM can run this guest (the answer
                  is kept in BUILD/kvm_verdict, or in TMPDIR where the build
                  directory is read-only, and renewed when QEMU or the
                  kernel changes)
  --vnc-port N    without a display: the VNC server's port, 5900 or above
                  (default: the first free port from 5900)
  --cdrom         boot BUILD/demo.iso from the CD drive, not the disk image
  --headless      no window and no VNC: the QEMU monitor on this terminal
  --debug         stop at reset and wait for gdb on port 1234 (pure emulation)
  --smp N         N emulated processors (1 to 8; default: as many as this
                  host has cores, at most 8); under pure emulation each
                  runs on a host thread of its own (-accel tcg,thread=multi)
  --build-dir DIR the build directory (default: build)
  --no-build      install and build nothing; boot what is built
  -h, --help      this text
Keys: W A S D and the arrow keys. Ctrl-C stops QEMU.
EOF
}

fail() { echo "run.sh: $*" >&2; exit 1; }

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build
accel=
recheck=0
vnc_port=
media=disk
mode=window
build=1
smp=
qemu_options=()
while [ $# -gt 0 ]; do
    case "$1" in
        --tcg) accel=tcg; shift ;;
        --recheck-kvm) recheck=1; shift ;;
        --vnc-port)
            [[ "${2:-}" =~ ^[0-9]+$ ]] && [ "$2" -ge 5900 ] && [ "$2" -le 65535 ] ||
                { echo "run.sh: --vnc-port wants a port from 5900 to 65535" >&2; usage >&2; exit 2; }
            vnc_port=$2; shift 2 ;;
        --cdrom) media=cdrom; shift ;;
        --headless) mode=headless; shift ;;
        --debug) mode=debug; accel=tcg; shift ;;
        --build-dir)
            [ -n "${2:-}" ] || { echo "run.sh: --build-dir wants a directory" >&2; usage >&2; exit 2; }
            BUILD=$(realpath -m "$2"); shift 2 ;;
        --no-build) build=0; shift ;;
        --smp)
            [[ "${2:-}" =~ ^[1-8]$ ]] ||
                { echo "run.sh: --smp wants a number of processors from 1 to 8" >&2; usage >&2; exit 2; }
            smp=$2; shift 2 ;;
        -h|--help) usage; exit 0 ;;
        --) shift; qemu_options=("$@"); break ;;
        *) echo "run.sh: unknown argument '$1' (QEMU's own options go after --)" >&2; usage >&2; exit 2 ;;
    esac
done

IMAGE=$BUILD/demo.img
# QEMU's default CPU has SSE2, so the loader takes the SSE2 program; with
# -- -cpu pentium2 (no SSE2) it takes the x87 one, build/demo_x87.elf.
ELF=$BUILD/demo_sse2.elf
ISO=$BUILD/demo.iso
target=demo_image
[ "$media" = cdrom ] && target=demo_iso
if [ "$build" -eq 1 ]; then
    "$ROOT/tools/install_deps.sh" run
    [ "$media" = cdrom ] && ! command -v xorriso > /dev/null && fail "the CD image needs xorriso: apt-get install xorriso"
    echo "Building $BUILD/demo.img ..."
    # What the image does not need (the tests, the player, ...) is left
    # out with a warning; the output is shown only if the build fails.
    mkdir -p "$BUILD"
    log=$BUILD/run_build.log
    if ! { cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
           cmake --build "$BUILD" -j"$(nproc)" --target "$target"; } > "$log" 2>&1; then
        tail -n 40 "$log" >&2
        fail "the build failed; all of its output is in $log"
    fi
fi
command -v qemu-system-i386 > /dev/null || fail "qemu-system-i386 is missing: tools/install_deps.sh run"
[ -f "$IMAGE" ] || fail "$IMAGE is missing: build it (cmake --build $BUILD)"
[ "$media" = disk ] || [ -f "$ISO" ] || fail "$ISO is missing: build it (cmake --build $BUILD --target demo_iso)"

# Whether KVM can run this guest: some hosts have a /dev/kvm that stops a
# 32-bit bare-metal guest at its first x87 instruction. The probe boots the
# image for a few seconds; its answer holds until QEMU or the kernel changes.
kvm_verdict() {
    local file=$BUILD/kvm_verdict key access=no
    # A read-only build directory keeps its answer in a temporary place.
    if [ ! -w "$BUILD" ] || { [ -e "$file" ] && [ ! -w "$file" ]; }; then
        file=${TMPDIR:-/tmp}/demo_kvm_verdict.$(id -u)
    fi
    [ -r /dev/kvm ] && [ -w /dev/kvm ] && access=yes
    key="$(command -v qemu-system-i386) $(qemu-system-i386 --version | head -n 1); $(uname -srv); /dev/kvm usable: $access"
    if [ "$recheck" -eq 0 ] && [ -f "$file" ] && [ "$(sed -n 1p "$file")" = "$key" ]; then
        verdict=$(sed -n 2p "$file")
        reason=$(sed -n 3p "$file")
        kept="; found on an earlier start (--recheck-kvm checks again)"
        return
    fi
    echo "Checking whether KVM can run this guest (a few seconds, once) ..."
    kept=
    if reason=$(python3 "$ROOT/tools/probe_kvm.py" "$IMAGE" 2>&1); then
        verdict=kvm
    else
        verdict=tcg
    fi
    reason=${reason//$'\n'/; }
    # Written whole, then renamed: another run.sh may be reading it. An
    # answer that cannot be kept is found again next time.
    if ! printf '%s\n%s\n%s\n' "$key" "$verdict" "$reason" > "$file.$$" 2> /dev/null ||
       ! mv -f "$file.$$" "$file" 2> /dev/null; then
        rm -f "$file.$$"
        echo "run.sh: cannot keep the answer in $file; the next start checks again."
    fi
}

if [ -z "$accel" ]; then
    kvm_verdict
    if [ "$verdict" = kvm ]; then
        accel=kvm
        echo "KVM runs this guest: using it$kept."
    else
        accel=tcg
        echo "KVM cannot run this guest here: $reason$kept."
        echo "Using pure emulation (TCG): frames come slower than on a real PC."
    fi
fi

# Every processor draws a share of each frame. Under pure emulation QEMU
# runs them on one host thread by default; thread=multi gives each its own.
# The debugger's stop at reset wants them in step: one thread there.
if [ -z "$smp" ]; then
    smp=$(nproc)
    [ "$smp" -gt 8 ] && smp=8
fi
accel_option=$accel
[ "$accel" = tcg ] && [ "$mode" != debug ] && accel_option=tcg,thread=multi
echo "$smp emulated processor(s) (--smp N to choose)."
machine=(-accel "$accel_option" -smp "$smp" -m 32 -no-reboot)
# The image is only read: the disk's writes go to a temporary overlay
# (snapshot=on), so several boots of one build run at once and a read-only
# build directory boots too.
if [ "$media" = cdrom ]; then
    machine+=(-drive "format=raw,file=$ISO,media=cdrom,readonly=on" -boot d)
else
    machine+=(-drive "format=raw,file=$IMAGE,if=ide,snapshot=on")
fi

# A display option of the caller's own replaces ours.
own_display=0
for option in "${qemu_options[@]}"; do
    case "$option" in -display|-vnc|-nographic|-curses|-sdl) own_display=1 ;; esac
done

# Whether DISPLAY or WAYLAND_DISPLAY names a server that takes connections:
# a stale one (an X server gone, a variable left from another session)
# would end QEMU with "gtk initialization failed".
display_answers() {
    [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || return 1
    python3 - <<'EOF'
import os
import re
import socket
import sys


def answers(address, family=socket.AF_UNIX):
    with socket.socket(family, socket.SOCK_STREAM) as s:
        s.settimeout(2)
        try:
            s.connect(address)
            return True
        except OSError:
            return False


wayland = os.environ.get("WAYLAND_DISPLAY", "")
if wayland:
    runtime = os.environ.get("XDG_RUNTIME_DIR", "")
    if answers(wayland if wayland.startswith("/") else os.path.join(runtime, wayland)):
        sys.exit(0)
match = re.fullmatch(r"([^:]*):(\d+)(\.\d+)?", os.environ.get("DISPLAY", ""))
if not match:
    sys.exit(1)
host, number = match.group(1), int(match.group(2))
if host in ("", "unix"):
    socket_path = "/tmp/.X11-unix/X%d" % number
    sys.exit(0 if answers(socket_path) or answers("\0" + socket_path) else 1)
sys.exit(0 if answers((host, 6000 + number), socket.AF_INET) else 1)
EOF
}

display=()
if [ "$mode" = headless ]; then
    display=(-display none -monitor stdio)
    echo "No window; the QEMU monitor is on this terminal (screendump FILE.ppm, quit)."
elif [ "$own_display" -eq 0 ] && ! display_answers; then
    # The first free port from 5900, or the one asked for if it is free.
    vnc_port=$(python3 - "${vnc_port:-5900}" "$([ -n "$vnc_port" ] && echo exact || echo first)" <<'EOF'
import socket
import sys
start, rule = int(sys.argv[1]), sys.argv[2]
for port in [start] if rule == "exact" else range(start, 6000):
    with socket.socket() as s:
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            continue
        print(port)
        break
EOF
)
    [ -n "$vnc_port" ] || fail "no free VNC port (the one asked for is taken, or all of 5900-5999 are)"
    display=(-display none -vnc "127.0.0.1:$((vnc_port - 5900))")
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        echo "No display answers at DISPLAY='${DISPLAY:-}' WAYLAND_DISPLAY='${WAYLAND_DISPLAY:-}' (a stale setting?)."
    else
        echo "No display here (no DISPLAY or WAYLAND_DISPLAY)."
    fi
    echo "A VNC server on 127.0.0.1 port $vnc_port instead (e.g. vncviewer 127.0.0.1::$vnc_port)."
fi
if [ "$mode" = debug ]; then
    machine+=(-s -S)
    echo "Stopped at reset. Attach with: gdb $ELF -ex 'target remote :1234'"
fi
[ "$mode" = headless ] || echo "Stop it with Ctrl-C."
exec qemu-system-i386 "${machine[@]}" "${display[@]}" "${qemu_options[@]}"
