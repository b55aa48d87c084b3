"""The guest's tick rate, measured against the machine's ACPI PM timer.

The machine is stopped at two moments some seconds of guest time apart. At
each, tick_count says how many ticks have passed, the timer that makes the
tick (the 8254's channel 0, or the local APIC timer as `info lapic` shows
it) how far the machine is into the next one, and the PM timer (3.579545
MHz, read with the monitor's port read) where in time the machine is. So
each moment gives the PM time of a tick's start to a fraction of a
microsecond, and the rate follows from two of them. The PM timer's 24 bits
wrap every 4.7 s: it is read every second in between.

Everything runs on the emulator's virtual clock. Run the machine with
-icount: without it that clock follows the host's, and on a loaded host
the emulated processor falls behind it and ticks that came while it was
not running are merged into one (so on both paths, 8254 or APIC, a few
per cent of the ticks go missing). Under icount the virtual clock follows
the instructions run, and the figure is the tick's own error against the
machine's time, whatever the host's load.
"""
import re
import struct
import time

# Virtual time from the instruction count: 2^3 ns an instruction.
ICOUNT_SHIFT = 3
PM_TIMER_HZ = 3579545
PM_TIMER_MASK = 0xFFFFFF
PIT_HZ = 1193182
PIT_CHANNEL0 = 0x40
LEGACY_RELOAD = 19886
LVT_MASKED = 1 << 16  # a local vector table entry's mask bit
# machine_tables.pm_timer_port: the record's fields before it (hw/acpi.h).
PM_TIMER_PORT_OFFSET = 10 * 4 + 12 * 64 + 4 + 12 * 8 + 4 + 12 * 16 + 4 * 4
READ_EVERY = 0.25  # host seconds: well inside the PM timer's wrap, even with guest time running ahead


class TickClock:
    """Tick starts of one running guest, in PM timer seconds."""

    def __init__(self, machine, guest):
        self.machine = machine
        self.guest = guest
        self.port = struct.unpack("<I", guest.machine.read(
            guest.symbols["machine_tables"] + PM_TIMER_PORT_OFFSET, 4))[0]
        if self.port == 0:
            raise AssertionError("the guest's tables name no PM timer")
        self.pm_total = 0
        self.pm_last = None

    def pm_seconds(self):
        out = self.machine.hmp("i /w 0x%x" % self.port)
        value = int(out.split("=")[-1].strip(), 16) & PM_TIMER_MASK
        if self.pm_last is not None:
            self.pm_total += (value - self.pm_last) & PM_TIMER_MASK
        self.pm_last = value
        return self.pm_total / PM_TIMER_HZ

    def into_tick(self):
        """(seconds since the current tick began, the tick's period) from
        the timer that makes it; the machine is stopped."""
        lapic = self.machine.hmp("info lapic")
        found = re.search(r"divide by (\d+)\) initial_count = (\d+) current_count = (\d+)", lapic)
        # A firmware may leave the APIC timer counting with its interrupt
        # masked (OVMF does): then it is not what makes the tick.
        timer_entry = re.search(r"LVTT\s+0x([0-9a-fA-F]+)", lapic)
        masked = timer_entry is not None and int(timer_entry.group(1), 16) & LVT_MASKED
        if found and int(found.group(2)) != 0 and not masked:
            divide, initial, current = (int(g) for g in found.groups())
            hz = 1e9 / divide  # the emulator's APIC timer counts nanoseconds
            return (initial - current) / hz, initial / hz
        low = int(self.machine.hmp("i /b 0x%x" % PIT_CHANNEL0).split("=")[-1].strip(), 16)
        high = int(self.machine.hmp("i /b 0x%x" % PIT_CHANNEL0).split("=")[-1].strip(), 16)
        return (LEGACY_RELOAD - (low | high << 8)) / PIT_HZ, LEGACY_RELOAD / PIT_HZ

    def moment(self):
        """(tick_count, PM time of that tick's start), taken in the middle
        of a tick, where the count and the timer surely agree; the machine
        runs on afterwards."""
        for _ in range(200):
            self.machine.stop()
            try:
                ticks = self.guest.i32("tick_count")
                into, period = self.into_tick()
                now = self.pm_seconds()
            finally:
                self.machine.cont()
            if 0.25 * period < into < 0.75 * period:
                return ticks, now - into
            time.sleep(0.003)
        raise AssertionError("never stopped in the middle of a tick")

    def run_for(self, seconds, until=None):
        """Lets the guest run, reading the PM timer every second, for
        `seconds` of guest time or until until() holds."""
        start = self.pm_seconds()
        while self.pm_seconds() - start < seconds and not (until and until()):
            time.sleep(READ_EVERY)


def steady_moment(clock, tries=3):
    """The middle of a few moments by the tick's zero they imply: on a
    loaded host the emulated processor can lag its virtual clock, so that
    one moment's count is a tick behind its timer."""
    moments = [clock.moment() for _ in range(tries)]
    moments.sort(key=lambda m: m[1] - m[0] / 60.0)
    return moments[len(moments) // 2]


def measure(machine, guest, seconds):
    """Ticks a second over `seconds` of guest time, and the ticks counted."""
    clock = TickClock(machine, guest)
    first_ticks, first_time = steady_moment(clock)
    clock.run_for(seconds)
    last_ticks, last_time = steady_moment(clock)
    return (last_ticks - first_ticks) / (last_time - first_time), last_ticks - first_ticks
