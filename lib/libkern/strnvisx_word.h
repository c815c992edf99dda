/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * Word-at-a-time primitives of strnvisx: the tests on a whole general
 * register of source bytes that let the routine skip byte-by-byte work.
 * Internal to libkern; the routine includes it, and so does the test that
 * checks these helpers against the formulas proven for them.
 *
 * A word is a general register: 8 bytes on 64-bit targets, 4 on 32-bit ones.
 * A mark is the top bit (0x80) of a byte of a word; a mark word has no
 * other bits set.
 */
#ifndef LIBKERN_STRNVISX_WORD_H
#define LIBKERN_STRNVISX_WORD_H

#include "strnvisx_target.h"

// Every helper is forced in line, at every optimisation level: a helper left
// out of line would be a call, and a reference to a caller's local would put
// that local in memory, for a stack protector to guard.
#define STRNVISX_INLINE inline __attribute__((always_inline))

namespace strnvisx_word {

// The types from the compiler itself, not from <stddef.h> and <stdint.h>,
// which a kernel tree built with -nostdinc may not have.
using size_t = __SIZE_TYPE__;
using uint32_t = __UINT32_TYPE__;
using byte = unsigned char;
using word = size_t;
constexpr size_t W = sizeof(word);
constexpr unsigned word_shift = W == 8 ? 3 : 2; // W is 1 << word_shift

constexpr word ones = ~word{0} / 0xff; // 0x01 in every byte
constexpr word highs = ones << 7;      // 0x80 in every byte: the marks
constexpr byte backslash = 0x5c;

// The copy rule under octal: the bytes from first_copied to last_copied pass
// as themselves (a backslash doubled), every other byte is escaped.  The
// word tests below take the top bit of a byte for "above last_copied", so
// last_copied is 0x7f; copied_bytes is how many there are.
constexpr byte first_copied = 0x20;
constexpr byte last_copied = 0x7f;
constexpr unsigned copied_bytes = last_copied - first_copied + 1u;
static_assert(last_copied == 0x7f, "the top bit of a byte marks it as above the copied ones");

static STRNVISX_INLINE constexpr word repeat_byte(byte b) { return ones * b; }

// Callers load a word only when all of its bytes lie in the buffer, so the
// load never touches a byte outside it, not even one in the same page.  A
// member of a packed struct may lie at any address, and may_alias lets it
// read bytes of any type: the compiler emits one unaligned access where the
// machine has it, and puts the word together from bytes where not, in line
// either way (a memcpy of the word could become a call).
struct __attribute__((packed, may_alias)) unaligned_word {
	word w;
};

static STRNVISX_INLINE word load_word(const byte *p) { return reinterpret_cast<const unaligned_word *>(p)->w; }

// clang-tidy does not see a write through the cast, and would have p const.
static STRNVISX_INLINE void store_word(byte *p, word w) // NOLINT(readability-non-const-parameter)
{
	reinterpret_cast<unaligned_word *>(p)->w = w;
}

// The same load with the first byte in the lowest bits on either byte order,
// so that the lowest mark is the first marked byte in memory order.  On a
// big-endian target this is a byte-reversed load, or, where reversing a word
// is not in line, a word put together from its bytes.
static STRNVISX_INLINE word load_word_first_low(const byte *p)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ && !defined(STRNVISX_HAS_BSWAP)
	word w = 0;
	for (size_t i = 0; i < W; ++i)
		w |= static_cast<word>(p[i]) << (8 * i);
	return w;
#else
	word w = load_word(p);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
	if constexpr (W == 8)
		w = static_cast<word>(__builtin_bswap64(w));
	else
		w = static_cast<word>(__builtin_bswap32(static_cast<uint32_t>(w)));
#endif
	return w;
#endif
}

// Marks the bytes of w that are not zero, exactly: adding 0x7f to the low
// seven bits of a byte carries into its top bit unless they are all zero, and
// never carries out of the byte.
static STRNVISX_INLINE word nonzero_marks(word w) { return (w | ((w & ~highs) + ~highs)) & highs; }

// Marks that are nonzero exactly when some byte of w needs more than a copy:
// a backslash always, and under octal any byte below 0x20 or above 0x7f.
// Subtracting 1 from each byte of w ^ "\\\\..." borrows through the top bit
// of a byte that was a backslash, and under octal also of one from 0x80 to
// 0x9f (its xor with 0x5c is 0xc0 or more); subtracting 0x20 from each byte
// of w does it for one below 0x20 or from 0xa0 up.  The lowest such byte
// gets no borrow from the copied bytes below it, so it is always marked;
// borrows may mark bytes above it too, so only the lowest mark is sure to be
// such a byte.  Without octal, ~bs keeps bytes from 0x80 up, which are
// copied, from being marked by their own top bit.
template <bool Octal> static STRNVISX_INLINE word escape_marks(word w)
{
	const word bs = w ^ repeat_byte(backslash);
	if constexpr (Octal)
		return ((w - repeat_byte(first_copied)) | (bs - ones)) & highs;
	else
		return (bs - ones) & ~bs & highs;
}

