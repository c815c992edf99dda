// SPDX-License-Identifier: BSD-2-Clause
// The checks the boot test's module runs, in whatever context calls them:
// the cases table, every byte value, and random calls, each compared with
// the project's freestanding reference model.  Everything a check touches
// is in its context, so a kthread on each CPU and the interrupt handlers
// that preempt them run checks at the same time.  No library: the object
// links into the module beside the routine's, built with the same flags.
//
// A source is placed against either end of its vmalloc'd area, so that a
// byte read past either end of it faults on a guard page.  A destination
// is placed so that its last writable byte is followed by LMTEST_MARGIN
// sentinel bytes, up to the end of its area; bytes in front of it and
// bytes the call may but must not write hold the sentinel too.
#include "checks.h"

#include <stdint.h>

#include "cases.h"
#include "constants.h"
#include "reference_core.h"
#include "strnvisx.h"

using namespace vorn_test;

namespace {

constexpr unsigned char sentinel = 0xa5;

// A small generator of 64-bit values (splitmix64), in general registers.
uint64_t next(lmtest_context &c)
{
	uint64_t z = (c.random_state += 0x9e3779b97f4a7c15u);
	z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
	z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
	return z ^ (z >> 31);
}

// The top half of the next value: the remainders below divide 32-bit
// values, which every architecture does in an instruction or two, where a
// 64-bit one would call the compiler's runtime (__umoddi3, __aeabi_uldivmod)
// on a 32-bit kernel, which has none; and so the calls are the same on
// every architecture.
uint32_t next32(lmtest_context &c) { return static_cast<uint32_t>(next(c) >> 32); }

// A value in [0, n), 0 < n < 2^32; the slight bias does not matter here.
size_t below(lmtest_context &c, size_t n)
{
	return next32(c) % static_cast<uint32_t>(n);
}

unsigned char *place_source(lmtest_context &c, size_t n, bool at_end)
{
	return at_end ? c.source + LMTEST_SOURCE_AREA - n : c.source;
}

struct Call {
	const char *phase;
	unsigned long index;
	const unsigned char *src;
	size_t slen, dlen;
	int flags;
};

void failed(lmtest_context &c, const Call &call, const char *what, long at = 0,
	    unsigned got = 0, unsigned want = 0)
{
	++c.failed;
	const lmtest_failure f{call.phase, what, call.index, call.flags, call.slen, call.dlen,
			       at, got, want, call.src};
	lmtest_report(&c, &f);
}

// Calls strnvisx and compares what it did with the expected bytes and
// result; false when it differed.
bool check(lmtest_context &c, const Call &call, const unsigned char *expect, size_t written,
	   int result)
{
	constexpr size_t most = LMTEST_DEST_AREA - 2 * LMTEST_MARGIN;
	const size_t writable = call.dlen <= most ? call.dlen : written;
	unsigned char *const end = c.dest + LMTEST_DEST_AREA;
	unsigned char *const dst = end - LMTEST_MARGIN - writable;
	for (unsigned char *p = dst - LMTEST_MARGIN; p != end; ++p)
		*p = sentinel;

	c.in_call = 1;
	const int got = strnvisx(reinterpret_cast<char *>(dst), call.dlen,
				 reinterpret_cast<const char *>(call.src), call.slen, call.flags);
	c.in_call = 0;

	if (got != result) {
		failed(c, call, "wrong result", 0, static_cast<unsigned>(got),
		       static_cast<unsigned>(result));
		return false;
	}
	for (size_t i = 0; i < written; ++i)
		if (dst[i] != expect[i]) {
			failed(c, call, "wrong byte", static_cast<long>(i), dst[i], expect[i]);
			return false;
		}
	for (size_t i = written; i < writable; ++i)
		if (dst[i] != sentinel) {
			failed(c, call, "written past the text", static_cast<long>(i), dst[i], sentinel);
			return false;
		}
	for (size_t i = 0; i < LMTEST_MARGIN; ++i)
		if (dst[writable + i] != sentinel) {
			failed(c, call, "written past dst", static_cast<long>(writable + i),
			       dst[writable + i], sentinel);
			return false;
		}
	for (size_t i = 1; i <= LMTEST_MARGIN; ++i)
		if (dst[-static_cast<ptrdiff_t>(i)] != sentinel) {
			failed(c, call, "written in front of dst", -static_cast<long>(i),
			       dst[-static_cast<ptrdiff_t>(i)], sentinel);
			return false;
		}
	++c.passed;
	return true;
}

void check_against_model(lmtest_context &c, const Call &call)
{
	const Outcome o = model_into(c.want, call.src, call.slen, call.dlen, call.flags);
	check(c, call, c.want, o.written, o.result);
}

constexpr bool both_ends[] = {false, true};

// Sources of a few kinds, since uniform bytes alone would seldom end in a
// run of pad or hold dense backslashes.
void fill_source(lmtest_context &c, unsigned char *src, size_t slen)
{
	static const unsigned char special[] = {0x5c, 0x0a, 0x00, 0xff, 0x80, 0x1f, 0x7f, 0x20};
	static const unsigned char pads[] = {0x00, 0x20, 0xff};
	const uint32_t kind = next32(c) % 4;
	for (size_t i = 0; i < slen; ++i) {
		const uint32_t r = next32(c);
		if (kind == 0)
			src[i] = static_cast<unsigned char>(r);
		else if (kind == 3 || r % 16 == 0)
			src[i] = special[(r >> 8) % sizeof special];
		else
			src[i] = static_cast<unsigned char>(0x20 + (r >> 8) % 0x5f);
	}
	if (kind == 2 && slen != 0) {
		// Pad runs at both ends, of any length up to the whole source.
		const size_t head = below(c, slen + 1), tail = below(c, slen + 1);
		for (size_t i = 0; i < head; ++i)
			src[i] = pads[below(c, sizeof pads)];
		for (size_t i = slen - tail; i < slen; ++i)
			src[i] = pads[below(c, sizeof pads)];
	}
}

// Short sources most of the time, where the routine's paths change most,
// and any length up to the longest otherwise.
size_t pick_length(lmtest_context &c)
{
	return next32(c) % 2 ? below(c, 32) : below(c, LMTEST_LONGEST_SOURCE + 1);
}

// Capacities from 0 to four bytes a source byte and two more, most of them
// around the exact fit (the text and its NUL), where a call ends inside a
// unit, on a unit's boundary or with room to spare; and SIZE_MAX.
size_t pick_capacity(lmtest_context &c, size_t slen, size_t exact)
{
	const uint32_t r = next32(c) % 16;
	if (r == 0)
		return SIZE_MAX;
	const size_t most = 4 * slen + 2;
	if (r < 9) {
		const size_t under = below(c, 9);
		const size_t dlen = (under <= exact ? exact - under : 0) + below(c, 3);
		return dlen <= most ? dlen : most;
	}
	return below(c, most + 1);
}

} // namespace

