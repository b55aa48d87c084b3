// The compiler may turn record copies and clears into calls to these, even
// in a freestanding build; this file must not be compiled into such calls
// itself (-fno-builtin, see efi/efi.cmake).
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
    uint8_t* d = static_cast<uint8_t*>(destination);
    const uint8_t* s = static_cast<const uint8_t*>(source);
    for (size_t i = 0; i < count; ++i) d[i] = s[i];
    return destination;
}

void* memset(void* destination, int value, size_t count) {
    uint8_t* d = static_cast<uint8_t*>(destination);
    for (size_t i = 0; i < count; ++i) d[i] = uint8_t(value);
    return destination;
}
}
