#include "efi/crc32.h"

namespace {
constexpr uint32_t POLYNOMIAL = 0xEDB88320;
}  // namespace

// A bit at a time, as the BIOS loader does it: a few tens of milliseconds
// for the program, once.
uint32_t crc32(const uint8_t* bytes, size_t count) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (POLYNOMIAL & (0u - (crc & 1)));
    }
    return ~crc;
}
