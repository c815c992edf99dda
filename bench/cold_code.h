/* SPDX-License-Identifier: BSD-2-Clause */
// The routine's code made cold before a timed call, as a kernel's is when it
// renders a device string once (x86-64 only: clflush).
#ifndef VORN_BENCH_COLD_CODE_H
#define VORN_BENCH_COLD_CODE_H

#include <x86intrin.h>

extern "C" const char __executable_start[], etext[];

namespace vorn_bench {

// flushed: every line of the program's code flushed from every cache;
// evicted: 2 MiB of other code run, which pushes the routine's code out of L1
// and L2 but not out of a larger last level.
enum class Cold { flushed, evicted };

__attribute__((noinline)) inline void run_other_code()
{
	__asm__ volatile(".rept 2097152 / 8\n\t.byte 0x0f, 0x1f, 0x84, 0x00, 0, 0, 0, 0\n\t.endr");
}

inline void flush_code()
{
	for (const char *p = __executable_start; p < etext; p += 64)
		_mm_clflush(p);
	_mm_mfence();
}

inline void make_cold(Cold how)
{
	if (how == Cold::flushed)
		flush_code();
	else
		run_other_code();
}

} // namespace vorn_bench

#endif
