"""Exit 0 if KVM can run this guest here, 1 if not (with the reason on stderr).

    probe_kvm.py IMAGE

Some hosts have a /dev/kvm that starts the VM but stops it at the first x87
instruction of a 32-bit bare-metal guest with an internal error; boot the
image itself for a few seconds and look. The guest has run when the display
shows a drawn frame in mode 13h (a 640x400 screendump of more than one
colour), whichever of the image's programs the loader chose.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from qemu_machine import Machine, QemuError  # noqa: E402

MODE_13H_SCREENDUMP = (640, 400)  # 320x200, each pixel doubled
SECONDS = 10


def drew_a_frame(machine):
    width, height, rgb = machine.screendump()
    if (width, height) != MODE_13H_SCREENDUMP:
        return False
    first = rgb[:3]
    return any(rgb[i:i + 3] != first for i in range(0, len(rgb), 3))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.split("\n\n")[1].strip().replace("probe_kvm.py", "usage: probe_kvm.py"))
    image = sys.argv[1]
    if not os.access("/dev/kvm", os.R_OK | os.W_OK):
        print("no usable /dev/kvm", file=sys.stderr)
        return 1
    try:
        machine = Machine(image, accel="kvm")
    except QemuError as error:
        print("QEMU would not start with KVM: %s" % error, file=sys.stderr)
        return 1
    try:
        deadline = time.monotonic() + SECONDS
        while time.monotonic() < deadline:
            status = machine.status()
            if status != "running":
                print("KVM stopped the guest (%s)" % status, file=sys.stderr)
                return 1
            if drew_a_frame(machine):
                return 0
            time.sleep(0.1)
        print("the guest drew no frame under KVM within %d s" % SECONDS, file=sys.stderr)
        return 1
    finally:
        machine.close()


if __name__ == "__main__":
    sys.exit(main())
