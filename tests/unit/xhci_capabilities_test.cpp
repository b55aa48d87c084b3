// What an xHCI controller says about itself, as the driver reads it before
// touching anything else: register blocks that must lie inside its register
// space, and the extended capabilities (the firmware's legacy support, the
// USB 2 and USB 3 root ports) walked without reading past that space. And
// what a device's speed implies for its endpoints.

#include <gtest/gtest.h>
#include <stdint.h>

#include <map>
#include <vector>

#include "hw/usb/speeds.h"
#include "hw/usb/xhci_capabilities.h"

namespace {

// An emulator's controller: 0x40 bytes of capability registers, 8 ports,
// 64 slots, runtime registers at 0x1000, doorbells at 0x2000, 16 KiB.
constexpr uint32_t BAR_BYTES = 0x4000;
// The doorbell offset comes before the runtime offset, the reverse of their order in the register
// space. In the second word the top byte is the port count (0x08) and the low byte the slot count
// (0x40); the high half of the fourth is the extended capability offset, counted in 32-bit words.
XhciCapabilityWords emulated() { return {0x01000040, 0x08000840, 0x0000000F, 0x00087001, 0x2000, 0x1000}; }

TEST(XhciLayout, RegisterBlocksMustLieInsideTheRegisterSpace) {
    struct Case {
        const char* what;
        XhciCapabilityWords words;
        uint32_t bar_bytes;
        bool planned;
    };
    XhciCapabilityWords w = emulated();
    // Takes the words by value, so each case alters its own copy and the base stays valid. The
    // field number follows the order of the pointer table: 0 is length and version, 5 the runtime
    // offset.
    auto changed = [](XhciCapabilityWords words, int field, uint32_t value) {
        uint32_t* fields[] = {&words.length_and_version, &words.structural1, &words.structural2,
                              &words.capability1, &words.doorbell_offset, &words.runtime_offset};
        *fields[field] = value;
        return words;
    };
    // Most cases spoil one field of a valid set, so a refusal points at that field. Port registers
    // start 0x400 past the operational base and take 16 bytes each: 255 ports end at 0x40 + 0x400
    // + 0xFF0 = 0x1430, beyond 0x1400, while 8 end at 0x4C0. Doorbells are 4 bytes each with one
    // extra for the controller itself, so 64 slots need 65: 0x3F00 + 0x104 = 0x4004, just over
    // 0x4000.
    const Case cases[] = {
        {"as the emulator has it", w, BAR_BYTES, true},
        {"capability registers shorter than their 32 bytes", changed(w, 0, 0x01000010), BAR_BYTES, false},
        {"operational registers off their word alignment", changed(w, 0, 0x01000041), BAR_BYTES, false},
        {"no ports", changed(w, 1, 0x00000840), BAR_BYTES, false},
        {"no slots", changed(w, 1, 0x08000800), BAR_BYTES, false},
        {"255 ports' registers past a small register space",
         {0x01000040, 0xFF000840, 0x0000000F, 0x00087001, 0x200, 0x100}, 0x1400, false},
        {"and the same with 8 ports", {0x01000040, 0x08000840, 0x0000000F, 0x00087001, 0x200, 0x100}, 0x1400, true},
        {"runtime registers past the end", changed(w, 5, 0x3FE0), BAR_BYTES, false},
        {"runtime offset that wraps past 4 GiB", changed(w, 5, 0xFFFFFFE0), BAR_BYTES, false},
        {"doorbells of 64 slots past the end", changed(w, 4, 0x3F00), BAR_BYTES, false},
        {"a register space too small for any of it", w, 0x400, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XhciLayout layout = {};
        EXPECT_EQ(plan_xhci_layout(c.words, c.bar_bytes, &layout), c.planned);
    }

    XhciLayout layout = {};
    ASSERT_TRUE(plan_xhci_layout(w, BAR_BYTES, &layout));
    EXPECT_EQ(layout.operational, 0x40u);
    EXPECT_EQ(layout.runtime, 0x1000u);
    EXPECT_EQ(layout.doorbells, 0x2000u);
    EXPECT_EQ(layout.extended_capabilities, 0x8u * 4);
    EXPECT_EQ(layout.ports, 8u);
    EXPECT_EQ(layout.slots, 64u);
    EXPECT_EQ(layout.context_bytes, 32u);
    EXPECT_EQ(layout.scratchpad_pages, 0u);

    // Wide contexts, port power switches, and a scratchpad count split in
    // two fields (high five bits 25-21, low five 31-27): 1 * 32 + 3.
    ASSERT_TRUE(plan_xhci_layout(changed(changed(w, 3, 0x0008700D), 2, 3u << 27 | 1u << 21), BAR_BYTES, &layout));
    EXPECT_EQ(layout.context_bytes, 64u);
    EXPECT_TRUE(layout.port_power_switches);
    EXPECT_EQ(layout.scratchpad_pages, 35u);

    // 0xFFFF words is byte 0x3FFFC, far outside the 16 KiB. The plan still succeeds, since the
    // list is optional, and the offset left in layout by the earlier calls must be replaced by 0.
    ASSERT_TRUE(plan_xhci_layout(changed(w, 3, 0xFFFF7001), BAR_BYTES, &layout));
    EXPECT_EQ(layout.extended_capabilities, 0u) << "a list that starts past the end is no list";
}

// The extended capabilities as words at byte offsets; every read is counted.
std::map<uint32_t, uint32_t> register_words;
std::vector<uint32_t> reads;

// Logs the offset before the lookup, so reads of words no case has set are checked too. Those
// return 0, whose next field of 0 ends a chain.
uint32_t read_fixture(uint32_t offset) {
    reads.push_back(offset);
    auto word = register_words.find(offset);
    return word == register_words.end() ? 0 : word->second;
}

// The next field counts 32-bit words from this capability, not from the start of the registers:
// header(1, 4) at 0x20 leads to 0x20 + 4 * 4 = 0x30. Zero marks the last one.
uint32_t header(uint32_t id, uint32_t next_words, uint32_t specific = 0) { return id | next_words << 8 | specific << 16; }

// A supported-protocol capability at offset: major revision, first port, count, slot type.
void protocol(uint32_t offset, uint32_t next_words, uint32_t major, uint32_t first, uint32_t count,
              uint32_t slot_type = 0) {
    register_words[offset] = header(2, next_words, major << 8);
    register_words[offset + 4] = 0x20425355;  // "USB "
    register_words[offset + 8] = first | count << 8;
    register_words[offset + 12] = slot_type;
}

// Ports are numbered from 1, so entry 0 is skipped; a major of 0 means no capability claimed the
// port.
std::vector<uint32_t> majors(const ExtendedCapabilities& found) {
    std::vector<uint32_t> by_port;
    for (uint32_t port = 1; port <= 8; ++port) by_port.push_back(found.ports[port].usb_major);
    return by_port;
}

TEST(XhciExtendedCapabilities, LegacySupportAndPortProtocolsWithinTheRegisterSpace) {
    struct Case {
        const char* what;
        void (*build)();
        uint32_t legacy;
        std::vector<uint32_t> majors;  // ports 1-8
    };
    const Case cases[] = {
        {"legacy support, USB 3 on ports 1-4 and USB 2 on 5-8",
         [] {
             register_words[0x20] = header(1, 4, 0);
             protocol(0x30, 8, 3, 1, 4);
             protocol(0x50, 0, 2, 5, 4, 0);
         },
         0x20, {3, 3, 3, 3, 2, 2, 2, 2}},
        {"a capability naming ports the controller lacks names none",
         [] {
             protocol(0x20, 4, 2, 1, 4);
             // Ports 5 to 9 on an 8-port controller: the whole claim is dropped, not trimmed to 5
             // to 8.
             protocol(0x30, 0, 3, 5, 5);
         },
         0, {2, 2, 2, 2, 0, 0, 0, 0}},
        {"ports claimed twice keep their first protocol",
         [] {
             protocol(0x20, 4, 2, 1, 4);
             // Claims ports 3 to 6. Since 3 and 4 are taken, 5 and 6 get nothing from it either.
             protocol(0x30, 0, 3, 3, 4);
         },
         0, {2, 2, 2, 2, 0, 0, 0, 0}},
        {"first port 0 and count 0 name none",
         [] {
             protocol(0x20, 4, 2, 0, 4);
             protocol(0x30, 0, 3, 1, 0);
         },
         0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"a protocol neither USB 2 nor USB 3", [] { protocol(0x20, 0, 1, 1, 8); }, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"a pointer past the register space ends the walk",
         [] {
             protocol(0x20, 0xFF, 2, 1, 8);
             // Sits at 0x41C, beyond the 0x400 limit; following the pointer would wrongly report
             // legacy support.
             register_words[0x20 + 0xFF * 4] = header(1, 0);
         },
         0, {2, 2, 2, 2, 2, 2, 2, 2}},
        {"a protocol capability cut off by the end of the registers",
         [] {
             // 0xF6 words on from 0x20 is 0x3F8, where only two of the protocol capability's four
             // words fit. Its port range would be at 0x400, so no port may be assigned, yet the
             // legacy capability already found stays.
             register_words[0x20] = header(1, 0xF6);
             protocol(0x3F8, 0, 2, 1, 8);
         },
         0x20, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"a chain longer than any list ends after 64",
         [] {
             // Fills 0x20 to 0x3FC with 248 headers, each pointing to the very next word. Their ID
             // is neither 1 (legacy) nor 2 (protocol), so nothing is found.
             for (uint32_t offset = 0x20; offset < 0x400; offset += 4) register_words[offset] = header(0xC0, 1);
         },
         0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    XhciLayout layout = {};
    layout.ports = 8;
    layout.extended_capabilities = 0x20;
    const uint32_t register_bytes = 0x400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's words and log are shared by all cases, so both are emptied before build()
        // fills in the next chain.
        register_words.clear();
        reads.clear();
        c.build();
        ExtendedCapabilities found;
        read_extended_capabilities(read_fixture, layout, register_bytes, &found);
        EXPECT_EQ(found.legacy_support, c.legacy);
        EXPECT_EQ(majors(found), c.majors);
        // Allows 64 capabilities of four words each, the size protocol() writes.
        EXPECT_LE(reads.size(), 64u * 4);
        for (uint32_t offset : reads) EXPECT_LE(offset + 4, register_bytes) << "read at " << offset;
    }
}

TEST(XhciExtendedCapabilities, SlotTypeFollowsThePortsProtocol) {
    register_words.clear();
    protocol(0x20, 4, 3, 1, 2, 0);
    protocol(0x30, 0, 2, 3, 2, 5);
    XhciLayout layout = {};
    layout.ports = 4;
    layout.extended_capabilities = 0x20;
    ExtendedCapabilities found;
    read_extended_capabilities(read_fixture, layout, 0x400, &found);
    // Ports 2 and 3 lie on either side of the boundary between the two capabilities.
    EXPECT_EQ(found.ports[2].slot_type, 0);
    EXPECT_EQ(found.ports[3].slot_type, 5);
}

TEST(UsbSpeeds, InterruptIntervalsAndControlPacketSizes) {
    struct Interval {
        uint8_t speed, b_interval, exponent;  // period 2^exponent x 125 us
    };
    // Full and low speed give the interval in milliseconds, 8 microframes each, rounded down to a
    // power of two: 10 ms is 80 microframes, cut to 64 = 2^6. The result stays within 3 to 10, so
    // 0 counts as 1 ms. High and super speed already give an exponent plus one, so 4 becomes 3,
    // and values above 16 are held at 15.
    const Interval intervals[] = {
        {SPEED_FULL, 1, 3},     // 1 ms
        {SPEED_FULL, 10, 6},    // 10 ms asked: polled every 8
        {SPEED_FULL, 16, 7},    // exactly 16 ms
        {SPEED_FULL, 255, 10},  // 255 ms asked: every 128
        {SPEED_FULL, 0, 3},
        {SPEED_LOW, 24, 7},
        {SPEED_HIGH, 1, 0},     // every microframe
        {SPEED_HIGH, 4, 3},
        {SPEED_HIGH, 16, 15},
        {SPEED_HIGH, 40, 15},
        {SPEED_SUPER, 8, 7},
    };
    for (const Interval& c : intervals) {
        EXPECT_EQ(interrupt_interval_exponent(c.speed, c.b_interval), c.exponent)
            << "speed " << int(c.speed) << " bInterval " << int(c.b_interval);
    }

    struct Packet {
        uint8_t speed, given;
        uint32_t size;  // 0: not one a device of that speed may give
    };
    // Super speed gives the size as a power of two, so 9 means 2^9 = 512 and a literal 64 is
    // refused. The other speeds give bytes: 8 for low, 64 for high, and 8, 16, 32 or 64 for full.
    // The last two rows use speed numbers that must be refused even with a plausible size.
    const Packet packets[] = {
        {SPEED_FULL, 8, 8},   {SPEED_FULL, 16, 16}, {SPEED_FULL, 32, 32}, {SPEED_FULL, 64, 64},
        {SPEED_FULL, 0, 0},   {SPEED_FULL, 9, 0},   {SPEED_FULL, 128, 0}, {SPEED_LOW, 8, 8},
        {SPEED_LOW, 64, 0},   {SPEED_HIGH, 64, 64}, {SPEED_HIGH, 8, 0},   {SPEED_SUPER, 9, 512},
        {SPEED_SUPER, 64, 0}, {0, 8, 0},            {7, 64, 0},
    };
    for (const Packet& c : packets) {
        // The casts make the bytes print as numbers; a uint8_t would be streamed as a character.
        EXPECT_EQ(control_packet_size(c.speed, c.given), c.size) << "speed " << int(c.speed) << " given "
                                                                  << int(c.given);
    }
}

TEST(UsbSpeeds, HubPortStatusGivesTheDevicesSpeed) {
    // Bit 9 marks low speed and bit 10 high speed; with neither set the device is full speed. The
    // other bits set here, connected, enabled and powered, must not affect the answer.
    EXPECT_EQ(hub_port_speed(0x0103), SPEED_FULL);
    EXPECT_EQ(hub_port_speed(0x0303), SPEED_LOW);
    EXPECT_EQ(hub_port_speed(0x0503), SPEED_HIGH);
}

}  // namespace
