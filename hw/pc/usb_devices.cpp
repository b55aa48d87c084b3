/*
 * Brings a device from an enabled port to a usable state and carries its control requests.
 * address_device gets a slot, gives it a zeroed context and a fresh control ring, and reads the
 * descriptor's head to learn the real packet size; read_configuration and configure_endpoints
 * build on that slot until release_device gives it up. Commands that describe a device share one
 * input context, cleared and filled before the command is run. Control transfers share one buffer,
 * and their answers land in received_bytes, where the next successful request with data overwrites
 * them.
 */
#include "hw/pc/usb_devices.h"

#include "hw/pc/xhci_memory.h"
#include "hw/pc/xhci_rings.h"
#include "hw/usb/speeds.h"

uint8_t received_bytes[CONTROL_BUFFER_BYTES];

namespace {
constexpr uint16_t DEVICE_DESCRIPTOR_VALUE = 0x0100;         // type 1, index 0
constexpr uint16_t CONFIGURATION_DESCRIPTOR_VALUE = 0x0200;  // type 2, index 0
constexpr uint32_t SETUP_PACKET_BYTES = 8;
constexpr uint32_t TRANSFER_MS = 500;     // a device answers a request within 500 ms
constexpr uint32_t SET_ADDRESS_RECOVERY_MS = 2;
constexpr uint32_t INPUT_CONTEXTS = 33;   // the control context, the slot, 31 endpoints
constexpr uint32_t MAX_ROUTE_PORT = 15;   // a route string tier is four bits

// Indexed by slot number; slots start at 1, so place 0 stays unused.
ProducerRing control_rings[MAX_DEVICE_SLOTS + 1];

// Contexts are context_bytes apart and the pointer steps in 32-bit words: at 64 bytes, index 2
// starts at word 32. Index 0 holds the control flags, 1 the slot, and 1 + n the endpoint with
// device context index n.
volatile uint32_t* input_context(uint32_t index) {
    return xhci_memory.input_context + index * (xhci.layout.context_bytes / 4);
}

void clear_input_context() {
    volatile uint32_t* word = xhci_memory.input_context;
    for (uint32_t i = 0; i < INPUT_CONTEXTS * xhci.layout.context_bytes / 4; ++i) word[i] = 0;
}

// entries is the highest device context index in use and must cover an endpoint being added. The
// hub and translator fields are taken from the record, so they have to be set first.
void write_slot_context(const UsbDevice& device, uint32_t entries) {
    volatile uint32_t* slot = input_context(1);
    uint32_t route = device.route > MAX_ROUTE_PORT ? MAX_ROUTE_PORT : device.route;
    slot[0] = route | uint32_t(device.speed) << SLOT_SPEED_SHIFT | entries << SLOT_ENTRIES_SHIFT |
              (device.hub_ports != 0 ? SLOT_HUB : 0);
    slot[1] = uint32_t(device.root_port) << SLOT_ROOT_PORT_SHIFT | uint32_t(device.hub_ports) << SLOT_PORT_COUNT_SHIFT;
    slot[2] = device.tt_slot | uint32_t(device.tt_port) << SLOT_TT_PORT_SHIFT |
              uint32_t(device.think_time) << SLOT_THINK_TIME_SHIFT;
}

// The dequeue pointer is the ring's start, right for a ring just reset. When the packet size is
// changed later, Evaluate Context takes no other field of this endpoint, so the ring keeps its
// place.
void write_control_endpoint(const UsbDevice& device) {
    volatile uint32_t* endpoint = input_context(1 + CONTROL_ENDPOINT_INDEX);
    endpoint[1] = ENDPOINT_RETRIES << ENDPOINT_ERROR_COUNT_SHIFT | ENDPOINT_CONTROL << ENDPOINT_TYPE_SHIFT |
                  device.control_packet << ENDPOINT_PACKET_SHIFT;
    endpoint[2] = physical_address(control_rings[device.slot].trbs) | ENDPOINT_DEQUEUE_CYCLE;
    endpoint[3] = 0;
    endpoint[4] = SETUP_PACKET_BYTES;  // the average TRB length
}

uint32_t slot_command(uint32_t type, const UsbDevice& device) {
    return type << TRB_TYPE_SHIFT | device.slot << TRB_SLOT_SHIFT;
}

uint32_t input_command(uint32_t type, UsbDevice& device) {
    return run_command(physical_address(xhci_memory.input_context), slot_command(type, device), nullptr);
}

// Queues the stages, rings the doorbell once, then waits for the status stage's event. The setup
// stage asks for no event on success, yet its address is watched too, since an error there is
// reported against it.
int32_t control_transfer(UsbDevice& device, uint8_t request_type, uint8_t request, uint16_t value,
                         uint16_t index, uint16_t length) {
    if (length > CONTROL_BUFFER_BYTES) return -1;
    ProducerRing& ring = control_rings[device.slot];
    volatile uint8_t* buffer = xhci_memory.control_buffer;
    for (uint32_t i = 0; i < length; ++i) buffer[i] = 0;

    uint32_t stage = length == 0 ? SETUP_NO_DATA : SETUP_IN_DATA;
    uint32_t addresses[3];
    int count = 0;
    // GET_DESCRIPTOR for 8 bytes of the device descriptor packs as 0x01000680 and 0x00080000, the
    // setup packet's eight bytes in little-endian order.
    addresses[count++] = trb_address(ring, put_trb(ring, request_type | uint32_t(request) << 8 | uint32_t(value) << 16,
                                                   index | uint32_t(length) << 16, SETUP_PACKET_BYTES,
                                                   TRB_SETUP << TRB_TYPE_SHIFT | TRB_IMMEDIATE_DATA |
                                                       stage << TRB_TRANSFER_TYPE_SHIFT));
    uint32_t data = 0;
    if (length != 0) {
        // A short answer gives an event of its own, with what it left out.
        data = trb_address(ring, put_trb(ring, physical_address(buffer), 0, length,
                                         TRB_DATA << TRB_TYPE_SHIFT | TRB_SHORT_PACKET_EVENT | TRB_DIRECTION_IN));
        addresses[count++] = data;
    }
    // The status stage goes the other way from the data, and in where there is none.
    uint32_t status = trb_address(ring, put_trb(ring, 0, 0, 0,
                                                TRB_STATUS << TRB_TYPE_SHIFT | TRB_ON_COMPLETION |
                                                    (length == 0 ? TRB_DIRECTION_IN : 0)));
    addresses[count++] = status;
    ring_doorbell(device.slot, CONTROL_ENDPOINT_INDEX);

    uint32_t received = length;
    Deadline deadline = deadline_in(TRANSFER_MS * MICROFRAMES_PER_MS);
    Trb event;
    while (wait_for_event(addresses, count, deadline, &event)) {
        if (trb_type(event) != TRB_TRANSFER_EVENT) return -1;
        uint32_t code = completion_code(event);
        // Of 71 bytes asked with a residue of 62, 9 arrived. The request is not over yet: the loop
        // goes on to the status stage, and only then are the bytes copied out.
        if (event.word[0] == data && code == COMPLETION_SHORT_PACKET) {
            uint32_t residue = event.word[2] & TRB_RESIDUE_MASK;
            // A larger residue would wrap the subtraction below to a huge count and run the copy
            // past the buffer.
            if (residue > length) return -1;
            received = length - residue;
            continue;
        }
        if (code != COMPLETION_SUCCESS) return -1;
        if (event.word[0] == status) {
            for (uint32_t i = 0; i < received; ++i) received_bytes[i] = buffer[i];
            return int32_t(received);
        }
    }
    return -1;
}

bool set_control_packet(UsbDevice& device, uint32_t packet) {
    if (packet == device.control_packet) return true;
    // The record changes before the command, because write_control_endpoint takes the size from
    // it.
    device.control_packet = packet;
    clear_input_context();
    input_context(0)[INPUT_ADD_FLAGS] = ADD_CONTROL_ENDPOINT;
    write_control_endpoint(device);
    return input_command(TRB_EVALUATE_CONTEXT, device) == COMPLETION_SUCCESS;
}
}  // namespace

