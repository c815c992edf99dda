// SPDX-License-Identifier: BSD-2-Clause
#include "reference_core.h"

#include "strnvisx.h"

namespace vorn_test {

namespace {

bool pad(unsigned char b) { return b == 0x00 || b == 0x20 || b == 0xff; }

} // namespace

Unit encode_unit(unsigned char b, int flags)
{
	if ((flags & STRNVISX_OCTAL) && (b < 0x20 || b > 0x7f))
		return {{'\\', static_cast<unsigned char>('0' + b / 64),
			 static_cast<unsigned char>('0' + b / 8 % 8),
			 static_cast<unsigned char>('0' + b % 8)}, 4};
	if (b == '\\')
		return {{'\\', '\\'}, 2};
	return {{b}, 1};
}

Span encoded_span(const unsigned char *src, size_t slen, int flags)
{
	Span s{0, slen};
	if (flags & STRNVISX_TRIM) {
		while (s.first < s.last && pad(src[s.first]))
			++s.first;
		while (s.last > s.first && pad(src[s.last - 1]))
			--s.last;
	}
	return s;
}

size_t encoded_length(const unsigned char *src, size_t slen, int flags)
{
	const Span s = encoded_span(src, slen, flags);
	size_t total = 0;
	for (size_t i = s.first; i < s.last; ++i)
		total += encode_unit(src[i], flags).size();
	return total;
}

Outcome model_into(unsigned char *out, const unsigned char *src, size_t slen, size_t dlen,
		   int flags)
{
	if (dlen == 0)
		return {0, -1};
	const Span s = encoded_span(src, slen, flags);
	const int result = encoded_length(src, slen, flags) <= dlen - 1 ? 0 : -1;

	// The longest run of whole units that fits in dlen bytes.
	size_t n = 0;
	for (size_t i = s.first; i < s.last; ++i) {
		const Unit u = encode_unit(src[i], flags);
		if (n + u.size() > dlen)
			break;
		for (unsigned char b : u)
			out[n++] = b;
	}
	// The terminator follows; if the units filled dst exactly, it takes the
	// place of their last byte.
	if (n == dlen)
		out[n - 1] = 0;
	else
		out[n++] = 0;
	return {n, result};
}

} // namespace vorn_test
