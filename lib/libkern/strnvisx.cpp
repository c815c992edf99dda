// SPDX-License-Identifier: BSD-2-Clause
#include "strnvisx.h"

#include "strnvisx_word.h"

using strnvisx_word::size_t;

namespace {

using namespace strnvisx_word;

// Loops over the bytes of a word or the words of a block are unrolled where a
// word load is one instruction at any address; where the compiler puts each
// load together from bytes, unrolled loops would only make the code large.
// Nor where the build asks for size.
#if defined(STRNVISX_UNALIGNED_WORDS) && !defined(STRNVISX_SMALL)
#define UNROLLED _Pragma("GCC unroll 8")
constexpr bool unrolled = true;
#else
#define UNROLLED _Pragma("GCC unroll 1")
constexpr bool unrolled = false;
#endif
// So are the units of a word, four at a time, but not on IBM Z either: its
// instructions are long (six bytes for most with an immediate), and unrolled
// units would take the routine past the size kept for kernels there.
#if defined(STRNVISX_UNALIGNED_WORDS) && !defined(STRNVISX_SMALL) && !defined(__s390__)
#define UNITS_UNROLLED _Pragma("GCC unroll 4")
constexpr bool units_unrolled = true;
#else
#define UNITS_UNROLLED _Pragma("GCC unroll 1")
constexpr bool units_unrolled = false;
#endif
// Every other loop stays rolled, whatever a compiler's own heuristics would
// unroll: the short loops are what a short call runs, and unrolled they only
// spread it over more lines of code.
#define ROLLED _Pragma("GCC unroll 1")
#ifdef STRNVISX_HAS_CTZ
constexpr bool has_ctz = true;
#else
constexpr bool has_ctz = false;
#endif
#ifdef STRNVISX_SMALL
constexpr bool small = true;
#else
constexpr bool small = false;
#endif

// What a short call never runs is kept out of line, so that the code it runs
// stays together and small, where the target allows a call.
#ifdef STRNVISX_OUT_OF_LINE
#define OUT_OF_LINE __attribute__((noinline))
constexpr bool out_of_line = true;
#else
#define OUT_OF_LINE STRNVISX_INLINE
constexpr bool out_of_line = false;
#endif

// The entry function copies a short field's words itself, but where the
// short function is in it anyway, and where the code must be smaller for
// the size kept for kernels: on 32-bit targets, and where zeros are not
// counted in line (the general forms are longer).
constexpr bool copy_in_entry = out_of_line && W == 8 && has_ctz;

// An unoptimised build keeps every local in memory, and counts the inlined
// helpers' references to them as addresses taken, for -fstack-protector-strong
// to guard; optimised, the state lives in registers and nothing is guarded.
// The routine has no array to protect either way.
#if !defined(__OPTIMIZE__) && defined(__has_attribute)
#if __has_attribute(no_stack_protector)
#define NO_PROTECTOR __attribute__((no_stack_protector))
#endif
#endif
#ifndef NO_PROTECTOR
#define NO_PROTECTOR
#endif

// NUL, space and 0xff: clearing the space bit leaves zero, or all bits are
// set.  Both tests are made, for one branch on the answer that a hint can
// steer.
STRNVISX_INLINE bool is_pad(byte b)
{
	return (static_cast<unsigned>((b & 0xdfu) == 0) | static_cast<unsigned>(b == 0xff)) != 0;
}

// Hints for the layout of the code: what a short field runs is laid out in
// a line, the rest after it.
// Macros, not functions: Clang drops a hint that comes back from a call.
#define LIKELY(c) (__builtin_expect(static_cast<long>(c), 1) != 0)
#define UNLIKELY(c) (__builtin_expect(static_cast<long>(c), 0) != 0)

// The set of bytes to escape is an argument of every helper.  Code that runs
// a few times a call is kept once, deciding at run time; the hot paths are
// called with the set as a constant, once for each, so that each gets code
// of its own, except where the build asks for size.
STRNVISX_INLINE bool needs_escape(byte b, bool octal)
{
	return b == backslash || (octal && (b < first_copied || b > last_copied));
}

STRNVISX_INLINE word marks_to_escape(word w, bool octal) { return octal ? escape_marks<true>(w) : escape_marks<false>(w); }

// f(args..., octal) with octal a constant in each of two calls, or once with
// it as it comes where the build asks for size, or is not optimised: there
// the constant would not be propagated, and two copies would only be twice
// the code.
#if defined(STRNVISX_SMALL) || !defined(__OPTIMIZE__)
#define FOR_EACH_SET(octal, f, ...) f(__VA_ARGS__, octal)
#else
#define FOR_EACH_SET(octal, f, ...) ((octal) ? f(__VA_ARGS__, true) : f(__VA_ARGS__, false))
#endif

// Where the pass stands: n source bytes still to encode from s, room bytes of
// dst not yet written from d.  The ends of both buffers are kept as counts,
// never as pointers, so a dlen as large as SIZE_MAX is just a large count.
struct Cursor {
	const byte *s;
	size_t n;
	byte *d;
	size_t room;

