/* SPDX-License-Identifier: BSD-2-Clause */
// The baseline: the same encoding, one byte at a time, as most escaping
// routines are written.  Built with the routine's own flags, and kept
// apart from the routine's byte core, which it resembles, so that a change
// to the routine never moves the bar the routine is measured against.
#ifndef VORN_BENCH_BYTE_LOOP_H
#define VORN_BENCH_BYTE_LOOP_H

#include <stddef.h>

extern "C" int byte_loop_strnvisx(char *dst, size_t dlen, const char *src, size_t slen,
				  int flags);

#endif
