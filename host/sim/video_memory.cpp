#include "hw/video_memory.h"

namespace {
// Mode 13h's 64 000 bytes, as the 32-bit words the tick copies.
uint32_t video_words[VIDEO_MEMORY_BYTES / 4];
}  // namespace

uint32_t* const video_memory = video_words;
