// SPDX-License-Identifier: BSD-2-Clause
#include "reference.h"

namespace vorn_test {

std::vector<Unit> encode_units(const unsigned char *src, size_t slen, int flags)
{
	const Span s = encoded_span(src, slen, flags);
	std::vector<Unit> units;
	units.reserve(s.last - s.first);
	for (size_t i = s.first; i < s.last; ++i)
		units.push_back(encode_unit(src[i], flags));
	return units;
}

Rendering model(const unsigned char *src, size_t slen, size_t dlen, int flags)
{
	if (dlen == 0)
		return {{}, -1};
	// dlen may be as large as size_t goes; the text needs far less.
	const size_t whole = encoded_length(src, slen, flags) + 1;
	Rendering r{Bytes(dlen < whole ? dlen : whole), 0};
	const Outcome o = model_into(r.written.data(), src, slen, dlen, flags);
	r.written.resize(o.written);
	r.result = o.result;
	return r;
}

} // namespace vorn_test
