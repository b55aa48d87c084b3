// A USB device's descriptors as the keyboard driver reads them: good ones
// of a keyboard, a composite device and a hub, and bad ones (lengths of
// zero or past the end, truncated, too many interfaces or endpoints, the
// wrong kind of endpoint), none of which may be used.

#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "hw/usb/descriptors.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes 2 and 3, wTotalLength, stay zero here until configuration() fills them in. Byte 4 is the
// declared interface count, and byte 5 is the configuration value 1 that the parsing test expects
// back.
Bytes configuration_head(uint8_t interfaces) { return {9, 2, 0, 0, interfaces, 1, 0, 0xA0, 50}; }
Bytes interface(uint8_t number, uint8_t alternate, uint8_t endpoints, uint8_t cls, uint8_t subclass,
                uint8_t protocol) {
    return {9, 4, number, alternate, endpoints, cls, subclass, protocol, 0};
}
// Class 3, subclass 1, protocol 1 is a HID boot keyboard. The interface declares one endpoint, so
// a case that appends a second one breaks its own declaration.
Bytes keyboard_interface(uint8_t number = 0) { return interface(number, 0, 1, 3, 1, 1); }
// Stands between the interface and its endpoint, as in a real keyboard, so the parser has to step
// over a type it does not need by that descriptor's own length.
Bytes hid_class_descriptor() { return {9, 0x21, 0x11, 0x01, 0, 1, 0x22, 63, 0}; }
// Bit 7 of the address means IN and the low four bits are the endpoint number; attributes 2 is
// bulk, 3 is interrupt. The packet size is stored low byte first, so 64 becomes 64, 0.
Bytes endpoint(uint8_t address, uint8_t attributes, uint16_t packet, uint8_t interval) {
    return {7, 5, address, attributes, uint8_t(packet), uint8_t(packet >> 8), interval};
}
Bytes interrupt_in(uint16_t packet = 8, uint8_t interval = 10) { return endpoint(0x81, 3, packet, interval); }

// The parts one after the other, wTotalLength their whole length unless given.
Bytes configuration(std::initializer_list<Bytes> parts, int total = -1) {
    // The first part has to be a configuration head, because bytes 2 and 3 of the joined result
    // are overwritten with the length. Passing a total that differs from the real size builds a
    // descriptor that lies about itself.
    Bytes bytes;
    for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    uint16_t length = uint16_t(total < 0 ? int(bytes.size()) : total);
    bytes[2] = uint8_t(length);
    bytes[3] = uint8_t(length >> 8);
    return bytes;
}

// The refusal cases patch this layout by offset: configuration at 0, interface at 9, HID
// descriptor at 18, endpoint at 27, 34 bytes in all. Changing the order or size of a part means
// changing those offsets too.
Bytes keyboard() {
    return configuration({configuration_head(1), keyboard_interface(), hid_class_descriptor(), interrupt_in()});
}

// Takes its bytes by value, so the caller's good descriptor stays intact and calls can be nested
// to change several bytes.
Bytes with(Bytes bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
}

