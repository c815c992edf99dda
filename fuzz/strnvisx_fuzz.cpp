// SPDX-License-Identifier: BSD-2-Clause
#include "strnvisx_fuzz.h"

#include <stdio.h>
#include <string.h>

#include <memory>

#include "check.h"
#include "guard.h"
#include "reference.h"

#if defined(__SANITIZE_ADDRESS__)
#define VORN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_ASAN 1
#endif
#endif
#ifdef VORN_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace vorn_fuzz {

namespace {

using vorn_test::GuardedPages;

// Bytes between a buffer and its guard page cannot fault; under
// AddressSanitizer they are made to, for the call.  The pages serve the next
// input too, with another placement, so they are made addressable again.
class Gap {
public:
	Gap(unsigned char *p, size_t n) : p_(p), n_(n) { poison(true); }
	~Gap() { poison(false); }
	Gap(const Gap &) = delete;
	Gap &operator=(const Gap &) = delete;

private:
	void poison(bool on)
	{
#ifdef VORN_ASAN
		if (n_ != 0) {
			if (on)
				__asan_poison_memory_region(p_, n_);
			else
				__asan_unpoison_memory_region(p_, n_);
		}
#else
		// Kept for the sanitized build: without it, the gap is only spacing.
		(void)on;
		(void)p_;
		(void)n_;
#endif
	}
	unsigned char *p_;
	size_t n_;
};

struct Placement {
	bool from_start; // against the lower guard page, else the upper
	size_t space;    // bytes between the buffer and that page
};

Placement placement(uint8_t b) { return {(b & 0x10) != 0, b & 15u}; }

// Where n bytes go in pages.
unsigned char *place(const GuardedPages &pages, size_t n, Placement at)
{
	return at.from_start ? pages.first() + at.space : pages.last(n + at.space);
}

// The bytes between them and their guard page.
unsigned char *space_at(const GuardedPages &pages, Placement at)
{
	return at.from_start ? pages.first() : pages.last(at.space);
}

size_t capacity(uint8_t kind, uint8_t param, size_t encoded)
{
	const size_t exact = encoded + 1; // the text and its terminator
	switch (kind & 3) {
	case 0:
		return 0;
	case 1:
		return param & 15u;
	case 2: { // from 4 below the exact fit to 4 above it
		const size_t k = param % 9u;
		if (k >= 4)
			return exact + (k - 4);
		return exact > 4 - k ? exact - (4 - k) : 0;
	}
	default:
		return (param & 1) ? SIZE_MAX : exact + 64u * param;
	}
}

// Pages kept from call to call: mapping and protecting them anew for every
// input would take most of the time.  They grow when an input needs more.
const GuardedPages &pages(std::unique_ptr<GuardedPages> &kept, size_t n)
{
	if (!kept || kept->size() < n)
		kept = std::make_unique<GuardedPages>(n);
	return *kept;
}

} // namespace

void run(const uint8_t *data, size_t size, std::string *out)
{
	uint8_t h[header_size] = {};
	memcpy(h, data, size < header_size ? size : header_size);
	const uint8_t *src_bytes = data + (size < header_size ? size : header_size);
	const size_t slen = size - static_cast<size_t>(src_bytes - data);

	const uint32_t bits = uint32_t{h[0]} | uint32_t{h[1]} << 8 | uint32_t{h[2]} << 16 |
			      uint32_t{h[3]} << 24;
	int flags;
	memcpy(&flags, &bits, sizeof flags); // every bit pattern, the sign bit included

	const vorn_test::Rendering whole = vorn_test::model(src_bytes, slen, SIZE_MAX, flags);
	const size_t dlen = capacity(h[4], h[5], whole.written.size() - 1);
	const vorn_test::Rendering want = vorn_test::model(src_bytes, slen, dlen, flags);

	const Placement src_at = placement(h[6]), dst_at = placement(h[7]);
	static std::unique_ptr<GuardedPages> kept_src, kept_dst;
	const GuardedPages &src_pages = pages(kept_src, slen + src_at.space);
	const GuardedPages &dst_pages = pages(kept_dst, want.written.size() + dst_at.space);
	unsigned char *src = place(src_pages, slen, src_at);
	if (slen != 0)
		memcpy(src, src_bytes, slen);
	const Gap src_gap(space_at(src_pages, src_at), src_at.space);

	// The whole destination mapping holds the sentinel, so a write anywhere
	// but the bytes the model says shows up, as a fault at its edges.  The
	// destination is never read, so the space beside it needs no poison.
	unsigned char *const region = dst_pages.first();
	const size_t region_len = dst_pages.size();
	memset(region, vorn_test::sentinel, region_len);
	unsigned char *dst = place(dst_pages, want.written.size(), dst_at);

	const std::string why =
		vorn_test::call_and_compare(region, region_len, dst, dlen, src, slen, flags, want);
	if (!why.empty()) {
		fprintf(stderr, "strnvisx differs from the model: %s\n", why.c_str());
		__builtin_trap();
	}
	if (out) {
		*out += vorn_test::to_hex(dst, want.written.size());
		*out += want.result == 0 ? " : 0\n" : " : -1\n";
	}
}

} // namespace vorn_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	vorn_fuzz::run(data, size);
	return 0;
}
