// The USB keyboard on the PC: at start-up, the first boot keyboard found
// on an xHCI controller's root ports or behind one hub on them; on every
// tick, its reports from the event ring. Its interrupt endpoint keeps a
// few reads queued, so that keys pressed and released between two ticks
// are all seen, in order.
#include "hw/usb_keyboard.h"

#include "hw/pc/pci_config.h"
#include "hw/pc/time_stamp.h"
#include "hw/pc/usb_devices.h"
#include "hw/pc/usb_hub.h"
#include "hw/pc/usb_keyboard_status.h"
#include "hw/pc/xhci_controller.h"
#include "hw/pc/xhci_memory.h"
#include "hw/pc/xhci_rings.h"
#include "hw/usb/boot_report.h"
#include "hw/usb/speeds.h"

volatile int32_t usb_keyboard_status;
uint64_t usb_start_up_cycles;

namespace {
constexpr uint32_t XHCI_CLASS = 0x0C0330;  // serial bus, USB, xHCI
constexpr int MAX_CONTROLLERS = 4;

constexpr uint8_t SET_IDLE = 0x0A;
constexpr uint8_t SET_PROTOCOL = 0x0B;
constexpr uint16_t BOOT_PROTOCOL = 0;
constexpr uint16_t IDLE_UNTIL_CHANGE = 0;  // duration 0: a report only when a key changes
constexpr uint8_t INTERFACE_REQUEST = REQUEST_CLASS | REQUEST_INTERFACE;

constexpr uint32_t RESET_RECOVERY_MS = 10;  // after a port reset, before the device is spoken to
// Every wait below has its own bound; this one bounds them all together,
// should many devices each take their longest.
constexpr uint32_t SEARCH_MS = 2000;
constexpr uint32_t REPORTS_IN_FLIGHT = 8;   // fewer than the report ring's places

struct Keyboard {
    uint32_t root_port;  // where it hangs, itself or through a hub
    uint32_t slot;
    uint32_t endpoint;  // its device context index
    uint32_t packet;    // bytes each read asks for
    ProducerRing ring;
};
Keyboard keyboard;

bool out_of_time() { return xhci_microframes() > SEARCH_MS * MICROFRAMES_PER_MS; }

void queue_report_read() {
    uint32_t place = keyboard.ring.next;
    put_trb(keyboard.ring, physical_address(xhci_memory.reports[place]), 0, keyboard.packet,
            TRB_NORMAL << TRB_TYPE_SHIFT | TRB_SHORT_PACKET_EVENT | TRB_ON_COMPLETION);
}

bool set_up_keyboard(UsbDevice& device, const Configuration& configuration) {
    const InterruptInEndpoint& endpoint = configuration.keyboard_endpoint;
    reset_ring(keyboard.ring, xhci_memory.report_ring, TRANSFER_RING_TRBS);
    if (!configure_endpoints(device, &endpoint, physical_address(xhci_memory.report_ring))) return false;
    if (!control_out(device, 0, SET_CONFIGURATION, configuration.value, 0)) return false;
    // A keyboard starts in its report protocol, whose reports its own
    // descriptor would have to explain; the boot protocol's are fixed.
    if (!control_out(device, INTERFACE_REQUEST, SET_PROTOCOL, BOOT_PROTOCOL, configuration.keyboard_interface)) {
        return false;
    }
    // Without it a held key's report comes again every 500 ms, which
    // changes no flag: a keyboard that refuses it is used all the same.
    control_out(device, INTERFACE_REQUEST, SET_IDLE, IDLE_UNTIL_CHANGE, configuration.keyboard_interface);

    keyboard.root_port = device.root_port;
    keyboard.slot = device.slot;
    keyboard.endpoint = in_endpoint_index(endpoint.address & 0x0F);
    keyboard.packet = endpoint.max_packet_size;
    for (uint32_t i = 0; i < REPORTS_IN_FLIGHT; ++i) queue_report_read();
    ring_doorbell(keyboard.slot, keyboard.endpoint);
    return true;
}

// Addresses the device and sets it up if it is a keyboard; a hub on a
// root port is searched in turn. Whatever is not the keyboard loses its slot.
bool try_device(UsbDevice& device, bool hub_allowed) {
    DeviceHead head;
    if (!address_device(device, &head)) return false;
    Configuration configuration;
    if (read_configuration(device, &configuration)) {
        if (configuration.has_keyboard && set_up_keyboard(device, configuration)) return true;
        // A SuperSpeed hub speaks another protocol; its USB 2 half, on a
        // USB 2 root port, carries any keyboard.
        if (configuration.is_hub && hub_allowed && device.speed != SPEED_SUPER &&
            start_hub(device, configuration)) {
            for (uint8_t port = 1; port <= device.hub_ports && port <= MAX_HUB_PORT && !out_of_time(); ++port) {
                UsbDevice below;
                if (enable_hub_port(device, port, &below) && try_device(below, false)) return true;
            }
        }
    }
    release_device(device);
    return false;
}

bool search_root_ports() {
    power_root_ports();
    for (uint32_t port = 1; port <= xhci.layout.ports && !out_of_time(); ++port) {
        if (!enable_root_port(port)) continue;
        wait_microframes(RESET_RECOVERY_MS * MICROFRAMES_PER_MS);
        UsbDevice device = {};
        device.root_port = uint8_t(port);
        device.speed = uint8_t((read_root_port(port) >> PORTSC_SPEED_SHIFT) & PORTSC_SPEED_MASK);
        if (is_known_speed(device.speed) && try_device(device, true)) return true;
    }
    return false;
}

// *still_running: a controller that was given the driver's memory and
// would not halt, which may still be using it.
int32_t start_controller(PciFunction function, bool* still_running) {
    switch (prepare_xhci(function)) {
        case XhciStart::UNUSABLE: return USB_CONTROLLER_UNUSABLE;
        case XhciStart::NO_ANSWER: return USB_CONTROLLER_NO_ANSWER;
        case XhciStart::PREPARED: break;
    }
    start_rings();
    if (!run_xhci()) return USB_CONTROLLER_NO_ANSWER;
    if (search_root_ports()) return USB_KEYBOARD_READY;
    if (stop_xhci()) return USB_NO_KEYBOARD;
    *still_running = true;
    return USB_CONTROLLER_NO_ANSWER;
}
}  // namespace

