// The widest real type WebAssembly computes in: it has IEEE single and
// double only (its long double is a 128-bit format done in software, far
// too slow for a frame). See hw/x86/platform/wide_real.h.
#pragma once

using wide_real = double;
