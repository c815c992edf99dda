#include "reference.h"

#include "strnvisx.h"

namespace vorn_test {

namespace {

bool pad(unsigned char b) { return b == 0x00 || b == 0x20 || b == 0xff; }

} // namespace

std::vector<Unit> encode_units(const unsigned char *src, size_t slen, int flags)
{
	size_t first = 0, last = slen; // the bytes [first, last) are encoded
	if (flags & STRNVISX_TRIM) {
		while (first < last && pad(src[first]))
			++first;
		while (last > first && pad(src[last - 1]))
			--last;
	}
	std::vector<Unit> units;
	units.reserve(last - first);
	for (size_t i = first; i < last; ++i) {
		const unsigned b = src[i];
		if ((flags & STRNVISX_OCTAL) && (b < 0x20 || b > 0x7f))
			units.push_back({{'\\', static_cast<unsigned char>('0' + b / 64),
					  static_cast<unsigned char>('0' + b / 8 % 8),
					  static_cast<unsigned char>('0' + b % 8)}, 4});
		else if (b == '\\')
			units.push_back({{'\\', '\\'}, 2});
		else
			units.push_back({{static_cast<unsigned char>(b)}, 1});
	}
	return units;
}

Rendering model(const unsigned char *src, size_t slen, size_t dlen, int flags)
{
	if (dlen == 0)
		return {{}, -1};
	const std::vector<Unit> units = encode_units(src, slen, flags);

	size_t total = 0;
	for (const Unit &u : units)
		total += u.size();

	Rendering r{{}, total <= dlen - 1 ? 0 : -1};
	// The longest run of whole units that fits in dlen bytes.
	for (const Unit &u : units) {
		if (r.written.size() + u.size() > dlen)
			break;
		r.written.insert(r.written.end(), u.begin(), u.end());
	}
	// The terminator follows; if the units filled dst exactly, it takes the
	// place of their last byte.
	if (r.written.size() == dlen)
		r.written.back() = 0;
	else
		r.written.push_back(0);
	return r;
}

} // namespace vorn_test
