/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * The word primitives of strnvisx's word path: tests on a whole general
 * register of source bytes, and the stores of its units.  Internal to
 * libkern; the routine includes it, and so does the test that checks these
 * helpers against the formulas proven for them.
 *
 * A word is a general register: 8 bytes on 64-bit targets, 4 on 32-bit ones.
 * A mark is the top bit (0x80) of a byte of a word; a mark word has no other
 * bits set.  Every test here is on bytes as numbers, whatever their order in
 * memory; only first_low and store_unit map between the two.
 */
#ifndef STRNVISX_WORD_H
#define STRNVISX_WORD_H

#include "strnvisx_target.h"


// The routine's helpers, these and those of strnvisx.cpp: small, of this
// file alone, and put in line wherever the compiler optimises; unoptimised,
// each is a call with a frame of its own, rather than more slots in the
// frame of its caller.  Every attribute is spelt with underscores, so that a
// tree's macros of the bare names (Linux's noinline, __packed...) leave it
// alone.  A tree may define inline itself: Linux adds gnu_inline, under
// which C++ emits no copy of a function out of line, so that unoptimised
// every call would go to a symbol nobody defines.  The routine means the
// keyword, and the tree's macro is put back at the end.
#pragma push_macro("inline")
#undef inline
//
// No stack protector: none of them keeps an array or buffer of its own, so
// it has nothing to guard, yet unoptimised -fstack-protector-strong guards
// the locals whose address is passed on, or a struct, and calls
// __stack_chk_fail, which a kernel may not have.  Without the attribute,
// Clang 19 at -O0 guards encode and encode_long (x86-64), GCC 12 at -O0
// put_lone_escape (PowerPC); which ones differs by compiler and target, so
// every function has it.
#ifdef __has_attribute
#if __has_attribute(__no_stack_protector__)
#define STRNVISX_NO_PROTECTOR __attribute__((__no_stack_protector__))
#endif
#endif
#ifndef STRNVISX_NO_PROTECTOR
#define STRNVISX_NO_PROTECTOR
#endif
#define STRNVISX_HELPER static inline STRNVISX_NO_PROTECTOR

