#include "hw/usb/speeds.h"

namespace {
constexpr uint16_t PORT_LOW_SPEED = 1u << 9;   // hub port status bit 9
constexpr uint16_t PORT_HIGH_SPEED = 1u << 10;  // bit 10; neither: full speed
constexpr uint8_t SUPER_SPEED_PACKET_EXPONENT = 9;  // 2^9 = 512 bytes
constexpr uint32_t SUPER_SPEED_PACKET = 512;
constexpr uint32_t HIGH_SPEED_PACKET = 64;
constexpr uint32_t LOW_SPEED_PACKET = 8;
constexpr uint32_t MICROFRAMES_PER_FRAME = 8;
// A full- or low-speed period of 1 to 255 frames: 8 to 2040 microframes,
// exponents 3 to 10.
constexpr uint8_t FRAME_EXPONENT_MIN = 3;
constexpr uint8_t FRAME_EXPONENT_MAX = 10;
constexpr uint8_t MICROFRAME_EXPONENT_MAX = 15;
}  // namespace

bool is_known_speed(uint8_t speed) { return speed >= SPEED_FULL && speed <= SPEED_SUPER; }

bool is_full_or_low_speed(uint8_t speed) { return speed == SPEED_FULL || speed == SPEED_LOW; }

uint32_t first_control_packet_size(uint8_t speed) {
    if (speed == SPEED_SUPER) return SUPER_SPEED_PACKET;
    if (speed == SPEED_HIGH) return HIGH_SPEED_PACKET;
    // A full-speed device may have 8, 16, 32 or 64; every one of them
    // sends the first 8 bytes of its descriptor in one packet.
    return LOW_SPEED_PACKET;
}

uint32_t control_packet_size(uint8_t speed, uint8_t max_packet_size0) {
    switch (speed) {
        case SPEED_SUPER: return max_packet_size0 == SUPER_SPEED_PACKET_EXPONENT ? SUPER_SPEED_PACKET : 0;
        case SPEED_HIGH: return max_packet_size0 == HIGH_SPEED_PACKET ? HIGH_SPEED_PACKET : 0;
        case SPEED_LOW: return max_packet_size0 == LOW_SPEED_PACKET ? LOW_SPEED_PACKET : 0;
        case SPEED_FULL:
            if (max_packet_size0 == 8 || max_packet_size0 == 16 || max_packet_size0 == 32 ||
                max_packet_size0 == 64) {
                return max_packet_size0;
            }
            return 0;
        default: return 0;
    }
}

uint8_t interrupt_interval_exponent(uint8_t speed, uint8_t b_interval) {
    if (is_full_or_low_speed(speed)) {
        // The largest power of two not above the period the device asked
        // for: it is polled at least as often as it wants.
        uint32_t microframes = uint32_t(b_interval == 0 ? 1 : b_interval) * MICROFRAMES_PER_FRAME;
        uint8_t exponent = 0;
        while ((2u << exponent) <= microframes) ++exponent;
        if (exponent < FRAME_EXPONENT_MIN) exponent = FRAME_EXPONENT_MIN;
        return exponent > FRAME_EXPONENT_MAX ? FRAME_EXPONENT_MAX : exponent;
    }
    if (b_interval == 0) return 0;
    return b_interval - 1 > MICROFRAME_EXPONENT_MAX ? MICROFRAME_EXPONENT_MAX : uint8_t(b_interval - 1);
}

uint8_t hub_port_speed(uint16_t port_status) {
    if (port_status & PORT_LOW_SPEED) return SPEED_LOW;
    if (port_status & PORT_HIGH_SPEED) return SPEED_HIGH;
    return SPEED_FULL;
}
