#include "strnvisx.h"

namespace {

using byte = unsigned char;

constexpr byte backslash = 0x5c;

// NUL, space and 0xff: clearing the space bit leaves zero, or all bits are set.
inline bool is_pad(byte b) { return (b & 0xdfu) == 0 || b == 0xff; }

inline bool needs_octal(byte b) { return b < 0x20 || b > 0x7f; }

inline byte octal_digit(unsigned v) { return static_cast<byte>('0' + (v & 7u)); }

} // namespace

extern "C" int strnvisx(char *dst, size_t dlen, const char *src, size_t slen, int flags)
{
	if (dlen == 0)
		return -1;

	// Everything below works on unsigned bytes, whatever the signedness of
	// plain char.  The ends of both buffers are kept as counts (n, room), never
	// as pointers, so a dlen as large as SIZE_MAX is just a large count.
	byte *d = reinterpret_cast<byte *>(dst);
	const byte *s = reinterpret_cast<const byte *>(src);
	size_t n = slen;     // source bytes still to encode, from s on
	size_t room = dlen;  // bytes of dst not yet written, from d on
	const bool octal = (flags & STRNVISX_OCTAL) != 0;

	if (flags & STRNVISX_TRIM) {
		while (n != 0 && is_pad(s[0])) {
			++s;
			--n;
		}
		// s[0] is not a pad byte now (or n is 0), so this stops at s[0].
		while (n != 0 && is_pad(s[n - 1]))
			--n;
	}

	// A unit is begun only when all of it fits; the terminator is placed at
	// out, after the pass.
	for (; n != 0; ++s, --n) {
		const byte b = s[0];
		if (octal && needs_octal(b)) {
			if (room < 4)
				goto out;
			d[0] = backslash;
			d[1] = octal_digit(b >> 6u);
			d[2] = octal_digit(b >> 3u);
			d[3] = octal_digit(b);
			d += 4;
			room -= 4;
		} else if (b == backslash) {
			if (room < 2)
				goto out;
			d[0] = backslash;
			d[1] = backslash;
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
	// The units filled dst exactly: room started above 0, so at least one byte
	// was written, and the terminator takes the place of the last of them.
	d[-1] = 0;
	return -1;
}
