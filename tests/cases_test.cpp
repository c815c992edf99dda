// SPDX-License-Identifier: BSD-2-Clause
// The hand-picked cases of cases.h, each with its exact expected bytes and
// result, and the same calls under other capacities and flag bits.
#include <limits.h>
#include <stdint.h>

#include <cstring>

#include <gtest/gtest.h>

#include "cases.h"
#include "check.h"
#include "guard.h"
#include "reference.h"
#include "strnvisx.h"

using namespace vorn_test;

namespace {

TEST(Cases, WriteExactlyTheExpectedBytes)
{
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const Bytes src = from_hex(c.src);
		const Rendering want{from_hex(c.expect), c.result};
		EXPECT_EQ("", run_and_compare(src.data(), src.size(), c.dlen, c.flags, want));
	}
}

TEST(Cases, ModelAgrees)
{
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const Rendering r = model(from_hex(c.src), c.dlen, c.flags);
		EXPECT_EQ(c.expect, to_hex(r.written));
		EXPECT_EQ(c.result, r.result);
	}
}

TEST(Cases, ZeroCapacityWritesNothing)
{
	const Rendering nothing{{}, -1};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const Bytes src = from_hex(c.src);
		EXPECT_EQ("", run_and_compare(src.data(), src.size(), 0, c.flags, nothing));
	}
}

TEST(Cases, OtherFlagBitsChangeNothing)
{
	const int others[] = {0x01, 0x80, 0x10, 0x100, 0x10000, INT_MIN, ~(OCT | TRIM)};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const Bytes src = from_hex(c.src);
		for (int base : {0, OCT, TRIM, OCT | TRIM})
			for (int extra : others)
				EXPECT_EQ("", run_and_compare(src.data(), src.size(), c.dlen,
							      base | extra, model(src, c.dlen, base)));
	}
}

// With a capacity as large as size_t goes, the call must still reason with
// counts: dst is placed so that its text ends right at an inaccessible page,
// so any write past the terminator faults.
TEST(Cases, HugeCapacityWritesOnlyTheText)
{
	const size_t huge[] = {SIZE_MAX, SIZE_MAX - 1, SIZE_MAX / 2 + 1};
	GuardedPages pages(4096);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const Bytes src = from_hex(c.src);
		for (size_t dlen : huge) {
			const Rendering want = model(src, dlen, c.flags);
			ASSERT_EQ(0, want.result);
			unsigned char *dst = pages.last(want.written.size());
			std::memset(dst, sentinel, want.written.size());
			EXPECT_EQ("", call_and_compare(dst, want.written.size(), dst, dlen, src.data(),
						       src.size(), c.flags, want));
		}
	}
}

} // namespace
