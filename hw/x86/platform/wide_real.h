// The widest real type the processor computes in at full speed, for the
// few sums that want more than double precision. On x86, the PC's and the
// hosted builds' alike, that is the x87's 80-bit extended format: a 64-bit
// mantissa and a 15-bit exponent. Each platform has its own
// platform/wide_real.h (host/web/platform/ for WebAssembly); its build puts
// the folder above it on the include path.
#pragma once

using wide_real = long double;
