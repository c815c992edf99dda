// SPDX-License-Identifier: BSD-2-Clause
// The word primitives of strnvisx_word.h as this target compiles them, against
// what each byte needs.  prove_words.py proves restated copies of the same
// formulas against the same per-byte claims, for every word; this checks that
// the helpers the routine calls still are those formulas, with this target's
// word size and byte order, on the words where a borrow or a carry between
// bytes would show a difference.
//
// Helpers checked: load_word_first_low, escape_marks<false>, escape_marks<true>,
// maybe_backslash, nonzero_marks, not_pad_marks, printable_marks, nul_or_space_only,
// first_marked, last_marked and their generic forms.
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

byte lane(word w, size_t i) { return static_cast<byte>(w >> (8 * i)); }
bool marked(word m, size_t i) { return (lane(m, i) & 0x80) != 0; }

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

// Calls check on every word, as bytes in memory order, that has each byte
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
		const std::string why = check(m, load_word_first_low(m));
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

template <typename Pred> size_t last_where(const byte *m, Pred p)
{
	for (size_t i = W; i-- > 0;)
		if (p(m[i]))
			return i;
	return none;
}

TEST(WordPrimitives, FirstByteLoadedLowest)
{
	byte m[W];
	for (size_t i = 0; i < W; ++i)
		m[i] = static_cast<byte>(0xa1 + i);
	const word w = load_word_first_low(m);
	for (size_t i = 0; i < W; ++i)
		EXPECT_EQ(unsigned{lane(w, i)}, unsigned{m[i]}) << "byte " << i;
}

// Zero exactly when no byte needs an escape, and the first marked byte is the
// first that does: with and without octal, through first_marked as the routine
// finds it.
template <bool Octal> std::string escape_marks_right(const byte *m, word w)
{
	const word marks = escape_marks<Octal>(w);
	const size_t first = first_where(m, [](byte b) { return needs_escape(b, Octal); });
	if ((marks & ~highs) != 0)
		return "escape marks with bits besides the marks";
	if (first == none)
		return marks == 0 ? "" : "escape marks without a byte to escape";
	if (marks == 0)
		return "no escape mark, yet byte " + std::to_string(first) + " needs an escape";
	if (first_marked(marks) != first)
		return "first escape mark at " + std::to_string(first_marked(marks)) +
		       ", first byte to escape at " + std::to_string(first);
	return {};
}

TEST(WordPrimitives, EscapeMarksWithoutOctal)
{
	EXPECT_EQ("", for_each_edge_word(escape_marks_right<false>));
}

TEST(WordPrimitives, EscapeMarksWithOctal)
{
	EXPECT_EQ("", for_each_edge_word(escape_marks_right<true>));
}

// Only a "maybe" when nonzero, but a zero is a promise, for one word and for
// the OR over several, here the word and a plain one.
std::string maybe_backslash_sound(const byte *m, word w)
{
	static const word plain = load_word_first_low(reinterpret_cast<const byte *>("abcdefgh"));
	if (first_where(m, [](byte b) { return b == 0x5c; }) == none)
		return {};
	if ((maybe_backslash(w) & highs) == 0)
		return "a backslash, yet maybe_backslash says none";
	if (((maybe_backslash(plain) | maybe_backslash(w)) & highs) == 0)
		return "a backslash, yet the OR with a plain word says none";
	return {};
}

TEST(WordPrimitives, MaybeBackslashZeroOnlyWithoutOne)
{
	EXPECT_EQ("", for_each_edge_word(maybe_backslash_sound));
}

// Exact per byte: the mark of each byte and nothing else.
std::string marks_exact(const byte *m, word w)
{
	const word nonzero = nonzero_marks(w), not_pad = not_pad_marks(w);
	const word printable = printable_marks(w);
	for (size_t i = 0; i < W; ++i) {
		if (lane(nonzero, i) != (m[i] != 0 ? 0x80 : 0))
			return "nonzero_marks wrong at byte " + std::to_string(i);
		if (lane(not_pad, i) != (!is_pad(m[i]) ? 0x80 : 0))
			return "not_pad_marks wrong at byte " + std::to_string(i);
		if (lane(printable, i) != (m[i] >= 0x20 && m[i] <= 0x7f ? 0x80 : 0))
			return "printable_marks wrong at byte " + std::to_string(i);
	}
	return {};
}

TEST(WordPrimitives, NonzeroPadAndPrintableMarksExact) { EXPECT_EQ("", for_each_edge_word(marks_exact)); }

// The trimming's use of the pad marks: the first and the last byte that is not
// pad, in memory order, and the cheap all-NUL-or-space test.
std::string pad_edges_right(const byte *m, word w)
{
	const size_t first = first_where(m, [](byte b) { return !is_pad(b); });
	const size_t last = last_where(m, [](byte b) { return !is_pad(b); });
	const word marks = not_pad_marks(w);
	const bool only = first_where(m, [](byte b) { return b != 0x00 && b != 0x20; }) == none;
	if (nul_or_space_only(w) != only)
		return only ? "only NUL and space, yet nul_or_space_only says no"
			    : "nul_or_space_only, yet another byte";
	if (first == none)
		return marks == 0 ? "" : "pad marks on a word of pad";
	if (first_marked(marks) != first)
		return "first byte not pad found at " + std::to_string(first_marked(marks));
	if (last_marked(marks) != last)
		return "last byte not pad found at " + std::to_string(last_marked(marks));
	return {};
}

TEST(WordPrimitives, PadEdgesFound) { EXPECT_EQ("", for_each_edge_word(pad_edges_right)); }

// On this target's word: every nonzero mark word, the builtin forms (where the
// target has them) and the generic ones against the lowest and highest mark.
TEST(WordPrimitives, FirstAndLastMarkedEveryPattern)
{
	for (unsigned p = 1; p < (1u << W); ++p) {
		word marks = 0;
		for (size_t i = 0; i < W; ++i)
			if ((p >> i) & 1)
				marks |= word{0x80} << (8 * i);
		size_t lowest = none, highest = none;
		for (size_t i = 0; i < W; ++i)
			if (marked(marks, i)) {
				if (lowest == none)
					lowest = i;
				highest = i;
			}
		ASSERT_EQ(first_marked(marks), lowest) << "pattern " << p;
		ASSERT_EQ(first_marked_generic(marks), lowest) << "pattern " << p;
		ASSERT_EQ(last_marked(marks), highest) << "pattern " << p;
		ASSERT_EQ(last_marked_generic(marks), highest) << "pattern " << p;
	}
}

} // namespace
