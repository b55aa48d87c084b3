// The registers, data structures and codes of an xHCI USB controller that
// the keyboard's driver uses, by their names in the controller's own terms.
#pragma once
#include <stdint.h>

// ---- operational registers, from the end of the capability registers ----
constexpr uint32_t USBCMD = 0x00;
constexpr uint32_t USBCMD_RUN = 1u << 0;           // R/S: the controller runs its schedules
constexpr uint32_t USBCMD_RESET = 1u << 1;         // HCRST: cleared by the controller when done
constexpr uint32_t USBSTS = 0x04;
constexpr uint32_t USBSTS_HALTED = 1u << 0;        // HCH
constexpr uint32_t USBSTS_NOT_READY = 1u << 11;    // CNR: no register but USBSTS may be written
constexpr uint32_t PAGESIZE = 0x08;
constexpr uint32_t PAGESIZE_4K = 1u << 0;          // 4 KiB pages are supported
constexpr uint32_t CRCR_LOW = 0x18;                // command ring control
constexpr uint32_t CRCR_HIGH = 0x1C;
constexpr uint32_t CRCR_CYCLE = 1u << 0;           // RCS: the ring's first cycle state
constexpr uint32_t DCBAAP_LOW = 0x30;              // device context base address array
constexpr uint32_t DCBAAP_HIGH = 0x34;
constexpr uint32_t CONFIG = 0x38;                  // bits 7-0: device slots enabled

// Port register sets, one per root port from 1, after the operational registers.
constexpr uint32_t PORT_REGISTERS = 0x400;
constexpr uint32_t PORT_REGISTER_BYTES = 0x10;
constexpr uint32_t PORTSC_CONNECTED = 1u << 0;     // CCS
constexpr uint32_t PORTSC_ENABLED = 1u << 1;       // PED: writing 1 disables the port
constexpr uint32_t PORTSC_RESET = 1u << 4;         // PR
constexpr uint32_t PORTSC_POWER = 1u << 9;         // PP
constexpr int PORTSC_SPEED_SHIFT = 10;             // bits 13-10: the port speed ID
constexpr uint32_t PORTSC_SPEED_MASK = 0xF;
constexpr uint32_t PORTSC_RESET_CHANGE = 1u << 21; // PRC
// Written as 1 to clear: the change bits CSC, PEC, WRC, OCC, PRC, PLC, CEC.
constexpr uint32_t PORTSC_CHANGES = 0x7Fu << 17;
// What a write keeps: the power and the wake-up enables (WCE, WDE, WOE).
constexpr uint32_t PORTSC_KEEP = PORTSC_POWER | 0x7u << 25;

// ---- runtime registers ----
constexpr uint32_t MFINDEX = 0x00;                 // bits 13-0: microframes, while running
constexpr uint32_t MFINDEX_MASK = 0x3FFF;
constexpr uint32_t INTERRUPTER_0 = 0x20;           // the first interrupter's register set
constexpr uint32_t IMAN = 0x00;
constexpr uint32_t IMAN_PENDING = 1u << 0;         // IP, written as 1 to clear
constexpr uint32_t ERSTSZ = 0x08;                  // event ring segments
constexpr uint32_t ERSTSZ_MASK = 0xFFFF;
constexpr uint32_t ERSTBA_LOW = 0x10;              // event ring segment table
constexpr uint32_t ERSTBA_HIGH = 0x14;
constexpr uint32_t ERDP_LOW = 0x18;                // event ring dequeue pointer
constexpr uint32_t ERDP_HIGH = 0x1C;
constexpr uint32_t ERDP_BUSY = 1u << 3;            // EHB, written as 1 to clear

// ---- the legacy support capability (firmware and system share the controller) ----
constexpr uint32_t USBLEGSUP = 0x00;
constexpr uint32_t LEGACY_BIOS_OWNED = 1u << 16;
constexpr uint32_t LEGACY_OS_OWNED = 1u << 24;
constexpr uint32_t USBLEGCTLSTS = 0x04;
// The firmware's system management interrupts: on USB events, on host
// system errors, on ownership changes, on PCI command and BAR writes.
constexpr uint32_t LEGACY_SMI_ENABLES = 1u << 0 | 1u << 4 | 1u << 13 | 1u << 14 | 1u << 15;
constexpr uint32_t LEGACY_SMI_EVENTS = 7u << 29;   // written as 1 to clear

// ---- transfer request blocks ----
struct Trb {
    uint32_t word[4];  // parameter (2 words), status, control
};
static_assert(sizeof(Trb) == 16, "the controller reads 16-byte TRBs");

