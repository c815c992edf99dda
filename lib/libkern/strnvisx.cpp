#include "strnvisx.h"

#include <stdint.h>

#include "strnvisx_word.h"

namespace {

using namespace strnvisx_word;

constexpr word spaces = repeat_byte(0x20);

// NUL, space and 0xff: clearing the space bit leaves zero, or all bits are set.
inline bool is_pad(byte b) { return (b & 0xdfu) == 0 || b == 0xff; }

inline bool needs_octal(byte b) { return b < 0x20 || b > 0x7f; }

inline bool needs_escape(byte b, bool octal) { return b == backslash || (octal && needs_octal(b)); }

inline bool word_all_pad(word w) { return not_pad_marks(w) == 0; }

// The same for four words.  Blank space mostly comes in runs of one kind, so
// two cheap tests settle most groups: only NULs and spaces, or only 0xff.
inline bool words_all_pad(word a, word b, word c, word e)
{
	if (((a | b | c | e) & ~spaces) == 0 || (a & b & c & e) == ~word{0})
		return true;
	return (not_pad_marks(a) | not_pad_marks(b) | not_pad_marks(c) | not_pad_marks(e)) == 0;
}

// The number of bytes, a multiple of W, that whole words of pad take up at the
// start of s[0..n).
inline size_t leading_pad_words(const byte *s, size_t n)
{
	if (n < W || !word_all_pad(load_word(s)))
		return 0;
	size_t i = W;
	while (n - i >= 4 * W && words_all_pad(load_word(s + i), load_word(s + i + W),
						load_word(s + i + 2 * W), load_word(s + i + 3 * W)))
		i += 4 * W;
	while (n - i >= W && word_all_pad(load_word(s + i)))
		i += W;
	return i;
}

template <bool Octal> inline bool word_needs_escape(word w)
{
	return escape_marks<Octal>(w) != 0;
}

inline bool word_needs_escape(word w, bool octal)
{
	return octal ? word_needs_escape<true>(w) : word_needs_escape<false>(w);
}

// Copies whole words of s to d while they need no escape, up to limit bytes,
// a multiple of W.  Returns the number of bytes copied.
template <bool Octal> inline size_t copy_plain_words(byte *d, const byte *s, size_t limit)
{
	size_t i = 0;
	while (i != limit && !word_needs_escape<Octal>(load_word(s + i))) {
		store_word(d + i, load_word(s + i));
		i += W;
		// A plain word is likely followed by more: four at a time, one
		// branch for the four.
		for (; limit - i >= 4 * W; i += 4 * W) {
			const word a = load_word(s + i);
			const word b = load_word(s + i + W);
			const word c = load_word(s + i + 2 * W);
			const word e = load_word(s + i + 3 * W);
			if ((escape_marks<Octal>(a) | escape_marks<Octal>(b) | escape_marks<Octal>(c) |
			     escape_marks<Octal>(e)) != 0)
				break;
			store_word(d + i, a);
			store_word(d + i + W, b);
			store_word(d + i + 2 * W, c);
			store_word(d + i + 3 * W, e);
		}
	}
	return i;
}

// Writes the unit of b at d as one 4-byte store and returns its length, 1, 2
// or 4; the bytes past the unit are left for later writes to cover.  Units
// are built with their first byte lowest.  An octal escape spreads the three
// 3-bit groups of b into bytes 1 to 3 with one multiply (the shifted copies do
// not overlap, so nothing carries) and adds the backslash and the '0's; a copy
// is b followed by a backslash, which makes a backslash's unit too.  Both are
// computed and a mask picks one: on data that mixes the two, a branch would
// be mispredicted half the time.  A caller that knows b is no backslash says
// so, and is spared the test for one.
inline size_t put_unit(byte *d, byte b, bool octal, bool maybe_backslash = true)
{
	// All ones when b is copied: 0x20..0x7f, as b - 0x20 wraps below 0x20.
	const uint32_t copied =
		octal ? 0u - static_cast<uint32_t>(static_cast<byte>(b - 0x20) < 0x60) : ~0u;
	const uint32_t digits = ((b * 0x01002004u) & 0x07070300u) | 0x3030305cu;
	const uint32_t copy = b + 0x5c00u;
	uint32_t unit = digits ^ ((digits ^ copy) & copied);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
	unit = __builtin_bswap32(unit);
#endif
	__builtin_memcpy(d, &unit, 4);
	const auto twice = static_cast<uint32_t>(maybe_backslash && b == backslash);
	return 4u + (copied & (twice - 3u)); // 1 or 2 for a copy, else 4
}

// Writes the units of the W bytes at s from d; returns the new write position.
// Each unit writes four bytes, so dst must have room for 4 * W + 3 more bytes,
// and what the last units write past their ends must be covered later.  Under
// octal the caller sees to it that none of the bytes is a backslash.
template <bool Octal> inline byte *put_word_units(byte *d, const byte *s)
{
#pragma GCC unroll 8
	for (size_t i = 0; i < W; ++i)
		d += put_unit(d, s[i], Octal, !Octal);
	return d;
}

} // namespace

