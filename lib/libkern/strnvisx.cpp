#include "strnvisx.h"

#include <stdint.h>

#include "strnvisx_word.h"

namespace {

using namespace strnvisx_word;

// NUL, space and 0xff: clearing the space bit leaves zero, or all bits are set.
inline bool is_pad(byte b) { return (b & 0xdfu) == 0 || b == 0xff; }

template <bool Octal> inline bool needs_escape(byte b)
{
	return b == backslash || (Octal && (b < 0x20 || b > 0x7f));
}

template <bool Octal> inline bool word_needs_escape(word w) { return escape_marks<Octal>(w) != 0; }

// Where the pass stands: n source bytes still to encode from s, room bytes of
// dst not yet written from d.  The ends of both buffers are kept as counts,
// never as pointers, so a dlen as large as SIZE_MAX is just a large count.
struct Cursor {
	const byte *s;
	size_t n;
	byte *d;
	size_t room;

	void advance(size_t read, size_t written)
	{
		s += read;
		n -= read;
		d += written;
		room -= written;
	}
};

// ---- Trim ----------------------------------------------------------------

// Whole words of one kind of pad, eight at a time: blank and erased storage
// holds NUL and spaces, or 0xff, in long runs.  Returns the bytes skipped, a
// multiple of 8 * W, reading forward from p while at least 8 words remain
// of the n bytes there.
inline size_t pad_blocks_forward(const byte *p, size_t n)
{
	size_t i = 0;
	for (;;) {
		while (n - i >= 8 * W) {
			const byte *q = p + i;
			const word any = load_word(q) | load_word(q + W) | load_word(q + 2 * W) |
					 load_word(q + 3 * W) | load_word(q + 4 * W) | load_word(q + 5 * W) |
					 load_word(q + 6 * W) | load_word(q + 7 * W);
			if (!nul_or_space_only(any))
				break;
			i += 8 * W;
		}
		const size_t from = i;
		while (n - i >= 8 * W) {
			const byte *q = p + i;
			const word all = load_word(q) & load_word(q + W) & load_word(q + 2 * W) &
					 load_word(q + 3 * W) & load_word(q + 4 * W) & load_word(q + 5 * W) &
					 load_word(q + 6 * W) & load_word(q + 7 * W);
			if (all != ~word{0})
				break;
			i += 8 * W;
		}
		if (i == from)
			return i;
	}
}

// Narrows [s, s + n) to the bytes from the first to the last that is not pad.
// Most fields begin with a byte that is not pad and end in a run of it, so
// one byte is tested at each end before any word, and a word from the end
// gets the cheap test for NUL and spaces before the exact one.
inline void trim(const byte *&s, size_t &n)
{
	if (n != 0 && is_pad(s[0])) {
		for (;;) {
			if (n < W) {
				while (n != 0 && is_pad(s[0])) {
					++s;
					--n;
				}
				break;
			}
			// With the first byte lowest, the lowest mark is the first byte
			// that is not pad.
			const word marks = not_pad_marks(load_word_first_low(s));
			if (marks != 0) {
				s += first_marked(marks);
				n -= first_marked(marks);
				break;
			}
			s += W;
			n -= W;
			const size_t blocks = pad_blocks_forward(s, n);
			s += blocks;
			n -= blocks;
		}
	}
	// s[0] is not pad now (or n is 0), so the scan from the end stops at s[0]
	// at the latest: a whole word that ends the range and holds s[0] is not
	// all pad.
	if (n != 0 && is_pad(s[n - 1])) {
		while (n >= W) {
			const word w = load_word(s + n - W);
			if (!nul_or_space_only(w)) {
				const word marks = not_pad_marks(load_word_first_low(s + n - W));
				if (marks != 0) {
					n -= W - 1 - last_marked(marks);
					return;
				}
			}
			n -= W;
		}
		while (is_pad(s[n - 1]))
			--n;
	}
}

// ---- Units ---------------------------------------------------------------

// The unit of b as four bytes, first byte lowest, with its length.  An octal
// escape spreads the three 3-bit groups of b into bytes 1 to 3 with one
// multiply (the shifted copies do not overlap, so nothing carries) and adds
// the backslash and the '0's; a copy is b followed by a backslash, which is
// also the unit of a backslash.  Both are computed and one is selected
// without a branch: on data that mixes them a branch would be mispredicted
// half the time.
struct Unit {
	uint32_t bytes;
	size_t length; // 1, 2 or 4
};

// Keeps v in a register the optimiser cannot see into, so that a select
// built from it stays a select rather than becoming a branch.  Emits nothing.
template <typename T> inline T opaque(T v)
{
	__asm__("" : "+r"(v));
	return v;
}

template <bool Octal> inline Unit unit_of(byte b)
{
	const uint32_t copy = b | 0x5c00u;
	const uint32_t twice = b == backslash ? 1u : 0u;
	if (!Octal)
		return {copy, 1u + twice};
	const uint32_t escape = ((b * 0x01002004u) & 0x07070300u) | 0x3030305cu;
	// All ones when b is copied: 0x20..0x7f, as b - 0x20 wraps below 0x20.
	const uint32_t copied = opaque(0u - static_cast<uint32_t>(static_cast<byte>(b - 0x20) < 0x60));
	const uint32_t bytes = escape ^ ((escape ^ copy) & copied);
	// The last byte of an escape is a digit, 0x30 to 0x37, and a copy has
	// none: the top nibble is 3 for an escape and 0 for a copy.
	return {bytes, 1u + (bytes >> 28) + twice};
}

inline void store_unit(byte *d, uint32_t bytes)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
	bytes = __builtin_bswap32(bytes);
#endif
	__builtin_memcpy(d, &bytes, 4);
}

