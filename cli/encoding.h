/* SPDX-License-Identifier: BSD-2-Clause */
// What the tool must know of the routine's encoding to size, cut, trim and
// undo its text: the routine's result carries no length, so the tool works
// these out itself.  The tests hold every one of them against the library.
#ifndef VORN_CLI_ENCODING_H
#define VORN_CLI_ENCODING_H

#include <stddef.h>
#include <stdint.h>

#include "vorn.h"

namespace vorn_cli {

// The bytes the trimming drops from both ends of a source.
inline bool is_pad(unsigned char b) { return b == 0x00 || b == 0x20 || b == 0xff; }

// The bytes that the octal option writes as an escape.
inline bool escapes_octal(unsigned char b) { return b < 0x20 || b > 0x7f; }

// An escape: a backslash and this many octal digits, most significant first,
// the first of them 0 to 3.
constexpr size_t octal_digits = 3;

// How many bytes the unit of b takes under flags.
inline size_t unit_length(unsigned char b, int flags)
{
	if ((flags & STRNVISX_OCTAL) != 0 && escapes_octal(b))
		return 1 + octal_digits;
	return b == '\\' ? 2 : 1;
}

// The length of the complete encoding of p[0..n) under flags, trimming
// aside: what a destination needs, less its terminator.
uint64_t encoded_length(const unsigned char *p, size_t n, int flags);

// The length of the text that a destination of dlen bytes holds when the
// encoding of p[0..n) does not fit in it: whole units while they fit, and
// when they fill it exactly, the terminator takes the last byte.
size_t cut_length(const unsigned char *p, size_t n, int flags, size_t dlen);

} // namespace vorn_cli

#endif
