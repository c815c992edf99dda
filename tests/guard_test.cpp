// SPDX-License-Identifier: BSD-2-Clause
// Buffers placed against inaccessible pages: a byte read or written outside
// src[0..slen) or dst[0..dlen) faults and fails the test at once.
#include <gtest/gtest.h>

#include <cstring>

#include "check.h"
#include "constants.h"
#include "guard.h"
#include "reference.h"
#include "strnvisx.h"

using namespace vorn_test;

namespace {

// Sources of every kind and of many lengths, pad at the ends included.
std::vector<Bytes> sources()
{
	std::vector<Bytes> all = {
		{},
		from_hex("00 20 ff 00 20 ff 00 20 ff"),
		from_hex("20 20 61 5c 0a 80 ff 20 00"),
		from_hex("5c 5c 5c 5c 5c 5c 5c 5c 5c"),
	};
	const char text[] = "The quick brown fox\\jumps over\tthe lazy dog. 0123456789";
	for (size_t len = 1; len < sizeof text; ++len)
		all.emplace_back(text, text + len);
	// Whole words and one byte more or less, in which the word path reads and
	// writes right up to the edge: plain, ending in an escape, pad only, and
	// text between pad.
	constexpr size_t W = word_size;
	const unsigned char pads[] = {0x00, 0x20, 0xff};
	for (size_t words = 1; words <= 12; ++words)
		for (size_t len : {words * W - 1, words * W, words * W + 1}) {
			// The escape appended rather than written over the last byte:
			// GCC at -O2 -g cannot see len > 0 and warns of a store to
			// back() of an empty vector (-Wstringop-overflow).
			Bytes plain(len, 'x'), escaped(len - 1, 'y'), pad(len, 0), framed(len, 'z');
			escaped.push_back(0x01);
			for (size_t i = 0; i < len; ++i)
				pad[i] = pads[i % 3];
			for (size_t i = 0; i < len && i < W + 1; ++i)
				framed[i] = framed[len - 1 - i] = i % 2 ? 0x20 : 0xff;
			all.insert(all.end(), {plain, escaped, pad, framed});
		}
	return all;
}

// src ends exactly where an inaccessible page begins, or starts right after one.
TEST(GuardPages, SourceAtEitherEdge)
{
	GuardedPages pages(4096);
	for (const Bytes &src : sources()) {
		for (unsigned char *at : {pages.last(src.size()), pages.first()}) {
			if (!src.empty())
				std::memcpy(at, src.data(), src.size());
			for (int flags : all_flags)
				for (size_t dlen : {size_t{1}, src.size(), 4 * src.size() + 1})
					ASSERT_EQ("", run_and_compare(at, src.size(), dlen, flags,
								      model(src, dlen, flags)));
		}
	}
}

// dst[0..dlen) ends exactly where an inaccessible page begins, or starts
// right after one, for every capacity up to what the whole text needs.
TEST(GuardPages, DestinationAtEitherEdge)
{
	GuardedPages pages(4096);
	for (const Bytes &src : sources()) {
		for (int flags : all_flags) {
			const size_t most = model(src, SIZE_MAX, flags).written.size() + 2;
			for (size_t dlen = 1; dlen <= most; ++dlen) {
				for (unsigned char *dst : {pages.last(dlen), pages.first()}) {
					std::memset(dst, sentinel, dlen);
					ASSERT_EQ("", call_and_compare(dst, dlen, dst, dlen, src.data(),
								       src.size(), flags,
								       model(src, dlen, flags)));
				}
			}
		}
	}
}

// With no room at all, the source is not read: here it lies in an
// inaccessible page.
TEST(GuardPages, ZeroCapacityReadsNoSource)
{
	GuardedPages pages(4096);
	const auto *src = reinterpret_cast<const char *>(pages.in_guard());
	char dst[4] = {'x', 'x', 'x', 'x'};
	for (int flags : all_flags) {
		EXPECT_EQ(-1, strnvisx(dst, 0, src, 16, flags));
		EXPECT_EQ(-1, strnvisx(dst, 0, src, 0, flags));
	}
	EXPECT_EQ(0, std::memcmp(dst, "xxxx", 4));
}

// An empty source is not read either, even when it points at a guard page.
TEST(GuardPages, EmptySourceReadsNothing)
{
	GuardedPages pages(4096);
	const unsigned char *at_guard[] = {pages.last(0), pages.in_guard()};
	for (const unsigned char *src : at_guard)
		for (int flags : all_flags)
			ASSERT_EQ("", run_and_compare(src, 0, 8, flags, {{0}, 0}));
}

} // namespace