// Writes the units of the W bytes at s from d, four bytes a unit, and returns
// the new write position.  The bytes past the last unit are left for later
// writes to cover: dst must have room for 4 * W + 3 more bytes.
template <bool Octal> inline byte *put_word_units(byte *d, const byte *s)
{
#pragma GCC unroll 8
	for (size_t i = 0; i < W; ++i) {
		const Unit u = unit_of<Octal>(s[i]);
		store_unit(d, u.bytes);
		d += u.length;
	}
	return d;
}

// The same under octal for a word with no backslash, as random bytes are
// but one word in thirty: each unit is a copy or an escape, chosen by the
// word's marks of printable bytes, and an escape's last digit (0x30 to 0x37)
// gives the three bytes by which it outgrows a copy.  w is the word at s,
// first byte lowest.
inline byte *put_octal_units(byte *d, const byte *s, word w)
{
	const word copied = printable_marks(w);
	byte *p = d; // d less the bytes of the units before the current one
#pragma GCC unroll 8
	for (size_t i = 0; i < W; ++i) {
		const byte b = s[i];
		const uint32_t escape = opaque(((b * 0x01002004u) & 0x07070300u) | 0x3030305cu);
		const uint32_t bytes = ((copied >> (8 * i + 7)) & 1) != 0 ? b : escape;
		store_unit(p + i, bytes);
		p += bytes >> 28;
	}
	return p + W;
}

// ---- Short path ----------------------------------------------------------