extern "C" void lmtest_run_cases(lmtest_context *c)
{
	const int other_bits[] = {0x01, 0x80, 0x10, 0x100, 0x10000, INT32_MIN, ~(OCT | TRIM)};
	const size_t huge[] = {SIZE_MAX, SIZE_MAX - 1, SIZE_MAX / 2 + 1};
	unsigned long index = 0;
	for (const Case &k : cases) {
		unsigned char bytes[longest_case()], expect[longest_case()];
		const size_t slen = from_hex(k.src, bytes);
		const size_t elen = from_hex(k.expect, expect);

		// The model built for the kernel must agree with the table too.
		const Outcome o = model_into(c->want, bytes, slen, k.dlen, k.flags);
		bool same = o.written == elen && o.result == k.result;
		for (size_t i = 0; same && i < elen; ++i)
			same = c->want[i] == expect[i];
		if (!same)
			failed(*c, {"cases table", index, bytes, slen, k.dlen, k.flags},
			       "the model disagrees with the table");

		for (bool at_end : both_ends) {
			unsigned char *src = place_source(*c, slen, at_end);
			for (size_t i = 0; i < slen; ++i)
				src[i] = bytes[i];
			check(*c, {k.what, index++, src, slen, k.dlen, k.flags}, expect, elen, k.result);
			check_against_model(*c, {"cases table, no room", index++, src, slen, 0, k.flags});
			for (size_t dlen : huge)
				check_against_model(*c, {"cases table, huge capacity", index++, src, slen,
							 dlen, k.flags});
			for (int extra : other_bits)
				check(*c, {"cases table, other flag bits", index++, src, slen, k.dlen,
					   k.flags | extra},
				      expect, elen, k.result);
		}
	}
}

extern "C" void lmtest_run_single_bytes(lmtest_context *c)
{
	unsigned long index = 0;
	for (unsigned b = 0; b < 256; ++b)
		for (int flags : all_flags)
			for (bool at_end : both_ends) {
				unsigned char *src = place_source(*c, 1, at_end);
				*src = static_cast<unsigned char>(b);
				const size_t exact = encoded_length(src, 1, flags) + 1;
				for (size_t dlen = 0; dlen <= exact + 1; ++dlen)
					check_against_model(*c, {"single byte", index++, src, 1, dlen, flags});
				check_against_model(*c, {"single byte", index++, src, 1, SIZE_MAX, flags});
			}
}

extern "C" void lmtest_run_random(lmtest_context *c, const char *phase, unsigned long calls)
{
	for (unsigned long index = 0; index < calls; ++index) {
		const size_t slen = pick_length(*c);
		unsigned char *src = place_source(*c, slen, next(*c) & 1);
		fill_source(*c, src, slen);
		int flags = all_flags[below(*c, 4)];
		if (below(*c, 8) == 0)
			flags |= static_cast<int>(static_cast<uint32_t>(next(*c))) & ~(OCT | TRIM);
		const size_t dlen = pick_capacity(*c, slen, encoded_length(src, slen, flags) + 1);
		check_against_model(*c, {phase, index, src, slen, dlen, flags});
	}
}