	STRNVISX_INLINE void advance(size_t read, size_t written)
	{
		s += read;
		n -= read;
		d += written;
		room -= written;
	}
};

// The bytes to copy before anything else is looked at.  When the text cannot
// fit, and its first room - 1 bytes are copies, those are all it holds: the
// next unit either fills dst exactly, and the terminator takes its place, or
// does not fit at all.
STRNVISX_INLINE size_t copies_of(const Cursor &c) { return c.room <= c.n ? c.room - 1 : c.n; }

// ---- Trim ----------------------------------------------------------------

// Bytes to a block test of pad: eight words, on 64-bit targets only; on
// 32-bit ones, where the size kept for kernels is tighter, pad goes a word at
// a time.
constexpr size_t pad_block = 8 * W;
constexpr bool pad_blocks = W == 8;

// Whether the block at p is all pad.  Blank and erased storage holds NUL and
// spaces, or 0xff, in long runs, so a block is mostly one kind or the other,
// and two cheap tests of one pass settle it.  Pad whose kinds mix byte by
// byte fails both, and the exact test decides, so that no block is loaded
// more than twice and none is tested again.
STRNVISX_INLINE bool pad_block_at(const byte *p)
{
	word any = 0;
	word all = ~word{0};
UNROLLED
	for (size_t j = 0; j < pad_block / W; ++j) {
		const word w = load_word(p + j * W);
		any |= w;
		all &= w;
	}
	if (nul_or_space_only(any) || all == ~word{0})
		return true;
	word misfits = 0;
ROLLED
	for (size_t j = 0; j < pad_block / W; ++j)
		misfits |= pad_misfits(load_word(p + j * W));
	return misfits == 0;
}

// Bits set in exactly the bytes of w that are not pad, first byte lowest:
// where zeros are counted in line any bits of a byte do for first_marked and
// last_marked, and pad_misfits, exact per byte, is the shorter code;
// elsewhere their general forms want marks.
STRNVISX_INLINE word not_pad_bits(word w)
{
#ifdef STRNVISX_HAS_CTZ
	return pad_misfits(w);
#else
	return not_pad_marks(w);
#endif
}

// Where the piece of size bytes that lies i bytes from one end of n bytes
// begins: i from the start, or with flip all ones, from the end, where
// (i ^ flip) - flip is -i in two's complement.  No branch, and no pointer
// outside the buffer on the way.
STRNVISX_INLINE size_t piece_at(size_t i, size_t size, size_t n, size_t flip)
{
	return ((n - size) & flip) + ((i ^ flip) - flip);
}

// The position of the byte that is not pad nearest one end of a word, from
// the word's bits of such bytes: the lowest from the start, the highest from
// the end, counted from that end.
STRNVISX_INLINE size_t nearest_not_pad(word bits, size_t flip)
{
	return flip != 0 ? W - 1 - last_marked(bits) : first_marked(bits);
}

// The number of pad bytes that begin [p, p + n), or with from_end that end
// it: one scan for both ends, so that its code is there once.  Blocks go
// while whole ones are left; the block a test finds a byte in goes word by
// word, once: the byte is in it.
OUT_OF_LINE NO_PROTECTOR size_t pad_length(const byte *p, size_t n, bool from_end)
{
	const size_t flip = 0 - static_cast<size_t>(from_end);
	size_t i = 0;
ROLLED
	for (; pad_blocks && n - i >= pad_block; i += pad_block)
		if (!pad_block_at(p + piece_at(i, pad_block, n, flip)))
			break;
ROLLED
	for (; n - i >= W; i += W) {
		const word bits = not_pad_bits(load_word_first_low(p + piece_at(i, W, n, flip)));
		if (bits != 0)
			return i + nearest_not_pad(bits, flip);
	}
	while (i != n && is_pad(p[piece_at(i, 1, n, flip)]))
		++i;
	return i;
}

// Narrows [s, s + n) to the bytes from the first to the last that is not pad,
// as most fields need it: beginning with a byte that is not pad, or with a
// space or two within the first word, and ending in at most eight words of
// pad.  A byte at each end is tested first, then the first word, and the
// words from the end.  False, with nothing changed, for a text that needs
// the scan: one with more pad, or fewer than W bytes left before trailing
// pad, or any pad where the build asks for size.
STRNVISX_INLINE bool trim_short(const byte *&s, size_t &n)
{
	if (n == 0)
		return true;
	const bool leading = is_pad(s[0]);
	if (UNLIKELY(!leading && !is_pad(s[n - 1])))
		return true;
	if (small || UNLIKELY(n > 8 * W || n < W))
		return false;
	size_t skip = 0;
	if (UNLIKELY(leading)) {
		const word bits = not_pad_bits(load_word_first_low(s));
		if (bits == 0)
			return false;
		skip = first_marked(bits);
	}
	// t[0] is not pad, so the scan stops at t[0] at the latest: a whole word
	// that ends the range and holds t[0] is not all pad.
	const byte *const t = s + skip;
	size_t m = n - skip;
ROLLED
	while (m >= W) {
		// Trailing pad is mostly NUL and spaces: a cheap test first.
		if (nul_or_space_only(load_word(t + m - W))) {
			m -= W;
			continue;
		}
		const word bits = not_pad_bits(load_word_first_low(t + m - W));
		if (bits != 0) {
			s = t;
			n = m - (W - 1 - last_marked(bits));
			return true;
		}
		m -= W;
	}
	return false;
}

// The same for any text, with the scan at either end: one loop over the
// two, so that where the scan is in line its code is there once.
STRNVISX_INLINE void trim(const byte *&s, size_t &n)
{
ROLLED
	for (unsigned end = 0; end != 2; ++end) {
		const size_t skip = pad_length(s, n, end != 0);
		s += end == 0 ? skip : 0;
		n -= skip;
	}
}

// ---- Units ---------------------------------------------------------------

// A unit as four bytes, first byte lowest, with its length; bytes past the
// length are left for later writes to cover, or not written.
struct Unit {
	uint32_t bytes;
	size_t length; // 1, 2 or 4
};

struct __attribute__((packed, may_alias)) unaligned_unit {
	uint32_t u;
};

// Keeps v in a register the optimiser cannot see into, so that a select
// built from it stays a select rather than becoming a branch, and a value
// known at compile time is not kept as data to load.  Emits nothing.
template <typename T> STRNVISX_INLINE T opaque(T v)
{
	__asm__("" : "+r"(v));
	return v;
}

// The octal escape of b: one multiply spreads the three 3-bit groups of b
// into bytes 1 to 3 (the shifted copies do not overlap, so nothing carries),
// and the backslash and the '0's are added.
STRNVISX_INLINE uint32_t octal_escape(byte b) { return ((b * 0x01002004u) & 0x07070300u) | 0x3030305cu; }

// The unit of a byte known to need an escape, selected without a branch:
// text mixes backslashes and control bytes in no order.
STRNVISX_INLINE Unit escape_unit(byte b)
{
	const uint32_t twice = opaque(0u - static_cast<uint32_t>(b == backslash));
	const uint32_t escape = octal_escape(b);
	return {escape ^ ((escape ^ 0x5c5cu) & twice), 4u - (twice & 2u)};
}

// The unit of any byte under octal, without a branch: on data that mixes
// copies and escapes a branch would be mispredicted half the time.  A copy is
// b followed by a backslash, which is also the unit of a backslash; the last
// byte of an escape is a digit, 0x30 to 0x37, and a copy has none, so the top
// nibble is 3 for an escape and 0 for a copy.
STRNVISX_INLINE Unit octal_unit(byte b)
{
	const uint32_t copy = b | 0x5c00u;
	const uint32_t twice = b == backslash ? 1u : 0u;
	const uint32_t escape = octal_escape(b);
	// All ones when b is copied, as b - first_copied wraps below first_copied.
	const uint32_t copied =
		opaque(0u - static_cast<uint32_t>(static_cast<byte>(b - first_copied) < copied_bytes));
	const uint32_t bytes = escape ^ ((escape ^ copy) & copied);
	return {bytes, 1u + (bytes >> 28) + twice};
}

// Four bytes at d, the lowest first, in one store where a word can be
// reversed in line.
STRNVISX_INLINE void store_unit(byte *d, uint32_t bytes) // NOLINT(readability-non-const-parameter)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ && !defined(STRNVISX_HAS_BSWAP)
	for (size_t i = 0; i < 4; ++i)
		d[i] = static_cast<byte>(bytes >> (8 * i));
#else
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
	bytes = __builtin_bswap32(bytes);
#endif
	reinterpret_cast<unaligned_unit *>(d)->u = bytes;
#endif
}