// A whole source of one to eight words that needs no escape, as most fields
// are, with room for it and the terminator: the words are tested first and
// then stored, the last ones overlapping those before so that no byte past
// the source is read.  Returns false, having written nothing, if any byte
// needs an escape.
template <bool Octal> inline bool copy_short(Cursor &c)
{
	const byte *s = c.s;
	const size_t n = c.n;
	if (n <= 2 * W) {
		const word a = load_word(s), z = load_word(s + n - W);
		if (word_needs_escape<Octal>(a) || word_needs_escape<Octal>(z))
			return false;
		store_word(c.d, a);
		store_word(c.d + n - W, z);
	} else if (n <= 4 * W) {
		const word a = load_word(s), b = load_word(s + W);
		const word y = load_word(s + n - 2 * W), z = load_word(s + n - W);
		if ((escape_marks<Octal>(a) | escape_marks<Octal>(b) | escape_marks<Octal>(y) |
		     escape_marks<Octal>(z)) != 0)
			return false;
		store_word(c.d, a);
		store_word(c.d + W, b);
		store_word(c.d + n - 2 * W, y);
		store_word(c.d + n - W, z);
	} else {
		word marks = 0;
		for (size_t i = 0; i < 4; ++i)
			marks |= escape_marks<Octal>(load_word(s + i * W)) |
				 escape_marks<Octal>(load_word(s + n - (i + 1) * W));
		if (marks != 0)
			return false;
		for (size_t i = 0; i < 4; ++i) {
			store_word(c.d + i * W, load_word(s + i * W));
			store_word(c.d + n - (i + 1) * W, load_word(s + n - (i + 1) * W));
		}
	}
	c.advance(n, n);
	return true;
}

// ---- Word loop -----------------------------------------------------------

// Copies whole words while they need no escape, up to limit bytes (a multiple
// of W), eight words to a test where they can.  Returns the bytes copied.
template <bool Octal> inline size_t copy_plain_words(byte *d, const byte *s, size_t limit)
{
	const byte *p = s;
	const byte *const end = s + limit;
	while (static_cast<size_t>(end - p) >= 8 * W) {
		word block[8];
		word any = 0;
#pragma GCC unroll 8
		for (size_t j = 0; j < 8; ++j) {
			block[j] = load_word(p + j * W);
			any |= Octal ? escape_marks<true>(block[j]) : maybe_backslash(block[j]);
		}
		if ((any & highs) != 0)
			break;
#pragma GCC unroll 8
		for (size_t j = 0; j < 8; ++j)
			store_word(d + j * W, block[j]);
		p += 8 * W;
		d += 8 * W;
	}
	// A block failed, or less than one is left: word by word to the first
	// that needs an escape.
	while (p != end && !word_needs_escape<Octal>(load_word(p))) {
		store_word(d, load_word(p));
		p += W;
		d += W;
	}
	return static_cast<size_t>(p - s);
}

// Far from both ends: at least two words of source, and room for eight words
// of output.  Bytes a store writes past the last unit are covered by the
// units after it: at least W more source bytes follow, and room holds their
// units in full.  Kept out of line: a short call never gets here, and its
// code stays together and small.
template <bool Octal> __attribute__((noinline)) void encode_words(Cursor &cur)
{
	Cursor c = cur;
	while (c.n >= 2 * W && c.room >= 8 * W) {
		const word marks = escape_marks<Octal>(load_word_first_low(c.s));
		if (marks == 0) {
			const size_t whole = (c.n < c.room ? c.n : c.room) / W * W;
			const size_t copied = copy_plain_words<Octal>(c.d, c.s, whole);
			c.advance(copied, copied);
			continue;
		}
		// One byte to escape among plain ones, as in text with the odd
		// control byte or backslash: the word goes out whole, which puts the
		// plain bytes before that byte in place, and the units from that byte
		// on overwrite the rest.  The lowest mark is the first byte to escape.
		if ((marks & (marks - 1)) == 0) {
			const size_t k = first_marked(marks);
			store_word(c.d, load_word(c.s));
			const Unit u = unit_of<Octal>(c.s[k]);
			store_unit(c.d + k, u.bytes);
			c.advance(k + 1, k + u.length);
			continue;
		}
		// Dense words: units without a branch for as long as words keep
		// growing by two escapes or more.  How many words may go this way
		// without a look at either end is counted once: each takes W source
		// bytes and at most 4 * W of room, and one word's worth of each must
		// be left behind it.
		const size_t by_source = c.n / W - 1, by_room = c.room / (4 * W) - 1;
		size_t words = by_source < by_room ? by_source : by_room;
		const byte *const s0 = c.s;
		byte *const d0 = c.d;
		byte *d = c.d;
		const byte *s = c.s;
		do {
			byte *const from = d;
			const word w = load_word_first_low(s);
			if (Octal && !word_needs_escape<false>(w))
				d = put_octal_units(d, s, w);
			else
				d = put_word_units<Octal>(d, s);
			s += W;
			if (static_cast<size_t>(d - from) < W + 6)
				break;
		} while (--words != 0);
		c.advance(static_cast<size_t>(s - s0), static_cast<size_t>(d - d0));
	}
	cur = c;
}

