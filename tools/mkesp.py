#!/usr/bin/env python3
"""Builds the EFI System Partition's FAT image around the EFI loader:
\\EFI\\BOOT\\BOOTX64.EFI, the name UEFI firmware boots a removable disk or a
CD by. Uses dosfstools (mkfs.fat) and mtools (mmd, mcopy).

    mkesp.py --loader build/efi/BOOTX64.EFI --output build/efi/esp.img
"""
import argparse
import os
import subprocess
import sys

KIB = 1024
SMALLEST = 1024 * KIB        # a FAT12 volume with room for the loader twice over
VOLUME_ID = "44454D4F"       # fixed, so that equal inputs give an equal image
LABEL = "DEMO EFI"


def run(command):
    environment = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    result = subprocess.run(command, capture_output=True, text=True, env=environment)
    if result.returncode != 0:
        sys.exit("mkesp: %s failed:\n%s" % (command[0], result.stderr))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--loader", required=True, help="the EFI loader (BOOTX64.EFI)")
    parser.add_argument("--output", required=True, help="the FAT image to write")
    arguments = parser.parse_args()
    size = max(SMALLEST, 2 * os.path.getsize(arguments.loader) + 64 * KIB)
    size = -(-size // (64 * KIB)) * 64 * KIB
    partial = arguments.output + ".partial"
    if os.path.exists(partial):
        os.remove(partial)
    run(["mkfs.fat", "-C", "--invariant", "-i", VOLUME_ID, "-n", LABEL, partial, str(size // KIB)])
    run(["mmd", "-i", partial, "::/EFI", "::/EFI/BOOT"])
    run(["mcopy", "-i", partial, arguments.loader, "::/EFI/BOOT/BOOTX64.EFI"])
    os.replace(partial, arguments.output)
    print("mkesp: %s: %d KiB FAT, \\EFI\\BOOT\\BOOTX64.EFI %d bytes"
          % (arguments.output, size // KIB, os.path.getsize(arguments.loader)))


if __name__ == "__main__":
    main()