// Writes the units of the W bytes at s from d, four bytes a unit, and returns
// the new write position.  The bytes past the last unit are left for later
// writes to cover: dst must have room for 4 * W + 3 more bytes.  Only words
// dense with escapes that also hold a backslash come here, rare in any data,
// so the loop is left rolled.
STRNVISX_INLINE byte *put_word_units(byte *d, const byte *s)
{
ROLLED
	for (size_t i = 0; i < W; ++i) {
		const Unit u = octal_unit(s[i]);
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
STRNVISX_INLINE byte *put_octal_units(byte *d, const byte *s, word w)
{
	word copied = printable_marks(w);
	// Four units at a time where they are unrolled, each tested against a
	// fixed bit of the marks; all W in one rolled loop elsewhere.
	constexpr size_t group = units_unrolled ? 4 : W;
	constexpr size_t group_shift = units_unrolled ? 2 : word_shift;
	// The marks move on by 8 * group bits a group, in two shifts of half
	// that: where one group is the whole word, one shift by its full width
	// would be undefined.
ROLLED
	for (size_t g = 0; g < (W >> group_shift); ++g, s += group, copied >>= 4 * group, copied >>= 4 * group) {
		// Unit i goes to p + i: p is d plus the bytes by which the escapes
		// before unit i outgrew a copy, three each.
		byte *p = d;
UNITS_UNROLLED
		for (size_t i = 0; i < group; ++i) {
			const byte b = s[i];
			const uint32_t escape = opaque(octal_escape(b));
			const uint32_t bytes = ((copied >> (8 * i + 7)) & 1) != 0 ? b : escape;
			store_unit(p + i, bytes);
			p += bytes >> 28;
		}
		d = p + group;
	}
	return d;
}

// ---- Exit ----------------------------------------------------------------

// The common exit: the terminator and the result, with n source bytes left
// and room bytes of dst not written before d.  With room left the
// terminator goes at d, as after the short copy, which writes at most
// room - 1 bytes.
STRNVISX_INLINE int terminate_in_room(byte *d, size_t n)
{
	*d = 0;
	return n == 0 ? 0 : -1;
}

// The units filled dst exactly: room started above 0, so at least one byte
// was written, and the terminator takes the place of the last of them.
STRNVISX_INLINE int terminate_full(byte *d)
{
	d[-1] = 0;
	return -1;
}

STRNVISX_INLINE int out(byte *d, size_t room, size_t n)
{
	return room != 0 ? terminate_in_room(d, n) : terminate_full(d);
}

// ---- Units one at a time -------------------------------------------------

// Encodes up to count source bytes a unit at a time, each only when all of
// it fits in room, as near either end nothing may be written past what the
// call leaves in dst; false when one does not fit.
STRNVISX_INLINE bool encode_units(Cursor &c, size_t count, bool octal)
{
ROLLED
	for (; count != 0; --count) {
		const byte b = c.s[0];
		if (!needs_escape(b, octal)) {
			if (c.room == 0)
				return false;
			c.d[0] = b;
			c.advance(1, 1);
			continue;
		}
		const Unit u = escape_unit(b);
		if (c.room < u.length)
			return false;
		// Byte by byte: a 4-byte store could pass the end of dst.  (Opaque,
		// or the compiler would keep a doubled backslash as data to copy.)
		const uint32_t bytes = opaque(u.bytes);
		c.d[0] = static_cast<byte>(bytes);
		c.d[1] = static_cast<byte>(bytes >> 8);
		if (u.length == 4) {
			c.d[2] = static_cast<byte>(bytes >> 16);
			c.d[3] = static_cast<byte>(bytes >> 24);
		}
		c.advance(1, u.length);
	}
	return true;
}

// ---- Short path ----------------------------------------------------------

// Nonzero when the word w may hold a byte to escape, with the set chosen at
// run time (octal_mask all ones under octal, else 0) and no branch on it, so
// that a short call runs one short piece of code whatever its flags: under
// octal the exact marks, otherwise the cheap test for a backslash, which
// bytes from 0x80 up fail too, and which then sends their word a unit at a
// time.
STRNVISX_INLINE word short_marks(word w, word octal_mask)
{
	return (((w - repeat_byte(first_copied)) & octal_mask) | maybe_backslash(w)) & highs;
}

// Copies the first n source bytes, W to 8 * W of them, a word at a time while
// no word may need an escape; dst has room for them and one byte more.  Each
// word is tested before it is stored; the last one overlaps the one before
// it, so that no byte past the n is read.  True when all n are copied;
// otherwise false, with the cursor after the words stored before the one
// that may need an escape, which may hold fewer than W of the n bytes.
STRNVISX_INLINE bool copy_short(Cursor &c, size_t n, word octal_mask)
{
	size_t i = 0;
ROLLED
	for (; n - i > W; i += W) {
		const word w = load_word(c.s + i);
		if (short_marks(w, octal_mask) != 0) {
			c.advance(i, i);
			return false;
		}
		store_word(c.d + i, w);
	}
	const word z = load_word(c.s + n - W);
	if (short_marks(z, octal_mask) != 0) {
		c.advance(i, i);
		return false;
	}
	store_word(c.d + n - W, z);
	c.advance(n, n);
	return true;
}

// A text whose copies, as many as fit, are at most eight words: words that
// need no escape are copied whole, and a word where one may be, or a text of
// fewer than W copies, goes a unit at a time.
// (d is written through the stores above, which clang-tidy does not see.)
OUT_OF_LINE NO_PROTECTOR int encode_short(const byte *s, size_t n, byte *d, size_t room, // NOLINT(readability-non-const-parameter)
					  bool octal)
{
	Cursor c{s, n, d, room};
	const word octal_mask = 0 - static_cast<word>(octal);
	for (;;) {
		const size_t copies = copies_of(c);
		size_t units = c.n;
		if (LIKELY(copies >= W)) {
			if (LIKELY(copy_short(c, copies, octal_mask)))
				break;
			units = c.n < W ? c.n : W;
		}
		if (!encode_units(c, units, octal) || c.n == 0 || c.room == 0)
			break;
	}
	return out(c.d, c.room, c.n);
}

// ---- Word loop -----------------------------------------------------------

// Words to a block test: a block is 64 bytes on 64-bit targets, 16 on 32-bit
// ones, where eight words would take the routine past the size kept for
// kernels on 32-bit PowerPC.
constexpr size_t B = W == 8 ? 8 : 4;

// The number of whole words in n bytes: a shift, not a division, which an
// unoptimised build for a CPU without divide would call the runtime for.
STRNVISX_INLINE size_t whole_words(size_t n) { return n >> word_shift; }

// The stages of a plain copy.  Word by word from p to stop while no word
// needs an escape, d moving on with p; returns where it stopped, with the
// marks of the word there, or at stop.
STRNVISX_INLINE const byte *copy_word_by_word(byte *&d, const byte *p, const byte *stop, word &marks,
					      bool octal)
{
ROLLED
	for (; p != stop; p += W, d += W) {
		marks = marks_to_escape(load_word_first_low(p), octal);
		if (marks != 0)
			return p;
		store_word(d, load_word(p));
	}
	return p;
}

// A block of B words at a time, each stored as loaded, while more than a
// block is left before end and the block's test passes: without octal the
// cheap one.  Returns where it stopped, at the block that failed or near end.
STRNVISX_INLINE const byte *copy_blocks(byte *&d, const byte *p, const byte *end, bool octal)
{
ROLLED
	while (unrolled && static_cast<size_t>(end - p) > B * W) {
		word any = 0;
UNROLLED
		for (size_t j = 0; j < B; ++j) {
			const word w = load_word(p + j * W);
			store_word(d + j * W, w);
			any |= octal ? escape_marks<true>(w) : maybe_backslash(w);
		}
		if ((any & highs) != 0)
			break;
		p += B * W;
		d += B * W;
	}
	return p;
}

// Copies whole words while they need no escape, from a first word known to
// need none up to limit bytes (a multiple of W), and returns the bytes
// copied; the marks of the word it stops at are left in marks, zero if it
// stopped at the limit.  The first two blocks' worth of words go one word at
// a time, since in text with escapes here and there, and in lines of a log
// or a source file, most plain runs end sooner, and a block test would
// mostly fail and be done again word by word; a longer run goes on a block
// to a test.  Without octal that test is the cheap one,
// which bytes from 0x80 up fail as well: once it has, the rest of the run
// goes word by word, with the exact test.
//
// A block is stored as it is loaded, before its test is known, so that its
// words need not wait in registers.  When the test fails, its words are done
// again from the same place, and the call writes on until the source is used
// up or fewer than 4 bytes (the longest unit) are left in dst: so the block is
// overwritten in full if it ends at least 3 bytes before the end of dst.  The
// limit is within room, so a block that ends a word or more before the limit
// does.
STRNVISX_INLINE size_t copy_plain_words(byte *d, const byte *s, size_t limit, word &marks, bool octal)
{
	// The caller has tested the first word.
	store_word(d, load_word(s));
	const byte *p = s + W;
	d += W;
	const byte *const end = s + limit;
	const byte *stop = limit < 2 * B * W ? end : s + 2 * B * W;
	for (;;) {
		p = copy_word_by_word(d, p, stop, marks, octal);
		if (marks != 0 || p == end)
			return static_cast<size_t>(p - s);
		p = copy_blocks(d, p, end, octal);
		stop = !octal || static_cast<size_t>(end - p) < B * W ? end : p + B * W;
	}
}

// Plain words from c.s on, the first known to need no escape, while a whole
// one is left of the source and of room, the cursor moved past them.
// Returns the marks of the word the run stops at, zero if it stopped at
// either limit.
STRNVISX_INLINE word copy_plain_run(Cursor &c, bool octal)
{
	word marks = 0;
	const size_t whole = whole_words(c.n < c.room ? c.n : c.room) << word_shift;
	const size_t copied = copy_plain_words(c.d, c.s, whole, marks, octal);
	c.advance(copied, copied);
	return marks;
}

// One byte to escape among plain ones, as in text with the odd control byte
// or backslash: the word goes out whole, which puts the plain bytes before
// that byte in place, and the byte's unit and those after it overwrite the
// rest.  The lowest mark is the first byte to escape, whatever the marks
// above it, so a word with more goes this way once for each.
STRNVISX_INLINE void encode_lone_escape(Cursor &c, word marks)
{
	const size_t k = first_marked(marks);
	store_word(c.d, load_word(c.s));
	const Unit u = escape_unit(c.s[k]);
	store_unit(c.d + k, u.bytes);
	c.advance(k + 1, k + u.length);
}

// Words dense with escapes, under octal: units without a branch for as long
// as words keep growing by two escapes or more.  How many words may go this
// way without a look at either end is counted once: each takes W source
// bytes and at most 4 * W of room, and one word's worth of each must be left
// behind it.
STRNVISX_INLINE void encode_dense_words(Cursor &c)
{
	const size_t by_source = whole_words(c.n) - 1;
	const size_t by_room = whole_words(c.room >> 2) - 1;
	size_t words = by_source < by_room ? by_source : by_room;
	byte *d = c.d;
	const byte *s = c.s;
ROLLED
	do {
		byte *const from = d;
		const word w = load_word_first_low(s);
		// No backslash in it.
		if (escape_marks<false>(w) == 0)
			d = put_octal_units(d, s, w);
		else
			d = put_word_units(d, s);
		s += W;
		if (static_cast<size_t>(d - from) < W + 6)
			break;
	} while (--words != 0);
	c.advance(static_cast<size_t>(s - c.s), static_cast<size_t>(d - c.d));
}

// Far from the end of dst: room for eight words of output.  Plain runs are
// copied while a whole word is left; the other ways need two words of
// source, for the bytes a store writes past the last unit are covered by the
// units after it: at least W more source bytes follow, and room holds their
// units in full.  Without octal only backslashes are escaped, each alone;
// under octal a word with two escapes or more starts a dense stretch.  Built
// for size, every word with an escape goes as a lone one.
STRNVISX_INLINE void encode_words(Cursor &c, bool octal)
{
	while (c.n >= W && c.room >= 8 * W) {
		word marks = marks_to_escape(load_word_first_low(c.s), octal);
		if (marks == 0) {
			marks = copy_plain_run(c, octal);
			// Stopped at a limit, or with too little room left for what
			// follows: the loop's condition decides.
			if (marks == 0 || c.room < 8 * W)
				continue;
		}
		if (c.n < 2 * W)
			return;
		if (small || !octal || (marks & (marks - 1)) == 0)
			encode_lone_escape(c, marks);
		else
			encode_dense_words(c);
	}
}

// ---- Tail ----------------------------------------------------------------

#ifdef STRNVISX_OUT_OF_LINE
// Everything but the short path, to the exit.  The state comes as scalars,
// which stay in registers, not as a struct, which would go through memory.
// What the word loop leaves, near the end of either buffer, goes as a short
// text does.
// (d is written through the stores above, which clang-tidy does not see.)
OUT_OF_LINE NO_PROTECTOR int encode_long(const byte *s, size_t n, byte *d, size_t room, // NOLINT(readability-non-const-parameter)
					 bool octal)
{
	// More than eight words of copies: source and room hold more than that.
	Cursor c{s, n, d, room};
	FOR_EACH_SET(octal, encode_words, c);
	// The plain copy may have filled dst exactly.
	if (c.room == 0)
		return terminate_full(c.d);
	return encode_short(c.s, c.n, c.d, c.room, octal);
}
#endif

#if defined(STRNVISX_SMALL) && defined(STRNVISX_OUT_OF_LINE)
// A text trimmed with the scan at either end, then encoded: built for size,
// the entry function jumps here rather than call the scan, so that it saves
// no registers, which 32-bit PowerPC code built for size would save and
// restore through the compiler's runtime.
OUT_OF_LINE NO_PROTECTOR int encode_padded(const byte *s, size_t n, byte *d, size_t room, // NOLINT(readability-non-const-parameter)
					   bool octal)
{
	Cursor c{s, n, d, room};
	trim(c.s, c.n);
	if (copies_of(c) > 8 * W)
		return encode_long(c.s, c.n, c.d, c.room, octal);
	return encode_short(c.s, c.n, c.d, c.room, octal);
}
#endif

} // namespace

extern "C" NO_PROTECTOR int strnvisx(char *dst, size_t dlen, const char *src, size_t slen, // NOLINT(readability-non-const-parameter)
				     int flags)
{
	if (dlen == 0)
		return -1;

	// Everything below works on unsigned bytes, whatever the signedness of
	// plain char.
	Cursor c{reinterpret_cast<const byte *>(src), slen, reinterpret_cast<byte *>(dst), dlen};
	const bool octal = (flags & STRNVISX_OCTAL) != 0;
	// What a short field runs is in this function, in the order it runs it:
	// trim first, as device fields are the routine's main use and most are
	// trimmed, then the copy of its words; the rest is out of line, reached
	// by a jump at the end of this one.  Where no function may be out of
	// line, every piece is in this one, once.
	if (LIKELY((flags & STRNVISX_TRIM) != 0) && UNLIKELY(!trim_short(c.s, c.n))) {
#if defined(STRNVISX_SMALL) && defined(STRNVISX_OUT_OF_LINE)
		return encode_padded(c.s, c.n, c.d, c.room, octal);
#else
		trim(c.s, c.n);
#endif
	}
	// Text longer than eight words of copies is the word loop's.
	const size_t copies = copies_of(c);
	if (UNLIKELY(copies > 8 * W)) {
#ifdef STRNVISX_OUT_OF_LINE
		return encode_long(c.s, c.n, c.d, c.room, octal);
#else
		FOR_EACH_SET(octal, encode_words, c);
		if (c.room == 0)
			return terminate_full(c.d);
#endif
	}
	// Most fields have no byte to escape: their words are copied here.
	if (copy_in_entry && LIKELY(copies >= W) &&
	    LIKELY(copy_short(c, copies, 0 - static_cast<word>(octal))))
		return terminate_in_room(c.d, c.n);
	return encode_short(c.s, c.n, c.d, c.room, octal);
}
