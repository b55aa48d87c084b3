"""Exit 0 if KVM can run this guest here, 1 if not (with the reason on stderr).

Some hosts have a /dev/kvm that starts the VM but stops it at the first x87
instruction of a 32-bit bare-metal guest with an internal error; boot the
image itself for a few seconds and look.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from qemu_machine import Machine, QemuError, symbol_addresses  # noqa: E402


def main():
    image, elf = sys.argv[1], sys.argv[2]
    if not os.access("/dev/kvm", os.R_OK | os.W_OK):
        print("no usable /dev/kvm", file=sys.stderr)
        return 1
    try:
        machine = Machine(image, accel="kvm")
    except QemuError as error:
        print("QEMU would not start with KVM: %s" % error, file=sys.stderr)
        return 1
    try:
        frame = symbol_addresses(elf)["scene_frame"]
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            status = machine.status()
            if status != "running":
                print("KVM stopped the guest (%s)" % status, file=sys.stderr)
                return 1
            if machine.read_i32(frame) > 0:
                return 0
            time.sleep(0.1)
        print("the guest drew no frame under KVM within 10 s", file=sys.stderr)
        return 1
    finally:
        machine.close()


if __name__ == "__main__":
    sys.exit(main())