TEST(UsbConfiguration, FindsTheBootKeyboardOrTheHubAndRefusesWhatIsMalformed) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool keyboard;
        uint8_t interface_number;
        uint8_t endpoint_address;
        uint16_t packet;
        bool hub;
    };
    const Bytes good = keyboard();
    // Each entry is well formed and must parse, even where no usable keyboard is found; the flags
    // alone tell the outcomes apart. An endpoint qualifies only as interrupt IN with a nonzero
    // number and interval and a packet size that suits a report: 8 and 16 are taken, 4 and 65 are
    // not. For entries without a keyboard the number, address and packet columns are fillers.
    const Case cases[] = {
        {"a boot keyboard", good, true, 0, 0x81, 8, false},
        {"the keyboard as the second interface of a composite device",
         configuration({configuration_head(2), interface(0, 0, 1, 0xFF, 0, 0), endpoint(0x82, 2, 64, 0),
                        keyboard_interface(1), hid_class_descriptor(), endpoint(0x83, 3, 16, 4)}),
         true, 1, 0x83, 16, false},
        {"a keyboard whose interrupt endpoint follows a bulk one",
         configuration({configuration_head(1), interface(0, 0, 2, 3, 1, 1), endpoint(0x81, 2, 8, 0),
                        endpoint(0x82, 3, 8, 10)}),
         true, 0, 0x82, 8, false},
        {"a hub", configuration({configuration_head(1), interface(0, 0, 1, 9, 0, 0), endpoint(0x81, 3, 1, 255)}),
         false, 0, 0, 0, true},
        {"a boot mouse is not a keyboard",
         configuration({configuration_head(1), interface(0, 0, 1, 3, 1, 2), interrupt_in()}), false, 0,
         0, 0, false},
        {"a keyboard only in an alternate setting",
         configuration({configuration_head(1), interface(0, 0, 0, 0xFF, 0, 0), interface(0, 1, 1, 3, 1, 1),
                        interrupt_in()}),
         false, 0, 0, 0, false},
        {"the keyboard's only endpoint is bulk",
         configuration({configuration_head(1), keyboard_interface(), endpoint(0x81, 2, 8, 10)}), false, 0,
         0, 0, false},
        {"the keyboard's only endpoint is an interrupt OUT",
         configuration({configuration_head(1), keyboard_interface(), endpoint(0x01, 3, 8, 10)}), false, 0,
         0, 0, false},
        {"endpoint number 0", configuration({configuration_head(1), keyboard_interface(), endpoint(0x80, 3, 8, 10)}),
         false, 0, 0, 0, false},
        {"packets too small for a boot report",
         configuration({configuration_head(1), keyboard_interface(), interrupt_in(4)}), false, 0, 0, 0,
         false},
        {"packets larger than a report buffer",
         configuration({configuration_head(1), keyboard_interface(), interrupt_in(65)}), false, 0, 0, 0,
         false},
        {"an interrupt interval of 0", configuration({configuration_head(1), keyboard_interface(), interrupt_in(8, 0)}),
         false, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Configuration found = {};
        // A failed parse ends the whole test here, since the checks below would only be reading
        // the zeroed structure.
        ASSERT_TRUE(parse_configuration(c.bytes.data(), uint32_t(c.bytes.size()), &found));
        EXPECT_EQ(found.value, 1);
        EXPECT_EQ(found.has_keyboard, c.keyboard);
        EXPECT_EQ(found.is_hub, c.hub);
        if (!c.keyboard) continue;
        EXPECT_EQ(found.keyboard_interface, c.interface_number);
        EXPECT_EQ(found.keyboard_endpoint.address, c.endpoint_address);
        EXPECT_EQ(found.keyboard_endpoint.max_packet_size, c.packet);
        // The bits above the packet size are zero in every keyboard entry, which means one packet
        // per interval.
        EXPECT_EQ(found.keyboard_endpoint.packets_per_interval, 1);
    }

    // Refused whole: nothing in them is used.
    struct Refused {
        const char* what;
        Bytes bytes;
        uint32_t received;  // bytes the device sent; 0: all of them
    };
    // Most entries spoil one thing in the good descriptor. Its total is 34, so 33 received bytes
    // are too few; a total of 8 cannot cover the 9-byte head; an endpoint at 27 claiming 8 bytes
    // would end at 35. The entry with a total of 40 holds only 9 + 9 + 7 = 25 bytes. 31 endpoints
    // are one more than the 15 IN and 15 OUT a device can have besides endpoint 0.
    const Refused refused[] = {
        {"fewer bytes received than wTotalLength", good, uint32_t(good.size() - 1)},
        {"wTotalLength past the bytes", configuration({configuration_head(1), keyboard_interface(), interrupt_in()}, 40),
         0},
        {"wTotalLength shorter than the configuration descriptor", with(good, 2, 8), 0},
        {"only the configuration's head", good, 9 - 1},
        {"not a configuration descriptor", with(good, 1, 4), 0},
        {"a descriptor of length 0", with(good, 18, 0), 0},
        {"a descriptor of length 1", with(good, 18, 1), 0},
        {"a descriptor's length past the end", with(good, 27, 8), 0},
        {"an interface descriptor too short", with(keyboard(), 9, 8), 0},
        {"more interfaces than declared",
         configuration({configuration_head(1), keyboard_interface(0), interrupt_in(), keyboard_interface(1),
                        interrupt_in()}),
         0},
        {"more endpoints than declared",
         configuration({configuration_head(1), keyboard_interface(), interrupt_in(), interrupt_in()}), 0},
        {"more endpoints than a device has",
         configuration({configuration_head(1), interface(0, 0, 31, 3, 1, 1), interrupt_in()}), 0},
        {"an endpoint before any interface", configuration({configuration_head(1), interrupt_in(), keyboard_interface()}),
         0},
    };
    for (const Refused& c : refused) {
        Configuration found = {};
        // Passes the shortened count while the vector keeps its full length, so the parser must go
        // by the count it is given.
        uint32_t received = c.received != 0 ? c.received : uint32_t(c.bytes.size());
        EXPECT_FALSE(parse_configuration(c.bytes.data(), received, &found)) << c.what;
    }
}