constexpr uint32_t TRB_CYCLE = 1u << 0;
constexpr uint32_t TRB_TOGGLE_CYCLE = 1u << 1;     // on a link TRB
constexpr uint32_t TRB_SHORT_PACKET_EVENT = 1u << 2;  // ISP
constexpr uint32_t TRB_ON_COMPLETION = 1u << 5;    // IOC
constexpr uint32_t TRB_IMMEDIATE_DATA = 1u << 6;   // IDT
constexpr int TRB_TYPE_SHIFT = 10;
constexpr uint32_t TRB_TYPE_MASK = 0x3F;
constexpr int TRB_SLOT_SHIFT = 24;
constexpr int TRB_ENDPOINT_SHIFT = 16;             // in a transfer event: the DCI
constexpr uint32_t TRB_ENDPOINT_MASK = 0x1F;
constexpr int TRB_COMPLETION_SHIFT = 24;
constexpr uint32_t TRB_RESIDUE_MASK = 0xFFFFFF;    // bytes not transferred
constexpr uint32_t TRB_DIRECTION_IN = 1u << 16;    // data and status stages
constexpr int TRB_TRANSFER_TYPE_SHIFT = 16;        // setup stage: what follows it
constexpr uint32_t SETUP_NO_DATA = 0, SETUP_OUT_DATA = 2, SETUP_IN_DATA = 3;
constexpr int TRB_SLOT_TYPE_SHIFT = 16;            // enable slot

constexpr uint32_t TRB_NORMAL = 1;
constexpr uint32_t TRB_SETUP = 2;
constexpr uint32_t TRB_DATA = 3;
constexpr uint32_t TRB_STATUS = 4;
constexpr uint32_t TRB_LINK = 6;
constexpr uint32_t TRB_ENABLE_SLOT = 9;
constexpr uint32_t TRB_DISABLE_SLOT = 10;
constexpr uint32_t TRB_ADDRESS_DEVICE = 11;
constexpr uint32_t TRB_CONFIGURE_ENDPOINT = 12;
constexpr uint32_t TRB_EVALUATE_CONTEXT = 13;
constexpr uint32_t TRB_TRANSFER_EVENT = 32;
constexpr uint32_t TRB_COMMAND_COMPLETION = 33;
constexpr uint32_t TRB_PORT_STATUS_CHANGE = 34;
constexpr int TRB_PORT_SHIFT = 24;                 // in a port status change event: the root port

constexpr uint32_t COMPLETION_SUCCESS = 1;
constexpr uint32_t COMPLETION_SHORT_PACKET = 13;

// An event ring segment table entry.
struct EventSegment {
    uint32_t address_low, address_high, trbs, reserved;
};
static_assert(sizeof(EventSegment) == 16, "the controller reads 16-byte segment table entries");

// ---- contexts ----
// Input control context: which contexts a command takes (bit 0 the slot,
// bit n the endpoint of device context index n).
constexpr uint32_t INPUT_ADD_FLAGS = 1;            // word 1
constexpr uint32_t ADD_SLOT = 1u << 0;
constexpr uint32_t ADD_CONTROL_ENDPOINT = 1u << 1;
// Slot context words.
constexpr int SLOT_SPEED_SHIFT = 20;               // word 0, after the 20-bit route string
constexpr uint32_t SLOT_HUB = 1u << 26;
constexpr int SLOT_ENTRIES_SHIFT = 27;             // the last valid device context index
constexpr int SLOT_ROOT_PORT_SHIFT = 16;           // word 1
constexpr int SLOT_PORT_COUNT_SHIFT = 24;          // word 1, for a hub
constexpr int SLOT_TT_PORT_SHIFT = 8;              // word 2, after the TT hub's slot
constexpr int SLOT_THINK_TIME_SHIFT = 16;          // word 2, for a high-speed hub
// Endpoint context words.
constexpr int ENDPOINT_INTERVAL_SHIFT = 16;        // word 0
constexpr int ENDPOINT_ERROR_COUNT_SHIFT = 1;      // word 1: retries on a transaction error
constexpr uint32_t ENDPOINT_RETRIES = 3;
constexpr int ENDPOINT_TYPE_SHIFT = 3;
constexpr uint32_t ENDPOINT_CONTROL = 4;
constexpr uint32_t ENDPOINT_INTERRUPT_IN = 7;
constexpr int ENDPOINT_BURST_SHIFT = 8;
constexpr int ENDPOINT_PACKET_SHIFT = 16;
constexpr uint32_t ENDPOINT_DEQUEUE_CYCLE = 1u << 0;  // word 2: DCS
constexpr int ENDPOINT_PAYLOAD_SHIFT = 16;         // word 4, after the average TRB length

// Device context index of endpoint 0 and of an IN endpoint by number.
constexpr uint32_t CONTROL_ENDPOINT_INDEX = 1;
inline uint32_t in_endpoint_index(uint32_t number) { return number * 2 + 1; }
