// The controller's rings: the command ring and the transfer rings the
// driver fills, each one segment closed by a link TRB back to its start,
// and the event ring the controller fills. A TRB belongs to whoever's
// cycle bit it carries; the producer writes the cycle bit last.
#pragma once
#include <stdint.h>

#include "hw/pc/xhci_controller.h"
#include "hw/pc/xhci_registers.h"

struct ProducerRing {
    volatile Trb* trbs;
    uint32_t size;   // TRBs, the last of them the link
    uint32_t next;   // where the next TRB goes
    uint32_t cycle;  // the cycle bit the controller expects there
};

// The ring emptied, every TRB zero, the first cycle 1.
void reset_ring(ProducerRing& ring, volatile Trb* trbs, uint32_t size);
// Places a TRB (control without the cycle bit) and returns its place.
uint32_t put_trb(ProducerRing& ring, uint32_t parameter_low, uint32_t parameter_high, uint32_t status,
                 uint32_t control);
uint32_t trb_address(const ProducerRing& ring, uint32_t place);
// The place of the TRB at an address an event gives, or ring.size if it
// is not one of the ring's TRBs.
uint32_t trb_place(const ProducerRing& ring, uint32_t address);

// Tells the controller that a slot's endpoint (slot 0: the command ring)
// has new TRBs.
void ring_doorbell(uint32_t slot, uint32_t target);

// The command ring and the one-segment event ring, emptied and handed to
// a controller that has its memory and is not yet running.
void start_rings();
// The next event the controller has written, if any; the ring moves on.
bool take_event(Trb* event);
// Tells the controller how far the events have been read.
void acknowledge_events();

// Waits, until the deadline, for the event of one of the TRBs at the
// given addresses; the other events that come meanwhile are dropped.
bool wait_for_event(const uint32_t* addresses, int count, Deadline& deadline, Trb* event);

// Runs one command and waits for its completion; returns its completion
// code (0: none came in time) and the slot it names.
uint32_t run_command(uint32_t parameter_low, uint32_t control, uint32_t* slot);

inline uint32_t trb_type(const Trb& trb) { return (trb.word[3] >> TRB_TYPE_SHIFT) & TRB_TYPE_MASK; }
inline uint32_t completion_code(const Trb& trb) { return trb.word[2] >> TRB_COMPLETION_SHIFT; }
