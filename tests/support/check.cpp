// SPDX-License-Identifier: BSD-2-Clause
#include "check.h"

#include <stdint.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>

#include "strnvisx.h"

namespace vorn_test {

namespace {

// Three layers share the work: against_model computes the expected rendering and places the
// source, run_and_compare lays out a sentinel-filled destination, and call_and_compare makes the
// call and checks the whole region. An empty string travels up as success, while a failure text
// gains its context on the way. Source and destination live in separate per-thread buffers, so
// they never overlap.
constexpr size_t spare = 16; // sentinel bytes on each side of dst

// A buffer reused from call to call; its data starts on a 16-byte boundary.
unsigned char *scratch(std::vector<unsigned char> &v, size_t n)
{
	// The extra 16 bytes cover the largest shift to a boundary, 15. Growing may move the data, so
	// a pointer from an earlier call on the same vector is then stale.
	if (v.size() < n + 16)
		v.resize(n + 16);
	const uintptr_t p = reinterpret_cast<uintptr_t>(v.data());
	// An address with remainder 8 moves up 8; the outer % 16 turns the 16 of an aligned address
	// into 0.
	return v.data() + ((16 - p % 16) % 16);
}

std::string describe(const unsigned char *src, size_t slen, size_t dlen, int flags)
{
	char f[16];
	std::snprintf(f, sizeof f, "%#x", static_cast<unsigned>(flags));
	return "src [" + to_hex(src, slen) + "] dlen " + std::to_string(dlen) + " flags " + f + ": ";
}

} // namespace

std::string call_and_compare(unsigned char *region, size_t region_len, unsigned char *dst,
			     size_t dlen, const unsigned char *src, size_t slen, int flags,
			     const Rendering &want)
{
	const int got = strnvisx(reinterpret_cast<char *>(dst), dlen,
				 reinterpret_cast<const char *>(src), slen, flags);

	std::string why;
	if (got != want.result)
		why += "result " + std::to_string(got) + ", want " + std::to_string(want.result) + "; ";
	// With dlen 0 the model writes nothing, leaving only the result and the sentinels to check.
	if (!want.written.empty() && std::memcmp(dst, want.written.data(), want.written.size()) != 0)
		why += "wrote [" + to_hex(dst, want.written.size()) + "], want [" +
		       to_hex(want.written) + "]; ";
	for (unsigned char *p = region; p != region + region_len; ++p) {
		// Unused room inside dst counts as well: with dlen 8 and 3 bytes wanted, dst[3..8) must
		// still hold the sentinel.
		const bool written = p >= dst && p < dst + want.written.size();
		if (!written && *p != sentinel) {
			why += "byte dst[" + std::to_string(p - dst) + "] changed to " + to_hex(p, 1) +
			       ", but only dst[0.." + std::to_string(want.written.size()) +
			       ") may be written; ";
			break;
		}
	}
	return why.empty() ? why : describe(src, slen, dlen, flags) + why;
}

std::string run_and_compare(const unsigned char *src, size_t slen, size_t dlen, int flags,
			    const Rendering &want, size_t dst_align)
{
	static thread_local std::vector<unsigned char> store;
	const size_t whole = spare + dst_align + dlen + spare;
	unsigned char *buf = scratch(store, whole);
	std::memset(buf, sentinel, whole);
	const std::string why = call_and_compare(buf, whole, buf + spare + dst_align, dlen, src,
						 slen, flags, want);
	return why.empty() ? why : "dst_align " + std::to_string(dst_align) + ", " + why;
}

std::string against_model(const Bytes &src, size_t dlen, int flags, size_t src_align,
			  size_t dst_align)
{
	static thread_local std::vector<unsigned char> store;
	unsigned char *s = scratch(store, src_align + src.size()) + src_align;
	// An empty vector's data() may be null, which memcpy must not get even for zero bytes.
	if (!src.empty())
		std::memcpy(s, src.data(), src.size());
	return run_and_compare(s, src.size(), dlen, flags, model(src, dlen, flags), dst_align);
}

Bytes from_hex(const char *text)
{
	Bytes out;
	char *end = nullptr;
	for (const char *p = text; *p != '\0'; p = end) {
		const unsigned long v = std::strtoul(p, &end, 16);
		// Without digits strtoul leaves end at p, so stopping here keeps trailing blanks from
		// looping forever.
		if (end == p)
			break;
		out.push_back(static_cast<unsigned char>(v));
	}
	return out;
}

std::string to_hex(const unsigned char *p, size_t n)
{
	static const char digits[] = "0123456789abcdef";
	std::string s;
	for (size_t i = 0; i < n; ++i) {
		if (i != 0)
			s += ' ';
		s += digits[p[i] >> 4];
		s += digits[p[i] & 15];
	}
	return s;
}

} // namespace vorn_test
