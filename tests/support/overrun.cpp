// SPDX-License-Identifier: BSD-2-Clause
// The counter-checks' strnvisx, in the Linux module and in the test kernels:
// the routine itself, which the build compiles for them under another name
// (strnvisx_sound), and then one byte written past dst in a rare case: a
// source of 77 or 205 bytes, or any length 77 above a multiple of 128, under
// STRNVISX_OCTAL.  The boot test and the test kernels must see it, or they
// would not see the routine do the same; the kernels place dst so that the
// byte lies on the unmapped page after it.
#include <stddef.h>

#include "strnvisx.h"

extern "C" int strnvisx_sound(char *dst, size_t dlen, const char *src, size_t slen, int flags);

extern "C" int strnvisx(char *dst, size_t dlen, const char *src, size_t slen, int flags)
{
	const int result = strnvisx_sound(dst, dlen, src, slen, flags);
	if (dlen != 0 && dlen < 4096 && slen % 128 == 77 && (flags & STRNVISX_OCTAL) != 0)
		dst[dlen] = 0;
	return result;
}
