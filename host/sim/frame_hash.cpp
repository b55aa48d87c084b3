/*
 * Condenses a frame into one 64-bit number. Both public functions start add_words from the same
 * basis; presented_frame_hash chains two calls, passing the first hash on as the start of the
 * second, so video memory and palette share one result.
 */
#include "host/sim/frame_hash.h"

#include <string.h>

#include "host/sim/vga.h"
#include "hw/video_memory.h"

namespace sim {

namespace {
constexpr uint64_t FNV_OFFSET_BASIS = 0xcbf29ce484222325ull;
constexpr uint64_t FNV_PRIME = 0x100000001b3ull;

uint64_t add_words(uint64_t hash, const void* data, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // One to three bytes left over at the end would be skipped.
    for (size_t i = 0; i + 4 <= size; i += 4) {
        uint32_t word;
        memcpy(&word, bytes + i, sizeof word);
        hash = (hash ^ word) * FNV_PRIME;
    }
    return hash;
}
}  // namespace

uint64_t hash_words(const void* data, size_t size) { return add_words(FNV_OFFSET_BASIS, data, size); }

uint64_t presented_frame_hash() {
    // The DAC's 768 bytes and the mask, padded to whole words.
    uint8_t palette[DAC_ENTRIES * 3 + 4] = {};
    memcpy(palette, vga.dac, DAC_ENTRIES * 3);
    palette[DAC_ENTRIES * 3] = vga.pixel_mask;
    uint64_t hash = add_words(FNV_OFFSET_BASIS, video_memory, VIDEO_MEMORY_BYTES);
    return add_words(hash, palette, sizeof palette);
}

}  // namespace sim