namespace strnvisx_word {

// The types from the compiler itself, not from <stddef.h> and <stdint.h>,
// which a kernel tree built with -nostdinc may not have.
using size_t = __SIZE_TYPE__;
using uint32_t = __UINT32_TYPE__;
using byte = unsigned char;
using word = size_t;
constexpr size_t W = sizeof(word);

constexpr word ones = ~word{0} / 0xff; // 0x01 in every byte
constexpr word highs = ones << 7;      // 0x80 in every byte: the marks
constexpr byte backslash = 0x5c;

// Words of one byte value, as the tests below use them.
constexpr word repeat_byte(byte b) { return ones * b; }
constexpr word backslashes = repeat_byte(backslash);
constexpr word spaces = repeat_byte(0x20);

// A member of a packed struct may lie at any address, and may_alias lets it
// read bytes of any type: the compiler emits the access in line, one
// unaligned load or store where the machine has it, bytes put together
// where the build forbids it (GCC's -mstrict-align); a memcpy of the word
// could become a call.  Callers load a word only when
// all of its bytes lie in the buffer, so no byte outside it is touched, not
// even one in the same page.
struct __attribute__((__packed__, __may_alias__)) unaligned_word {
	word w;
};
struct __attribute__((__packed__, __may_alias__)) unaligned_unit {
	uint32_t u;
};

STRNVISX_HELPER word load_word(const byte *p) { return reinterpret_cast<const unaligned_word *>(p)->w; }

// A word at a word boundary: one load on every machine, where a build that
// forbids unaligned access (-mstrict-align, which GCC does not tell the
// code) would put an unaligned one together from bytes.
typedef word __attribute__((__may_alias__)) aliased_word;

STRNVISX_HELPER word load_aligned(const byte *p) { return *reinterpret_cast<const aliased_word *>(p); }

// How far p lies past the word boundary before it.  A mask, not % W, which
// unoptimised code on 32-bit Arm would make a call to the division helper.
STRNVISX_HELPER size_t misalignment(const byte *p)
{
	return static_cast<size_t>(reinterpret_cast<__UINTPTR_TYPE__>(p) & (W - 1));
}

// clang-tidy does not see a write through the cast, and would have p const.
STRNVISX_HELPER void store_word(byte *p, word w) // NOLINT(readability-non-const-parameter)
{
	reinterpret_cast<unaligned_word *>(p)->w = w;
}

// Nonzero in the marks exactly when some byte of w needs more than a copy:
// a backslash always, and under octal any byte below 0x20 or above 0x7f.
// With bs = w ^ "\\\\...", bs - ones borrows through the top bit of a byte
// that was a backslash, and under octal also of one from 0x80 to 0x9f (its
// xor with 0x5c is 0xc0 or more); w - "  ..." does it for a byte below 0x20
// or from 0xa0 up.  Without octal, ~bs keeps the bytes from 0x80 up, which
// are copied, from being marked by their own top bit.  A byte that needs no
// escape neither borrows nor is marked, so the lowest mark is on the lowest
// byte that needs one; borrows may mark bytes above it.  The caller masks
// with highs, once for a whole block.
template <bool Octal> STRNVISX_HELPER word escape_bits(word w)
{
	const word bs = w ^ backslashes;
	if constexpr (Octal)
		return (w - spaces) | (bs - ones);
	else
		return (bs - ones) & ~bs;
}

// The same test without octal, a little cheaper, for a block: the top bits
// cleared first, a byte borrows only if its low seven bits are a
// backslash's, so that 0xdc is marked too (and borrows may mark the bytes
// above), and only a zero answer is sure.  Text in UTF-8 has 0xdc only as
// the lead byte of U+0700 to U+073F, so its blocks pass: 4 KiB of it went
// at 8.4x the byte loop, where without the mask every block failed and went
// word by word, at 3.8x; the mask's and cost ASCII text 9.8x to 8.4x (both
// measured when a block was tested, then copied; copy_plain_blocks gives
// the figures of its runs now).
STRNVISX_HELPER word maybe_backslash_bits(word w) { return ((w & ~highs) ^ backslashes) - ones; }

// Marks exactly the bytes of w from 0x20 to 0x7f, which octal copies: adding
// 0x60 to the low seven bits of a byte carries into its top bit exactly when
// they are 0x20 or more, and ~w drops the bytes from 0x80 up.
STRNVISX_HELPER word printable_marks(word w)
{
	constexpr word add = repeat_byte(0x60);
	return ((w & ~highs) + add) & ~w & highs;
}

// True exactly when every byte of w is NUL or a space.
STRNVISX_HELPER bool nul_or_space_only(word w) { return (w & ~spaces) == 0; }

// Nonzero exactly when some byte of w is not a pad byte (NUL, space, 0xff),
// with no carry between bytes, so that a block's words may be ORed before one
// test: a byte with its top bit set is pad only as 0xff, one without only
// with nothing but its space bit, so the top bits, smeared over their bytes
// (0x80 - 0x01 | 0x80), choose for each byte which test it gets.
STRNVISX_HELPER word pad_misfits(word w)
{
	const word top = w & highs;
	const word high_bytes = (top - (top >> 7)) | top;
	return (w ^ high_bytes) & (~spaces | high_bytes);
}

// The bytes of w with the first in memory lowest: w itself on a
// little-endian machine, its bytes reversed on a big-endian one (one
// instruction, or a short sequence in line).  The lowest mark of such a word
// is then the first in memory.
STRNVISX_HELPER word first_low(word w)
{
	if constexpr (!STRNVISX_BIG_ENDIAN)
		return w;
	else if constexpr (W == sizeof(unsigned long long))
		return static_cast<word>(__builtin_bswap64(w));
	else
		return static_cast<word>(__builtin_bswap32(static_cast<uint32_t>(w)));
}

// The byte, 0 to W - 1, of the lowest mark of a nonzero mark word.
STRNVISX_HELPER size_t lowest_marked(word marks)
{
	if constexpr (W == sizeof(unsigned long long))
		return static_cast<size_t>(__builtin_ctzll(marks)) >> 3;
	else
		return static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(marks))) >> 3;
}

// Four bytes at d, the lowest of bytes first, in one store.
STRNVISX_HELPER void store_unit(byte *d, uint32_t bytes) // NOLINT(readability-non-const-parameter)
{
	if constexpr (STRNVISX_BIG_ENDIAN)
		bytes = __builtin_bswap32(bytes);
	reinterpret_cast<unaligned_unit *>(d)->u = bytes;
}

} // namespace strnvisx_word

#pragma pop_macro("inline")

#endif /* STRNVISX_WORD_H */