void start_usb_keyboard() {
    uint64_t started = read_time_stamp_counter();
    PciFunction controllers[MAX_CONTROLLERS];
    int count = find_pci_functions(XHCI_CLASS, controllers, MAX_CONTROLLERS);
    int32_t status = USB_NO_CONTROLLER;
    bool still_running = false;
    // The next controller would get the same memory: not while the last
    // one may still be using it.
    for (int i = 0; i < count && status != USB_KEYBOARD_READY && !still_running; ++i) {
        status = start_controller(controllers[i], &still_running);
    }
    usb_keyboard_status = status;
    usb_start_up_cycles = read_time_stamp_counter() - started;
}

namespace {
// The keyboard is gone or failed: the keys it held are let go rather than
// left held, and its reports are no longer read.
void lose_keyboard() {
    release_boot_keys();
    usb_keyboard_status = USB_KEYBOARD_STOPPED;
}

// A root port's connection changed; if it is the keyboard's and the
// keyboard is no longer there, it was unplugged (its pending reads are
// never answered). A keyboard unplugged from a hub's port is not seen:
// that hub's changes are not read.
bool keyboard_unplugged(const Trb& event) {
    uint32_t port = event.word[0] >> TRB_PORT_SHIFT;
    if (port != keyboard.root_port) return false;
    uint32_t status = read_root_port(port);
    write_root_port(port, status & PORTSC_CHANGES);
    return (status & (PORTSC_CONNECTED | PORTSC_ENABLED)) != (PORTSC_CONNECTED | PORTSC_ENABLED);
}
}  // namespace

void poll_usb_keyboard() {
    if (usb_keyboard_status != USB_KEYBOARD_READY) return;
    Trb event;
    bool taken = false;
    uint32_t queued = 0;
    // At most one lap of the ring per tick, however fast events come.
    for (uint32_t i = 0; i < EVENT_RING_TRBS && take_event(&event); ++i) {
        taken = true;
        if (trb_type(event) == TRB_PORT_STATUS_CHANGE && keyboard_unplugged(event)) {
            lose_keyboard();
            break;
        }
        if (trb_type(event) != TRB_TRANSFER_EVENT || event.word[3] >> TRB_SLOT_SHIFT != keyboard.slot ||
            ((event.word[3] >> TRB_ENDPOINT_SHIFT) & TRB_ENDPOINT_MASK) != keyboard.endpoint) {
            continue;
        }
        uint32_t place = trb_place(keyboard.ring, event.word[0]);
        if (place == keyboard.ring.size) continue;
        uint32_t code = completion_code(event);
        if (code != COMPLETION_SUCCESS && code != COMPLETION_SHORT_PACKET) {
            // An error halts the endpoint (a stall, or a transaction error
            // after its retries): no report comes after it.
            lose_keyboard();
            break;
        }
        uint32_t residue = event.word[2] & TRB_RESIDUE_MASK;
        if (residue <= keyboard.packet) {
            uint8_t report[REPORT_BUFFER_BYTES];
            uint32_t length = keyboard.packet - residue;
            for (uint32_t b = 0; b < length; ++b) report[b] = xhci_memory.reports[place][b];
            take_boot_report(report, length);
        }
        queue_report_read();
        ++queued;
    }
    if (taken) acknowledge_events();
    if (queued != 0) ring_doorbell(keyboard.slot, keyboard.endpoint);
}
