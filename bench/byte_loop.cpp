// SPDX-License-Identifier: BSD-2-Clause
#include "byte_loop.h"

#include "strnvisx.h"

namespace {

using byte = unsigned char;

// Masking out bit 5 maps both 0x00 and 0x20 to zero, so one test covers NUL and space; 0xff needs
// its own.
inline bool is_pad(byte b) { return (b & 0xdfu) == 0 || b == 0xff; }
inline bool needs_octal(byte b) { return b < 0x20 || b > 0x7f; }
inline byte octal_digit(unsigned v) { return static_cast<byte>('0' + (v & 7u)); }

} // namespace

extern "C" int byte_loop_strnvisx(char *dst, size_t dlen, const char *src, size_t slen,
				  int flags)
{
	if (dlen == 0)
		return -1;
	byte *d = reinterpret_cast<byte *>(dst);
	const byte *s = reinterpret_cast<const byte *>(src);
	size_t n = slen, room = dlen;
	const bool octal = (flags & STRNVISX_OCTAL) != 0;

	if (flags & STRNVISX_TRIM) {
		while (n != 0 && is_pad(s[0])) {
			++s;
			--n;
		}
		while (n != 0 && is_pad(s[n - 1]))
			--n;
	}
	for (; n != 0; ++s, --n) {
		const byte b = s[0];
		if (octal && needs_octal(b)) {
			// 0xe9 becomes \351, four bytes; with three left the loop stops while n is nonzero,
			// which makes the result -1.
			if (room < 4)
				goto out;
			d[0] = '\\';
			d[1] = octal_digit(b >> 6u);
			d[2] = octal_digit(b >> 3u);
			d[3] = octal_digit(b);
			d += 4;
			room -= 4;
		} else if (b == '\\') {
			if (room < 2)
				goto out;
			d[0] = '\\';
			d[1] = '\\';
			d += 2;
			room -= 2;
		} else {
			if (room == 0)
				goto out;
			*d++ = b;
			--room;
		}
	}
out:
	if (room != 0) {
		*d = 0;
		return n == 0 ? 0 : -1;
	}
	// The buffer is full, so the terminator replaces the last byte written, which exists since
	// dlen was nonzero: three plain bytes with dlen 3 leave two.
	d[-1] = 0;
	return -1;
}
