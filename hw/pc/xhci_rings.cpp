/*
 * Commands and events pass between the driver and the controller through memory shared by both. A
 * command goes from run_command to put_trb, which hands the TRB over by its cycle bit, and then
 * the doorbell tells the controller to look. The answer is found by polling: take_event copies
 * events out while their cycle bit matches, and wait_for_event compares each with the awaited
 * addresses. The command ring and the event position are file-wide state that start_rings must set
 * up before any command is run.
 */
#include "hw/pc/xhci_rings.h"

#include "hw/mmio.h"
#include "hw/pc/xhci_memory.h"

namespace {
constexpr uint32_t COMMAND_MS = 100;  // a command takes microseconds; a dead controller never answers

ProducerRing command_ring;
uint32_t event_place;
uint32_t event_cycle;

// The compiler keeps the ring's stores before the doorbell's.
void store_barrier() { asm volatile("" : : : "memory"); }
}  // namespace

void reset_ring(ProducerRing& ring, volatile Trb* trbs, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i) {
        for (uint32_t w = 0; w < 4; ++w) trbs[i].word[w] = 0;
    }
    ring = {trbs, size, 0, TRB_CYCLE};
}

uint32_t put_trb(ProducerRing& ring, uint32_t parameter_low, uint32_t parameter_high, uint32_t status,
                 uint32_t control) {
    uint32_t place = ring.next;
    volatile Trb& trb = ring.trbs[place];
    trb.word[0] = parameter_low;
    trb.word[1] = parameter_high;
    trb.word[2] = status;
    // The cycle bit is ORed in, so a control value that already had it set would hand the TRB over
    // on the wrong lap.
    trb.word[3] = control | ring.cycle;
    ring.next = place + 1;
    // With 16 TRBs, places 0 to 14 carry work; filling 14 also writes the link at 15, flips the
    // cycle and returns to 0.
    if (ring.next == ring.size - 1) {
        // The link back to the start, handed over with this lap's cycle bit;
        // the next lap's TRBs carry the other one.
        volatile Trb& link = ring.trbs[ring.next];
        link.word[0] = physical_address(ring.trbs);
        link.word[1] = 0;
        link.word[2] = 0;
        link.word[3] = TRB_LINK << TRB_TYPE_SHIFT | TRB_TOGGLE_CYCLE | ring.cycle;
        ring.cycle ^= TRB_CYCLE;
        ring.next = 0;
    }
    return place;
}

uint32_t trb_address(const ProducerRing& ring, uint32_t place) { return physical_address(&ring.trbs[place]); }

uint32_t trb_place(const ProducerRing& ring, uint32_t address) {
    uint32_t first = physical_address(ring.trbs);
    // With 16-byte TRBs, first + 32 gives place 2, while first + 8 falls inside a TRB and is
    // refused. The link's own place is refused below.
    if (address < first || (address - first) % sizeof(Trb) != 0) return ring.size;
    uint32_t place = (address - first) / sizeof(Trb);
    return place < ring.size - 1 ? place : ring.size;
}

void ring_doorbell(uint32_t slot, uint32_t target) {
    store_barrier();
    mmio_write32(xhci.doorbells + slot * 4, target);
}

void start_rings() {
    volatile XhciMemory& memory = xhci_memory;
    reset_ring(command_ring, memory.command_ring, COMMAND_RING_TRBS);
    write_register64(xhci.operational + CRCR_LOW, physical_address(memory.command_ring) | CRCR_CYCLE);

    event_place = 0;
    event_cycle = TRB_CYCLE;
    memory.event_segment.address_low = physical_address(memory.event_ring);
    memory.event_segment.address_high = 0;
    memory.event_segment.trbs = EVENT_RING_TRBS;
    uint32_t interrupter = xhci.runtime + INTERRUPTER_0;
    mmio_write32(interrupter + ERSTSZ, (mmio_read32(interrupter + ERSTSZ) & ~ERSTSZ_MASK) | 1);
    write_register64(interrupter + ERDP_LOW, physical_address(memory.event_ring));
    // The base address goes last because writing it makes the controller read the segment entry,
    // which must be complete by then.
    write_register64(interrupter + ERSTBA_LOW, physical_address(&memory.event_segment));
    // Interrupts stay off (IE clear, and INTE in USBCMD): the tick reads the
    // events from the ring.
    mmio_write32(interrupter + IMAN, IMAN_PENDING);
}

bool take_event(Trb* event) {
    volatile Trb& trb = xhci_memory.event_ring[event_place];
    if ((trb.word[3] & TRB_CYCLE) != event_cycle) return false;
    store_barrier();  // the rest of the event is read after its cycle bit
    for (uint32_t w = 0; w < 4; ++w) event->word[w] = trb.word[w];
    // The event ring has no link TRB, so its last place holds an event too and the wrap comes at
    // the full size.
    if (++event_place == EVENT_RING_TRBS) {
        event_place = 0;
        event_cycle ^= TRB_CYCLE;
    }
    return true;
}

void acknowledge_events() {
    uint32_t dequeue = physical_address(&xhci_memory.event_ring[event_place]);
    mmio_write32(xhci.runtime + INTERRUPTER_0 + ERDP_LOW, dequeue | ERDP_BUSY);
    mmio_write32(xhci.runtime + INTERRUPTER_0 + ERDP_HIGH, 0);
}

bool wait_for_event(const uint32_t* addresses, int count, Deadline& deadline, Trb* event) {
    while (!deadline_passed(deadline)) {
        bool taken = false;
        while (take_event(event)) {
            taken = true;
            for (int i = 0; i < count; ++i) {
                // Events behind the matching one stay in the ring for the next call.
                if (event->word[0] == addresses[i] && event->word[1] == 0) {
                    acknowledge_events();
                    return true;
                }
            }
        }
        if (taken) acknowledge_events();
    }
    return false;
}

uint32_t run_command(uint32_t parameter_low, uint32_t control, uint32_t* slot) {
    uint32_t address = trb_address(command_ring, put_trb(command_ring, parameter_low, 0, 0, control));
    ring_doorbell(0, 0);
    Deadline deadline = deadline_in(COMMAND_MS * MICROFRAMES_PER_MS);
    Trb event;
    // A return of 0 leaves *slot unwritten; any completion event sets it, even one reporting
    // failure.
    if (!wait_for_event(&address, 1, deadline, &event) || trb_type(event) != TRB_COMMAND_COMPLETION) return 0;
    if (slot != nullptr) *slot = event.word[3] >> TRB_SLOT_SHIFT;
    return completion_code(event);
}
