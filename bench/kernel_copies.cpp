// SPDX-License-Identifier: BSD-2-Clause
#include "kernel_copies.h"

// Token pasting turns kernel_strnvisx into kernel_strnvisx_at_0 and so on; C linkage keeps those
// names unmangled for the linker to match.
#define PLACED(f)                                                              \
	extern "C" int f##_at_0(char *, size_t, const char *, size_t, int);   \
	extern "C" int f##_at_16(char *, size_t, const char *, size_t, int);  \
	extern "C" int f##_at_32(char *, size_t, const char *, size_t, int);  \
	extern "C" int f##_at_48(char *, size_t, const char *, size_t, int);
PLACED(kernel_strnvisx)
PLACED(kernel_byte_loop)
#undef PLACED

namespace vorn_bench {

// Entries must follow the order of placement_offset; the extern declaration in the header gives
// this const object external linkage.
const Placed kernel_routine = {
	"strnvisx", {kernel_strnvisx_at_0, kernel_strnvisx_at_16, kernel_strnvisx_at_32, kernel_strnvisx_at_48}};
const Placed kernel_byte_loop = {
	"byte loop",
	{kernel_byte_loop_at_0, kernel_byte_loop_at_16, kernel_byte_loop_at_32, kernel_byte_loop_at_48}};

} // namespace vorn_bench