// A cheaper test for a block of words without octal: the marks of their
// bytes, ORed before the one mask, may also be set by bytes from 0x80 up,
// so a nonzero answer means only "maybe".  A zero answer is exact: no
// backslash in any of the words.
static STRNVISX_INLINE word maybe_backslash(word w) { return (w ^ repeat_byte(backslash)) - ones; }

// Marks exactly the bytes of w from first_copied to last_copied, which octal
// copies: adding copied_bytes (0x80 - first_copied, as last_copied is 0x7f)
// to the low seven bits of a byte carries into its top bit exactly when they
// are first_copied or more, and never out of the byte; ~w drops the bytes
// from 0x80 up.
static STRNVISX_INLINE word printable_marks(word w)
{
	return ((w & ~highs) + repeat_byte(copied_bytes)) & ~w & highs;
}

// Marks exactly the bytes of w that are not pad bytes (NUL, space, 0xff).
// A byte is pad when clearing its space bit leaves zero, or when it has all
// bits set; each test is per byte, with no carry between bytes.
static STRNVISX_INLINE word not_pad_marks(word w)
{
	return nonzero_marks(w & ~repeat_byte(0x20)) & nonzero_marks(~w);
}

// Nonzero exactly when some byte of w is not a pad byte, with no carry
// between bytes, for a whole block ORed before one test: a byte with its top
// bit set is pad only as 0xff, and one without only with nothing but its
// space bit, so the top bits, smeared over their bytes (0x80 - 0x01 | 0x80),
// choose for each byte which test it gets.
static STRNVISX_INLINE word pad_misfits(word w)
{
	const word top = w & highs;
	const word high_bytes = (top - (top >> 7)) | top;
	return (w ^ high_bytes) & (~repeat_byte(0x20) | high_bytes);
}

// A cheap first test for trailing and leading pad, which mostly comes as NUL
// or spaces: true exactly when every byte of w is NUL or a space.
static STRNVISX_INLINE bool nul_or_space_only(word w) { return (w & ~repeat_byte(0x20)) == 0; }

// The position, in bytes from the lowest, of the lowest and of the highest
// mark of a nonzero mark word.  Where the target counts zeros in line, that
// is used; elsewhere (RISC-V without Zbb, Thumb-1, IBM Z before the z9-109)
// the builtin would be a call into the compiler's runtime, so a short
// general-register form stands in: the lowest mark isolated and multiplied by
// a word whose byte i holds W - 1 - i leaves its position in the top byte;
// the marks smeared down to every lower byte and summed by a multiply count
// the bytes up to the highest.

static STRNVISX_INLINE size_t first_marked_generic(word marks)
{
	constexpr word positions = W == 8 ? static_cast<word>(0x0001020304050607ull) : word{0x00010203u};
	const word lowest = marks & (0 - marks);
	return static_cast<size_t>(((lowest >> 7) * positions) >> (8 * (W - 1)));
}

static STRNVISX_INLINE size_t last_marked_generic(word marks)
{
	word below = marks;
	below |= below >> 8;
	below |= below >> 16;
	if constexpr (W == 8)
		below |= below >> (4 * W); // 32: a shift a 32-bit word would not take
	return static_cast<size_t>((((below >> 7) * ones) >> (8 * (W - 1))) - 1);
}

static STRNVISX_INLINE size_t first_marked(word marks)
{
#ifdef STRNVISX_HAS_CTZ
	if constexpr (W == sizeof(unsigned long long))
		return static_cast<size_t>(__builtin_ctzll(marks)) >> 3;
	else
		return static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(marks))) >> 3;
#else
	return first_marked_generic(marks);
#endif
}

static STRNVISX_INLINE size_t last_marked(word marks)
{
#ifdef STRNVISX_HAS_CTZ
	if constexpr (W == sizeof(unsigned long long))
		return W - 1 - (static_cast<size_t>(__builtin_clzll(marks)) >> 3);
	else
		return W - 1 - (static_cast<size_t>(__builtin_clz(static_cast<unsigned>(marks))) >> 3);
#else
	return last_marked_generic(marks);
#endif
}

} // namespace strnvisx_word

#endif /* LIBKERN_STRNVISX_WORD_H */