int32_t control_in(UsbDevice& device, uint8_t request_type, uint8_t request, uint16_t value, uint16_t index,
                   uint16_t length) {
    if (length == 0) return -1;
    return control_transfer(device, request_type | REQUEST_IN, request, value, index, length);
}

bool control_out(UsbDevice& device, uint8_t request_type, uint8_t request, uint16_t value, uint16_t index) {
    // Success without data is a count of 0; failure is -1.
    return control_transfer(device, request_type, request, value, index, 0) == 0;
}

bool address_device(UsbDevice& device, DeviceHead* head) {
    uint32_t slot = 0;
    uint32_t slot_type = xhci.capabilities.ports[device.root_port].slot_type;
    if (run_command(0, TRB_ENABLE_SLOT << TRB_TYPE_SHIFT | slot_type << TRB_SLOT_TYPE_SHIFT, &slot) !=
        COMPLETION_SUCCESS) {
        return false;
    }
    // A slot number past the slots enabled has no context to point at.
    if (slot == 0 || slot > xhci.slots_enabled) return false;
    // From here on a failure goes through release_device, which finds the slot to free in the
    // record.
    device.slot = slot;
    volatile XhciMemory& memory = xhci_memory;
    // Cleared before the controller is pointed at it, so that nothing of the slot's previous use
    // shows.
    for (uint32_t i = 0; i < DEVICE_CONTEXT_BYTES / 4; ++i) memory.device_contexts[slot][i] = 0;
    memory.device_context_pointers[slot][0] = physical_address(memory.device_contexts[slot]);
    reset_ring(control_rings[slot], memory.control_rings[slot], TRANSFER_RING_TRBS);

    // A starting size by speed alone, for reading the descriptor's head; a full-speed device may
    // really use 8, 16, 32 or 64 bytes.
    device.control_packet = first_control_packet_size(device.speed);
    clear_input_context();
    input_context(0)[INPUT_ADD_FLAGS] = ADD_SLOT | ADD_CONTROL_ENDPOINT;
    write_slot_context(device, CONTROL_ENDPOINT_INDEX);
    write_control_endpoint(device);
    bool addressed = input_command(TRB_ADDRESS_DEVICE, device) == COMPLETION_SUCCESS;
    if (addressed) wait_microframes(SET_ADDRESS_RECOVERY_MS * MICROFRAMES_PER_MS);
    if (addressed && control_in(device, 0, GET_DESCRIPTOR, DEVICE_DESCRIPTOR_VALUE, 0, DEVICE_HEAD_BYTES) ==
                         int32_t(DEVICE_HEAD_BYTES) &&
        parse_device_head(received_bytes, DEVICE_HEAD_BYTES, head)) {
        uint32_t packet = control_packet_size(device.speed, head->max_packet_size0);
        if (packet != 0 && set_control_packet(device, packet)) return true;
    }
    release_device(device);
    return false;
}

