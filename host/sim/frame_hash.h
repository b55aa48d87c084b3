// Hashes of what a frame leaves behind, for telling frames apart between
// builds and between runs without keeping the frames themselves.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace sim {

// FNV-1a's step (xor, then multiply by the 64-bit FNV prime) taken over
// 32-bit words instead of bytes, a quarter of the multiplications; size is
// a multiple of 4. Each step is one-to-one in the hash (the prime is odd),
// so a frame differing in a single word always hashes differently.
uint64_t hash_words(const void* data, size_t size);

// The picture on the display: video memory, the DAC's 256 entries and the
// pixel mask.
uint64_t presented_frame_hash();

}  // namespace sim
