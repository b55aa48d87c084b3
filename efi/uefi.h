// The few UEFI interfaces the EFI loader calls, laid out as the firmware
// has them on x64: every service is a function pointer in the
// Microsoft x64 calling convention (the compiler's own for this target),
// and tables list their services in the firmware's own order, so that
// the ones used here land at the right offsets; the rest stand as
// `unused_...` pointers.
#pragma once
#include <stdint.h>

namespace uefi {

using Status = uint64_t;
using Handle = void*;
using Event = void*;
using PhysicalAddress = uint64_t;

constexpr Status SUCCESS = 0;
// The top bit sets errors apart from success and warnings, so testing it alone detects a failure.
// NOT_FOUND is thus 0x800000000000000E.
constexpr Status ERROR_BIT = uint64_t(1) << 63;
constexpr Status LOAD_ERROR = ERROR_BIT | 1;
constexpr Status INVALID_PARAMETER = ERROR_BIT | 2;
constexpr Status UNSUPPORTED = ERROR_BIT | 3;
constexpr Status BUFFER_TOO_SMALL = ERROR_BIT | 5;
constexpr Status OUT_OF_RESOURCES = ERROR_BIT | 9;
constexpr Status NOT_FOUND = ERROR_BIT | 14;

// 16 bytes with no padding. The first three fields are numbers in the machine's byte order, data4
// is plain bytes.
struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

// 24 bytes, so the first pointer after it in BootServices and SystemTable is already 8-byte
// aligned.
struct TableHeader {
    uint64_t signature;
    uint32_t revision;
    uint32_t header_size;
    uint32_t crc32;
    uint32_t reserved;
};

struct InputKey {
    uint16_t scan_code;
    char16_t unicode_char;
};

// The firmware's interfaces are plain structs of function pointers, so the caller passes the
// instance itself as self on each call.
struct SimpleTextInput {
    Status (*reset)(SimpleTextInput* self, bool extended_verification);
    Status (*read_key_stroke)(SimpleTextInput* self, InputKey* key);
    Event wait_for_key;
};

// Removing an unused pointer would shift the later ones: set_attribute must stay at offset 40 and
// clear_screen at 48.
struct SimpleTextOutput {
    Status (*reset)(SimpleTextOutput* self, bool extended_verification);
    // The text is 16-bit characters ending in a zero; a new line needs both carriage return and
    // line feed.
    Status (*output_string)(SimpleTextOutput* self, const char16_t* text);
    void* unused_test_string;
    void* unused_query_mode;
    void* unused_set_mode;
    Status (*set_attribute)(SimpleTextOutput* self, uint64_t attribute);
    Status (*clear_screen)(SimpleTextOutput* self);
    void* unused_set_cursor_position;
    void* unused_enable_cursor;
    void* mode;
};

// Memory types of the memory map and of allocations.
enum MemoryType : uint32_t {
    RESERVED_MEMORY = 0,
    LOADER_CODE = 1,
    LOADER_DATA = 2,
    BOOT_SERVICES_CODE = 3,
    BOOT_SERVICES_DATA = 4,
    RUNTIME_SERVICES_CODE = 5,
    RUNTIME_SERVICES_DATA = 6,
    CONVENTIONAL_MEMORY = 7,
    UNUSABLE_MEMORY = 8,
    ACPI_RECLAIM_MEMORY = 9,
    ACPI_MEMORY_NVS = 10,
    MEMORY_MAPPED_IO = 11,
    MEMORY_MAPPED_IO_PORT_SPACE = 12,
    PAL_CODE = 13,
    PERSISTENT_MEMORY = 14,
};

// Decides how allocate_pages reads *memory on entry: not at all, as the highest address allowed,
// or as the exact address wanted.
enum AllocateType : uint32_t {
    ALLOCATE_ANY_PAGES = 0,
    ALLOCATE_MAX_ADDRESS = 1,
    ALLOCATE_ADDRESS = 2,
};

constexpr uint64_t PAGE_BYTES = 4096;

// One entry of the memory map; the firmware's entries are descriptor_size
// bytes apart, which may be more than this.
struct MemoryDescriptor {
    uint32_t type;
    // Spells out the gap that puts physical_start at offset 8. The struct is 40 bytes, but with a
    // descriptor_size of 48 entry 2 starts at byte 96, so the map cannot be indexed as a plain
    // array.
    uint32_t padding;
    PhysicalAddress physical_start;
    uint64_t virtual_start;
    uint64_t number_of_pages;
    uint64_t attribute;
};

// Position alone picks the service called. After the 24-byte header, allocate_pages falls at
// offset 40, exit_boot_services at 232 and locate_protocol at 320.
struct BootServices {
    TableHeader header;
    void* unused_raise_tpl;
    void* unused_restore_tpl;
    Status (*allocate_pages)(AllocateType type, MemoryType memory_type, uint64_t pages, PhysicalAddress* memory);
    Status (*free_pages)(PhysicalAddress memory, uint64_t pages);
    // map_size goes in as the buffer's size and comes back as the map's; with BUFFER_TOO_SMALL it
    // is the size needed. Allocating a larger buffer can itself add entries, so leave room to
    // spare.
    Status (*get_memory_map)(uint64_t* map_size, MemoryDescriptor* map, uint64_t* map_key,
                             uint64_t* descriptor_size, uint32_t* descriptor_version);
    void* unused_allocate_pool;
    void* unused_free_pool;
    void* unused_create_event;
    void* unused_set_timer;
    Status (*wait_for_event)(uint64_t count, Event* events, uint64_t* index);
    void* unused_signal_event;
    void* unused_close_event;
    void* unused_check_event;
    void* unused_install_protocol_interface;
    void* unused_reinstall_protocol_interface;
    void* unused_uninstall_protocol_interface;
    void* unused_handle_protocol;
    void* reserved;
    void* unused_register_protocol_notify;
    void* unused_locate_handle;
    void* unused_locate_device_path;
    void* unused_install_configuration_table;
    void* unused_load_image;
    void* unused_start_image;
    void* unused_exit;
    void* unused_unload_image;
    // map_key must come from the latest get_memory_map: an allocation in between changes the map,
    // and the call then fails with INVALID_PARAMETER until the map is fetched again. After success
    // no boot service or console call may be made.
    Status (*exit_boot_services)(Handle image, uint64_t map_key);
    void* unused_get_next_monotonic_count;
    void* unused_stall;
    // The timeout is in seconds, and 0 turns the watchdog off.
    Status (*set_watchdog_timer)(uint64_t timeout, uint64_t code, uint64_t data_size, const char16_t* data);
    void* unused_connect_controller;
    void* unused_disconnect_controller;
    void* unused_open_protocol;
    void* unused_close_protocol;
    void* unused_open_protocol_information;
    void* unused_protocols_per_handle;
    void* unused_locate_handle_buffer;
    // The interface found is returned through the last parameter, which the caller casts to the
    // type belonging to the Guid.
    Status (*locate_protocol)(const Guid* protocol, void* registration, void** interface);
};

struct ConfigurationTable {
    Guid vendor_guid;
    void* vendor_table;
};

// The compiler leaves four bytes after firmware_revision to align the handle that follows, which
// puts con_out at offset 64 and boot_services at 96.
struct SystemTable {
    TableHeader header;
    const char16_t* firmware_vendor;
    uint32_t firmware_revision;
    Handle console_in_handle;
    SimpleTextInput* con_in;
    Handle console_out_handle;
    SimpleTextOutput* con_out;
    Handle standard_error_handle;
    SimpleTextOutput* std_err;
    void* runtime_services;
    BootServices* boot_services;
    // The length of the configuration_table array, whose entries are told apart by vendor_guid.
    uint64_t number_of_table_entries;
    ConfigurationTable* configuration_table;
};

// The Graphics Output Protocol.
enum PixelFormat : uint32_t {
    PIXEL_RGB_RESERVED_8 = 0,  // bytes red, green, blue, reserved
    PIXEL_BGR_RESERVED_8 = 1,  // bytes blue, green, red, reserved
    PIXEL_BIT_MASK = 2,        // the masks in PixelBitmask say
    PIXEL_BLT_ONLY = 3,        // no framebuffer to write to
};

// Holds meaningful masks only when pixel_format is PIXEL_BIT_MASK.
struct PixelBitmask {
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    uint32_t reserved;
};

struct GraphicsModeInformation {
    uint32_t version;
    uint32_t horizontal_resolution;
    uint32_t vertical_resolution;
    PixelFormat pixel_format;
    PixelBitmask pixel_information;
    // May exceed horizontal_resolution, so rows must be stepped by this. With 4-byte pixels, 1376
    // per line is a pitch of 5504 bytes even if only 1366 are visible.
    uint32_t pixels_per_scan_line;
};

// Describes the mode now set, so the framebuffer's address is to be read after set_mode. Modes are
// numbered 0 to max_mode - 1.
struct GraphicsOutputMode {
    uint32_t max_mode;
    uint32_t mode;
    GraphicsModeInformation* info;
    uint64_t size_of_info;
    PhysicalAddress frame_buffer_base;
    uint64_t frame_buffer_size;
};

struct GraphicsOutput {
    Status (*query_mode)(GraphicsOutput* self, uint32_t mode, uint64_t* size_of_info,
                         GraphicsModeInformation** info);
    Status (*set_mode)(GraphicsOutput* self, uint32_t mode);
    void* unused_blt;
    GraphicsOutputMode* mode;
};

constexpr Guid GRAPHICS_OUTPUT_PROTOCOL = {0x9042A9DE, 0x23DC, 0x4A38, {0x96, 0xFB, 0x7A, 0xDE, 0xD0, 0x80, 0x51, 0x6A}};
// Firmware may list both ACPI tables; this one leads to the newer, longer root pointer.
constexpr Guid ACPI_20_TABLE = {0x8868E871, 0xE4F1, 0x11D3, {0xBC, 0x22, 0x00, 0x80, 0xC7, 0x3C, 0x88, 0x81}};
constexpr Guid ACPI_10_TABLE = {0xEB9D2D30, 0x2D88, 0x11D3, {0x9A, 0x16, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};

}  // namespace uefi