// The context pointer is cleared after the disable command, whose result is not looked at. Slot 0
// in the record makes a second call do nothing.
void release_device(UsbDevice& device) {
    if (device.slot == 0) return;
    run_command(0, slot_command(TRB_DISABLE_SLOT, device), nullptr);
    xhci_memory.device_context_pointers[device.slot][0] = 0;
    device.slot = 0;
}

// Reads twice: the head tells the total length, then the whole is asked for from the start. The
// parser gets the count that really arrived, which may be less than the total.
bool read_configuration(UsbDevice& device, Configuration* configuration) {
    int32_t head = control_in(device, 0, GET_DESCRIPTOR, CONFIGURATION_DESCRIPTOR_VALUE, 0, CONFIGURATION_HEAD_BYTES);
    if (head < 0) return false;
    // A configuration larger than the buffer is not read in part.
    uint32_t total = configuration_total_length(received_bytes, uint32_t(head));
    if (total == 0 || total > CONTROL_BUFFER_BYTES) return false;
    int32_t whole = control_in(device, 0, GET_DESCRIPTOR, CONFIGURATION_DESCRIPTOR_VALUE, 0, uint16_t(total));
    return whole >= 0 && parse_configuration(received_bytes, uint32_t(whole), configuration);
}

bool configure_endpoints(UsbDevice& device, const InterruptInEndpoint* endpoint, uint32_t ring_address) {
    clear_input_context();
    uint32_t last = CONTROL_ENDPOINT_INDEX;
    uint32_t add = ADD_SLOT;
    if (endpoint != nullptr) {
        // Endpoint address 0x81 is IN endpoint 1, xHCI index 3: add flag bit 3, and input context
        // 4, since the control context comes first.
        last = in_endpoint_index(endpoint->address & 0x0F);
        add |= 1u << last;
        uint32_t packet = endpoint->max_packet_size;
        // The field holds packets less one, so packets_per_interval must be at least 1. Three
        // packets of 64 bytes give burst 2 and payload 192.
        uint32_t burst = endpoint->packets_per_interval - 1u;
        uint32_t payload = packet * endpoint->packets_per_interval;  // bytes per service interval
        volatile uint32_t* context = input_context(1 + last);
        context[0] = uint32_t(interrupt_interval_exponent(device.speed, endpoint->interval)) << ENDPOINT_INTERVAL_SHIFT;
        context[1] = ENDPOINT_RETRIES << ENDPOINT_ERROR_COUNT_SHIFT | ENDPOINT_INTERRUPT_IN << ENDPOINT_TYPE_SHIFT |
                     burst << ENDPOINT_BURST_SHIFT | packet << ENDPOINT_PACKET_SHIFT;
        context[2] = ring_address | ENDPOINT_DEQUEUE_CYCLE;
        context[3] = 0;
        context[4] = packet | payload << ENDPOINT_PAYLOAD_SHIFT;
    }
    input_context(0)[INPUT_ADD_FLAGS] = add;
    write_slot_context(device, last);
    return input_command(TRB_CONFIGURE_ENDPOINT, device) == COMPLETION_SUCCESS;
}
