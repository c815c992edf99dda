// SPDX-License-Identifier: BSD-2-Clause
// The counter-check's strnvisx: the routine itself, which the build
// compiles for this module under another name (strnvisx_sound), and then
// one byte written past dst in a rare case: a source of 77 or 205 bytes,
// or any length 77 above a multiple of 128, under STRNVISX_OCTAL.  The boot
// test must see it, or it would not see the routine do the same.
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
