// The mark of a file that rounds by hand (math/rounding.h says how): such a
// file is compiled without -ffloat-store, which on the x87 would send every
// value through memory once more, and rounds exactly where a plain file
// rounds. The build gives -fno-float-store and HAND_ROUNDED together to the
// files listed in HAND_ROUNDED_SOURCES (CMakeLists.txt) and refuses a
// listed file that does not include this header; a file that includes it
// without being listed does not compile.
#pragma once

#ifndef HAND_ROUNDED
#error "this file rounds by hand: list it in HAND_ROUNDED_SOURCES, which compiles it without -ffloat-store"
#endif
