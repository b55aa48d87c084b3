#include "hw/video_memory.h"

// The VGA's graphics window in mode 13h, identity-mapped (paging is off).
uint32_t* const video_memory = reinterpret_cast<uint32_t*>(0xA0000);
