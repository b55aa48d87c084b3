#pragma once
#include <stdint.h>

constexpr int FAREWELL_MESSAGE_BYTES = 922;  // 921 characters and a zero byte

extern const uint8_t farewell_message[FAREWELL_MESSAGE_BYTES];