extern "C" int strnvisx(char *dst, size_t dlen, const char *src, size_t slen, int flags)
{
	if (dlen == 0)
		return -1;

	// Everything below works on unsigned bytes, whatever the signedness of
	// plain char.  The ends of both buffers are kept as counts (n, room), never
	// as pointers, so a dlen as large as SIZE_MAX is just a large count.
	byte *d = reinterpret_cast<byte *>(dst);
	const byte *s = reinterpret_cast<const byte *>(src);
	size_t n = slen;    // source bytes still to encode, from s on
	size_t room = dlen; // bytes of dst not yet written, from d on
	const bool octal = (flags & STRNVISX_OCTAL) != 0;

	if ((flags & STRNVISX_TRIM) != 0) {
		const size_t lead = leading_pad_words(s, n);
		s += lead;
		n -= lead;
		// A whole word left here holds a byte that is not pad; with the first
		// byte lowest, the lowest nonzero byte of its mask is the first such.
		if (n >= W) {
			const size_t pad = first_marked(not_pad_marks(load_word_first_low(s)));
			s += pad;
			n -= pad;
		}
		while (n != 0 && is_pad(s[0])) {
			++s;
			--n;
		}
		// s[0] is not a pad byte now (or n is 0), so the trailing scan stops at
		// s[0] at the latest, and a whole last word holds a byte that is not
		// pad: the highest nonzero byte of its mask is the last such.
		while (n >= W && word_all_pad(load_word(s + n - W)))
			n -= W;
		if (n >= W) {
			n -= W - 1 - last_marked(not_pad_marks(load_word_first_low(s + n - W)));
		}
		while (n != 0 && is_pad(s[n - 1]))
			--n;
	}

	const byte *const first = s; // the first byte encoded

	// Far from both ends.  Plain words are copied whole; a word with one byte
	// to escape goes out whole with that byte's unit written over it; the
	// units of any other word are written without a branch, four bytes each.
	// What these write past the last unit is covered by the units after it:
	// at least W more source bytes follow, and room holds their units in full.
	while (n >= 2 * W && room >= 8 * W) {
		const word w = load_word_first_low(s);
		const word marks = octal ? escape_marks<true>(w) : escape_marks<false>(w);
		if (marks == 0) {
			const size_t whole = (n < room ? n : room) / W * W;
			const size_t copied = octal ? copy_plain_words<true>(d, s, whole)
						    : copy_plain_words<false>(d, s, whole);
			s += copied;
			n -= copied;
			d += copied;
			room -= copied;
			continue;
		}
		// One byte to escape among plain ones, as in text with the odd control
		// byte or backslash: the word goes out whole, which puts the plain bytes
		// before that byte in place, and the units from that byte on overwrite
		// the rest.  The lowest mark is the first byte to escape.  A word with
		// a backslash among octal escapes, rare in any data, goes this way too,
		// one escape at a time: without octal, the word test looks for exactly
		// that, a backslash.
		if ((marks & (marks - 1)) == 0 || (octal && word_needs_escape<false>(w))) {
			const size_t k = first_marked(marks);
			store_word(d, load_word(s));
			const size_t len = put_unit(d + k, s[k], octal);
			s += k + 1;
			n -= k + 1;
			d += k + len;
			room -= k + len;
			continue;
		}
		byte *const from = d;
		d = octal ? put_word_units<true>(d, s) : put_word_units<false>(d, s);
		room -= static_cast<size_t>(d - from);
		s += W;
		n -= W;
	}

	// Near either end nothing may be written past what the call leaves in
	// dst: a plain word when source and room both hold one (a word that fills
	// dst exactly is what single bytes would have written too), else one unit,
	// and only when all of it fits.
	while (n != 0) {
		if (n >= W && room >= W && !word_needs_escape(load_word(s), octal)) {
			store_word(d, load_word(s));
			s += W;
			n -= W;
			d += W;
			room -= W;
			continue;
		}
		// The last bytes, fewer than a word: when the word that ends with them
		// is plain and was encoded in this call, its bytes before s went out as
		// themselves just before d, so one store of it copies the last bytes and
		// rewrites those with what they already hold.
		if (n < W) {
			const size_t back = W - n;
			if (static_cast<size_t>(s - first) >= back && room >= n &&
			    !word_needs_escape(load_word(s - back), octal)) {
				store_word(d - back, load_word(s - back));
				d += n;
				room -= n;
				n = 0;
				break;
			}
		}
		size_t len = 1;
		if (!needs_escape(s[0], octal)) {
			if (room == 0)
				goto out;
			d[0] = s[0];
		} else {
			byte unit[4];
			len = put_unit(unit, s[0], octal);
			if (room < len)
				goto out;
			d[0] = unit[0];
			d[1] = unit[1];
			if (len == 4) {
				d[2] = unit[2];
				d[3] = unit[3];
			}
		}
		d += len;
		room -= len;
		++s;
		--n;
	}

out:
	if (room != 0) {
		*d = 0;
		return n == 0 ? 0 : -1;
	}
	// The units filled dst exactly: room started above 0, so at least one byte
	// was written, and the terminator takes the place of the last of them.
	d[-1] = 0;
	return -1;
}