// ---- Tail ----------------------------------------------------------------

// Near either end nothing may be written past what the call leaves in dst: a
// plain word when source and room both hold one (a word that fills dst
// exactly is what single bytes would have written too), else one unit, and
// only when all of it fits.  Stops when the source is used up or the next
// unit does not fit.
template <bool Octal> inline void encode_tail(Cursor &c, const byte *first)
{
	while (c.n != 0) {
		if (c.n >= W && c.room >= W && !word_needs_escape<Octal>(load_word(c.s))) {
			store_word(c.d, load_word(c.s));
			c.advance(W, W);
			continue;
		}
		// The last bytes, fewer than a word: when the word that ends with
		// them is plain and was encoded in this call, its bytes before s went
		// out as themselves just before d, so one store of it copies the last
		// bytes and rewrites those with what they already hold.
		if (c.n < W) {
			const size_t back = W - c.n;
			if (static_cast<size_t>(c.s - first) >= back && c.room >= c.n &&
			    !word_needs_escape<Octal>(load_word(c.s - back))) {
				store_word(c.d - back, load_word(c.s - back));
				c.advance(c.n, c.n);
				return;
			}
		}
		const byte b = c.s[0];
		if (!needs_escape<Octal>(b)) {
			if (c.room == 0)
				return;
			c.d[0] = b;
			c.advance(1, 1);
			continue;
		}
		const Unit u = unit_of<Octal>(b);
		if (c.room < u.length)
			return;
		c.d[0] = static_cast<byte>(u.bytes);
		c.d[1] = static_cast<byte>(u.bytes >> 8);
		if (u.length == 4) {
			c.d[2] = static_cast<byte>(u.bytes >> 16);
			c.d[3] = static_cast<byte>(u.bytes >> 24);
		}
		c.advance(1, u.length);
	}
}

template <bool Octal> inline void encode(Cursor &c)
{
	const byte *const first = c.s; // the first byte encoded
	if (c.n >= W && c.n <= 8 * W && c.room > c.n && copy_short<Octal>(c))
		return;
	if (c.n >= 2 * W && c.room >= 8 * W)
		encode_words<Octal>(c);
	encode_tail<Octal>(c, first);
}

} // namespace

extern "C" int strnvisx(char *dst, size_t dlen, const char *src, size_t slen, int flags)
{
	if (dlen == 0)
		return -1;

	// Everything below works on unsigned bytes, whatever the signedness of
	// plain char.
	Cursor c{reinterpret_cast<const byte *>(src), slen, reinterpret_cast<byte *>(dst), dlen};
	if ((flags & STRNVISX_TRIM) != 0)
		trim(c.s, c.n);
	if (c.n == 0)
		goto out;
	if ((flags & STRNVISX_OCTAL) != 0)
		encode<true>(c);
	else
		encode<false>(c);

out:
	if (c.room != 0) {
		*c.d = 0;
		return c.n == 0 ? 0 : -1;
	}
	// The units filled dst exactly: room started above 0, so at least one byte
	// was written, and the terminator takes the place of the last of them.
	c.d[-1] = 0;
	return -1;
}