TEST(UsbConfiguration, TotalLengthComesOnlyFromAConfigurationHead) {
    const Bytes good = keyboard();
    EXPECT_EQ(configuration_total_length(good.data(), 9), good.size());
    EXPECT_EQ(configuration_total_length(good.data(), 8), 0u) << "truncated head";
    EXPECT_EQ(configuration_total_length(with(good, 0, 8).data(), 9), 0u) << "bLength below 9";
    EXPECT_EQ(configuration_total_length(with(good, 1, 1).data(), 9), 0u) << "a device descriptor";
    // Both length bytes become 0xFF, giving 65535, which is returned unchanged although only nine
    // bytes are present. The temporary vector lives until the end of the full expression, so its
    // data() pointer stays valid during the call.
    EXPECT_EQ(configuration_total_length(with(with(good, 2, 0xFF), 3, 0xFF).data(), 9), 0xFFFFu)
        << "a large total is the caller's to refuse against its buffer";
}

TEST(UsbDeviceHead, GivesClassAndPacketSizeOfAWellFormedHead) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool parsed;
        uint8_t device_class, packet;
    };
    // These are the first eight bytes of an 18-byte device descriptor, so bLength must say 18
    // although only eight arrive. Byte 4 is the class and byte 7 the packet size of endpoint 0;
    // with seven bytes the latter is missing.
    const Case cases[] = {
        {"a keyboard", {18, 1, 0x10, 0x01, 0, 0, 0, 8}, true, 0, 8},
        {"a high-speed hub", {18, 1, 0x00, 0x02, 9, 0, 1, 64}, true, 9, 64},
        {"bLength 0", {0, 1, 0x10, 0x01, 0, 0, 0, 8}, false, 0, 0},
        {"bLength not 18", {8, 1, 0x10, 0x01, 0, 0, 0, 8}, false, 0, 0},
        {"a configuration descriptor", {18, 2, 0x10, 0x01, 0, 0, 0, 8}, false, 0, 0},
        {"seven bytes", {18, 1, 0x10, 0x01, 0, 0, 0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceHead head = {};
        ASSERT_EQ(parse_device_head(c.bytes.data(), uint32_t(c.bytes.size()), &head), c.parsed);
        if (!c.parsed) continue;
        EXPECT_EQ(head.device_class, c.device_class);
        EXPECT_EQ(head.max_packet_size0, c.packet);
    }
}

TEST(UsbHubDescriptor, GivesPortsThinkTimeAndPowerGoodOfAWellFormedOne) {
    struct Case {
        const char* what;
        Bytes bytes;
        uint32_t received;  // 0: all of them
        bool parsed;
        uint8_t ports, think_time;
        uint32_t power_good_ms;
    };
    // Think time is bits 5 and 6 of byte 3: 0x69 gives 3, 0x20 gives 1 and 0x0A gives 0. Byte 5
    // counts in units of 2 ms, so 50 becomes 100 ms. The port bitmaps after the seven fixed bytes
    // may be short or absent, but bLength may not exceed the bytes received, as 9 does against 8.
    const Case cases[] = {
        {"eight ports, one bitmap byte short (as an emulator's hub sends it)",
         {10, 0x29, 8, 0x0A, 0x00, 1, 0, 0, 0, 0xFF}, 0, true, 8, 0, 2},
        {"four ports, think time 3, 100 ms to power good", {9, 0x29, 4, 0x69, 0x00, 50, 100, 0, 0xFF}, 0, true,
         4, 3, 100},
        {"the fixed part alone", {7, 0x29, 2, 0x20, 0x00, 10, 0}, 0, true, 2, 1, 20},
        {"no ports", {9, 0x29, 0, 0x00, 0x00, 50, 0, 0, 0xFF}, 0, false, 0, 0, 0},
        {"bLength 0", {0, 0x29, 4, 0x00, 0x00, 50, 0, 0, 0xFF}, 0, false, 0, 0, 0},
        {"bLength past the bytes received", {9, 0x29, 4, 0x00, 0x00, 50, 0, 0, 0xFF}, 8, false, 0, 0, 0},
        {"truncated before the power-good time", {9, 0x29, 4, 0x00, 0x00, 50, 0, 0, 0xFF}, 5, false, 0, 0, 0},
        {"a SuperSpeed hub's descriptor type", {12, 0x2A, 4, 0x00, 0x00, 50, 0, 0, 0, 0, 0, 0}, 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HubDescriptor hub = {};
        uint32_t received = c.received != 0 ? c.received : uint32_t(c.bytes.size());
        // The result is checked for refused entries as well; their zero columns are never
        // compared.
        ASSERT_EQ(parse_hub_descriptor(c.bytes.data(), received, &hub), c.parsed);
        if (!c.parsed) continue;
        EXPECT_EQ(hub.ports, c.ports);
        EXPECT_EQ(hub.think_time, c.think_time);
        EXPECT_EQ(hub.power_good_ms, c.power_good_ms);
    }
}

}  // namespace
