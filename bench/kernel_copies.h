/* SPDX-License-Identifier: BSD-2-Clause */
// The routine and the byte loop as a kernel builds them, at -O2 with the
// kernel flags, each as four copies 0, 16, 32 and 48 bytes into a 64-byte
// line of code (placed.cpp): what the cold calls and the line count compare.
#ifndef VORN_BENCH_KERNEL_COPIES_H
#define VORN_BENCH_KERNEL_COPIES_H

#include <stddef.h>

namespace vorn_bench {

using Escape = int (*)(char *, size_t, const char *, size_t, int);

constexpr size_t placements = 4;
constexpr size_t placement_offset[placements] = {0, 16, 32, 48};

struct Placed {
	const char *name;
	Escape at[placements]; // by placement_offset
};

extern const Placed kernel_routine, kernel_byte_loop;

} // namespace vorn_bench

#endif
