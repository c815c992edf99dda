// SPDX-License-Identifier: BSD-2-Clause
#include "encoding.h"

namespace vorn_cli {

namespace {

// The backslashes of p[0..n), and with the octal option the bytes it
// escapes.  This runs over every byte the tool renders, so it is written
// for the vectoriser: branch-free, with byte counters over runs too short
// for them to overflow, and without the escapes' count where it is not
// wanted.
template <bool octal> uint64_t grown_by(const unsigned char *p, size_t n)
{
	constexpr size_t run = 240; // a multiple of any vector's width, below 256
	uint64_t backslashes = 0;
	uint64_t escapes = 0;
	for (size_t i = 0; i < n;) {
		const size_t m = n - i < run ? n - i : run;
		unsigned char bs = 0;
		unsigned char es = 0;
		// cppcheck-suppress knownConditionTrueFalse ; it takes m for 0, which it never is here
		for (size_t k = 0; k < m; k++) {
			const unsigned char b = p[i + k];
			bs = static_cast<unsigned char>(bs + (b == '\\' ? 1 : 0));
			if constexpr (octal)
				es = static_cast<unsigned char>(es + (escapes_octal(b) ? 1 : 0));
		}
		backslashes += bs;
		escapes += es;
		i += m;
	}
	// Under the octal option an escape takes octal_digits bytes more and a
	// backslash one more; otherwise only the backslash grows.
	return octal_digits * escapes + backslashes;
}

} // namespace

uint64_t encoded_length(const unsigned char *p, size_t n, int flags)
{
	return n + ((flags & STRNVISX_OCTAL) != 0 ? grown_by<true>(p, n) : grown_by<false>(p, n));
}

size_t cut_length(const unsigned char *p, size_t n, int flags, size_t dlen)
{
	if (dlen == 0)
		return 0;
	size_t pos = 0;
	for (size_t i = 0; i < n; i++) {
		const size_t unit = unit_length(p[i], flags);
		if (unit > dlen - pos)
			break;
		pos += unit;
	}
	return pos == dlen ? dlen - 1 : pos;
}

} // namespace vorn_cli
