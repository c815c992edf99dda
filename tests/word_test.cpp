// SPDX-License-Identifier: BSD-2-Clause
// The word primitives of strnvisx_word.h as this target compiles them, against
// what each byte needs.  prove_words.py proves restated copies of the same
// formulas against the same per-byte claims, for every word; this checks that
// the helpers the routine calls still are those formulas, with this target's
// word size and byte order, on the words where a borrow or a carry between
// bytes would show a difference.
//
// Helpers checked: escape_bits, maybe_backslash_bits, printable_marks,
// pad_misfits, nul_or_space_only, first_low, lowest_marked, store_unit,
// load_aligned and misalignment.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "strnvisx_word.h"

using namespace strnvisx_word;

namespace {

// What each byte is, from the routine's contract alone.
bool needs_escape(byte b, bool octal) { return b == 0x5c || (octal && (b < 0x20 || b > 0x7f)); }
bool is_pad(byte b) { return b == 0x00 || b == 0x20 || b == 0xff; }

constexpr size_t none = W; // no such byte

// Byte i of w as a number, the lowest 0, and the byte that holds memory
// byte i of a loaded word.
byte lane(word w, size_t i) { return static_cast<byte>(w >> (8 * i)); }
byte at(word w, size_t i) { return lane(w, STRNVISX_BIG_ENDIAN ? W - 1 - i : i); }

// Neighbours from every class a borrow or a carry treats apart: around the
// backslash, the octal edges, the top bit and the pad bytes.
constexpr byte classes[] = {0x00, 0x01, 0x1f, 0x20, 0x21, 0x5b, 0x5c, 0x5d, 0x61,
			    0x7e, 0x7f, 0x80, 0x9f, 0xa0, 0xdc, 0xdf, 0xfe, 0xff};

std::string bytes(const byte *m)
{
	std::string s;
	char hex[4];
	for (size_t i = 0; i < W; ++i) {
		std::snprintf(hex, sizeof hex, i ? " %02x" : "%02x", m[i]);
		s += hex;
	}
	return s;
}

// The other bytes of a word: plain, pad or both, or a byte to escape.
constexpr byte fillers[] = {0x61, 0x20, 0x00, 0xff};

// Calls check on every word, as bytes in memory order and as loaded, that has each byte
// value in each lane with a byte of every class below it and above it (every
// pair of the two) and one filler in all other lanes.  The first complaint
// stops the sweep and is returned with the word.
template <typename Check> std::string for_each_edge_word(Check check)
{
	constexpr size_t n = sizeof classes;
	byte m[W];
	for (size_t k = 0; k < sizeof fillers * W * 256 * n * n; ++k) {
		// k counts through (filler, lane, value, below, above), above fastest.
		const size_t hi = k % n, lo = k / n % n, v = k / (n * n) % 256;
		const size_t i = k / (n * n * 256) % W, filler = k / (n * n * 256 * W);
		// The lowest lane has nothing below it, the highest nothing above.
		if ((i == 0 && lo != 0) || (i == W - 1 && hi != 0))
			continue;
		for (size_t j = 0; j < W; ++j)
			m[j] = fillers[filler];
		m[i] = static_cast<byte>(v);
		if (i > 0)
			m[i - 1] = classes[lo];
		if (i + 1 < W)
			m[i + 1] = classes[hi];
		const std::string why = check(m, load_word(m));
		if (!why.empty())
			return "bytes " + bytes(m) + ": " + why;
	}
	return {};
}

template <typename Pred> size_t first_where(const byte *m, Pred p)
{
	for (size_t i = 0; i < W; ++i)
		if (p(m[i]))
			return i;
	return none;
}

template <typename Pred> size_t lowest_where(word w, Pred p)
{
	for (size_t i = 0; i < W; ++i)
		if (p(lane(w, i)))
			return i;
	return none;
}

// escape_bits: zero in the marks exactly when no byte needs an escape, and
// its lowest mark on the lowest byte that does, on the word as loaded and on
// it with its first byte lowest, where that byte is the first in memory;
// maybe_backslash_bits: zero only when no byte does without octal, for one
// word and ORed with a plain one, as a block is tested.
template <bool Octal> std::string escape_tests_right(const byte *m, word w)
{
	static const word plain = load_word(reinterpret_cast<const byte *>("abcdefgh"));
	const auto escaped = [](byte b) { return needs_escape(b, Octal); };
	const word bits = escape_bits<Octal>(w) & highs;
	const size_t lowest = lowest_where(w, escaped);
	if (lowest == none)
		return bits == 0 ? "" : "escape bits without a byte to escape";
	if (bits == 0)
		return "no escape bit, yet byte " + std::to_string(lowest) + " needs an escape";
	if (lowest_where(bits, [](byte b) { return b != 0; }) != lowest)
		return "lowest escape bit not on the lowest byte to escape";
	const word first = escape_bits<Octal>(first_low(w)) & highs;
	if (lowest_marked(first) != first_where(m, escaped))
		return "lowest mark of the first-low word at byte " + std::to_string(lowest_marked(first)) +
		       ", first byte to escape in memory at " + std::to_string(first_where(m, escaped));
	if (!Octal && ((maybe_backslash_bits(plain) | maybe_backslash_bits(w)) & highs) == 0)
		return "a backslash, yet maybe_backslash_bits says none";
	return {};
}

TEST(WordPrimitives, EscapeBitsWithoutOctal) { EXPECT_EQ("", for_each_edge_word(escape_tests_right<false>)); }

TEST(WordPrimitives, EscapeBitsWithOctal) { EXPECT_EQ("", for_each_edge_word(escape_tests_right<true>)); }

// Exact per byte: the mark or the misfit of each byte and nothing else.
std::string marks_exact(const byte *m, word w)
{
	const word printable = printable_marks(first_low(w)), misfits = pad_misfits(w);
	for (size_t i = 0; i < W; ++i) {
		if (lane(printable, i) != (m[i] >= 0x20 && m[i] <= 0x7f ? 0x80 : 0))
			return "printable_marks wrong at byte " + std::to_string(i);
		if ((at(misfits, i) != 0) != !is_pad(m[i]))
			return "pad_misfits wrong at byte " + std::to_string(i);
	}
	const bool only = first_where(m, [](byte b) { return b != 0x00 && b != 0x20; }) == none;
	if (nul_or_space_only(w) != only)
		return only ? "only NUL and space, yet nul_or_space_only says no"
			    : "nul_or_space_only, yet another byte";
	return {};
}

TEST(WordPrimitives, MarksExact) { EXPECT_EQ("", for_each_edge_word(marks_exact)); }

// On this target's word: every nonzero mark word, as memory holds it,
// against its first marked byte.
TEST(WordPrimitives, LowestMarkedEveryPattern)
{
	for (unsigned p = 1; p < (1u << W); ++p) {
		byte m[W];
		for (size_t i = 0; i < W; ++i)
			m[i] = (p >> i) & 1 ? byte{0x80} : byte{0};
		ASSERT_EQ(lowest_marked(first_low(load_word(m))), first_where(m, [](byte b) { return b != 0; }))
			<< "pattern " << p;
	}
}

// A unit's bytes land in memory in order, the lowest first; an aligned load
// is the same word as an unaligned one.
TEST(WordPrimitives, StoresAndLoadsInMemoryOrder)
{
	byte m[6] = {0xa5, 0xa5, 0xa5, 0xa5, 0xa5, 0xa5};
	store_unit(m + 1, 0x3433325cu);
	EXPECT_EQ(std::string(reinterpret_cast<char *>(m), 6), "\xa5\\234\xa5");
	alignas(sizeof(word)) byte a[2 * W];
	for (size_t i = 0; i < sizeof a; ++i)
		a[i] = static_cast<byte>(i + 1);
	EXPECT_EQ(misalignment(a), 0u);
	EXPECT_EQ(misalignment(a + 3), 3 % W);
	EXPECT_EQ(load_aligned(a + W), load_word(a + W));
}

} // namespace
