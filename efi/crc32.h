// The CRC-32 of zlib, PNG and Ethernet (reflected, polynomial 0xEDB88320),
// the sum tools/mkimage.py records with each program.
#pragma once
#include <stddef.h>
#include <stdint.h>

uint32_t crc32(const uint8_t* bytes, size_t count);
