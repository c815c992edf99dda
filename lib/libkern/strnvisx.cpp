// SPDX-License-Identifier: BSD-2-Clause
// strnvisx: a counted run of bytes as a bounded, NUL-terminated text.
//
// The routine is its byte loop: the capacity check, the trim from each end,
// one pass a unit at a time with its room test, and the one exit.  A text
// longer than words_from goes through the word path first, where the
// machine has one (strnvisx_target.h): the same work a word or a block of
// words at a time while far from the end of both buffers.  It leaves the
// byte loop exactly where the byte loop would have been by then.
#include "strnvisx.h"

#include "strnvisx_word.h"

// The routine's helpers are the word helpers' namespace's too, so that the
// names they share (word, byte, W...) are found there before any that a
// tree's headers declare; each is a function of this file alone
// (STRNVISX_HELPER).
// inline is the keyword here too (strnvisx_word.h says why).
#pragma push_macro("inline")
#undef inline
namespace strnvisx_word {

// NUL, space and 0xff.
STRNVISX_HELPER bool is_pad(byte b) { return (b & 0xdfu) == 0 || b == 0xff; }

STRNVISX_HELPER byte octal_digit(unsigned v) { return static_cast<byte>('0' + (v & 7u)); }

// ---- The word path ------------------------------------------------------

constexpr bool has_words = STRNVISX_WORDS != 0;

// Sources of up to this many bytes (slen, before any trim) are the byte
// loop's alone, every device field among them.  Measured by make
// bench-threshold on printable text (x86-64, the word path against the byte
// loop): hot, the word path is as fast at 16 bytes and 2.7x as fast at
// 128; with the code evicted from L1 and L2 it breaks even between 64 and
// 128 bytes and is 1.3x as fast at 128 (TRIM: at 128 to 256); with the code
// flushed from every cache it takes about 1.7 times as long up to 512
// bytes, fetching its own code.  A cold call is a short one, so the byte
// loop keeps what a field is; a long text is a file or a log, rendered over
// and over.
constexpr size_t words_from = 128;

constexpr size_t block = 8 * W;

// Whether the block at p, at a word boundary, is all pad.  Blank and erased
// storage holds NUL and spaces, or 0xff, in long runs, and one pass of two
// cheap tests settles a block of one kind; pad whose kinds mix fails both,
// and the exact test decides.
STRNVISX_HELPER bool all_pad_block(const byte *p)
{
	word any = 0;
	word all = ~word{0};
	// Unrolled, GCC 12 renders 64 KiB of pad at 17.8x the byte loop, rolled
	// at 9.9x (mixed pad 18.8x and 16.4x), for 56 bytes on s390x and none
	// on x86-64; Clang's code is the same either way.
#pragma GCC unroll 8
	for (size_t j = 0; j < block; j += W) {
		any |= load_aligned(p + j);
		all &= load_aligned(p + j);
	}
	if (nul_or_space_only(any) || all == ~word{0})
		return true;
	word misfits = 0;
	// Rolled: Clang 19 would unroll it, 240 bytes more (x86-64), for a test
	// that only blocks of mixed pad reach; GCC keeps it rolled either way.
#pragma GCC unroll 1
	for (size_t j = 0; j < block; j += W)
		misfits |= pad_misfits(load_aligned(p + j));
	return misfits == 0;
}

// The pad bytes that begin [s, s + n), or with from_end that end it, counted
// in whole words: the byte loop that trims after it drops the rest.  The
// word at that end may lie anywhere; when it is all pad, the count goes on
// from the word boundary of the source within it, so that every later load
// is aligned, by blocks while whole ones are left and then by words.
STRNVISX_HELPER size_t pad_at(const byte *s, size_t n, bool from_end)
{
	if (n < W || pad_misfits(load_word(from_end ? s + n - W : s)) != 0)
		return 0;
	size_t i = from_end ? misalignment(s + n) : W - misalignment(s);
	if (i == 0)
		i = W;
	for (; n - i >= block && all_pad_block(from_end ? s + n - i - block : s + i); i += block)
		;
	for (; n - i >= W && pad_misfits(load_aligned(from_end ? s + n - i - W : s + i)) == 0; i += W)
		;
	return i;
}

// Drops whole words of pad from both ends of [s, s + n), the start first.
// (This and encode_words are unused where the build has no word path.)
// Kept rolled (#pragma GCC unroll 1), GCC 12 renders 64 KiB of pad at
// 21.4x the byte loop rather than 17.8x, mixed pad at 20.4x rather than
// 19.0x, for 224 bytes more text on x86-64 (2747) and 496 on s390x (3840);
// Clang's code is the same either way.
__attribute__((__unused__)) STRNVISX_HELPER void skip_pad_words(const byte *&s, size_t &n)
{
#pragma GCC unroll 1
	for (int end = 0; end != 2; ++end) {
		const size_t pad = pad_at(s, n, end != 0);
		s += end == 0 ? pad : 0;
		n -= pad;
	}
}

// The escape of b: a backslash and three octal digits, the first lowest.
// One multiply spreads the three 3-bit groups of b into bytes 1 to 3 (the
// shifted copies do not overlap, so nothing carries), and the backslash and
// the '0's are added.
STRNVISX_HELPER uint32_t octal_escape(byte b) { return ((b * 0x01002004u) & 0x07070300u) | 0x3030305cu; }

// A unit as four bytes, the first lowest, and its length; the bytes past
// the length are written too, for later units to cover.
struct Unit {
	uint32_t bytes;
	size_t length; // 2 or 4
};

// The unit of a byte that needs more than a copy: two backslashes for one,
// else its escape.
STRNVISX_HELPER Unit escape_unit(byte b)
{
	const uint32_t twice = 0u - static_cast<uint32_t>(b == backslash);
	const uint32_t escape = octal_escape(b);
	return {escape ^ ((escape ^ 0x5c5cu) & twice), 4u - (twice & 2u)};
}

// Whether some byte of w needs an escape, exactly.
STRNVISX_HELPER bool has_escape(word w, bool octal)
{
	return ((octal ? escape_bits<true>(w) : escape_bits<false>(w)) & highs) != 0;
}

// Copies runs of four words from s to d, at a word boundary of the source,
// while they fit in limit and the cheap test finds no byte to escape in
// them, and returns how many bytes it copied.  Each word is stored as it is
// tested, one load a word; the run whose test fails is stored too, but not
// counted, and the units of its bytes go over it (encode_words says why they
// do).  Four words, not a block of eight: with eight, GCC 12 keeps all of a
// block's words live for its test, and the word path's frame on aarch64
// grows from 128 bytes to 144, past its budget; with four, 4 KiB of text
// goes at 10.2x the byte loop (8.3x when the block was tested, then copied
// from a second load of each word).  Built once for each set of bytes to
// escape: the two tests share so much that one loop for both would compute
// both.
template <bool Octal> STRNVISX_HELPER size_t copy_plain_blocks(const byte *s, byte *d, size_t limit)
{
	constexpr size_t run = block / 2;
	size_t done = 0;
	for (; limit - done >= run; done += run) {
		word any = 0;
		// Unrolled: GCC 12 leaves it rolled otherwise, and 4 KiB of text
		// goes at 6.7x the byte loop against 10.2x, for 240 bytes of text
		// (x86-64); Clang unrolls it either way.
#pragma GCC unroll 4
		for (size_t j = 0; j < run; j += W) {
			const word w = load_aligned(s + done + j);
			any |= Octal ? escape_bits<true>(w) : maybe_backslash_bits(w);
			store_word(d + done + j, w);
		}
		if ((any & highs) != 0)
			break;
	}
	return done;
}

// Copies plain runs from s, at a word boundary of the source, while they
// fit in limit, and returns how many bytes it copied.
STRNVISX_HELPER size_t copy_blocks(const byte *s, byte *d, size_t limit, bool octal)
{
	return octal ? copy_plain_blocks<true>(s, d, limit) : copy_plain_blocks<false>(s, d, limit);
}

// Two escapes or more and no backslash, as in binary data (or, now and then,
// one escape that the test marks twice), from the word at s, f with its
// first byte lowest: while words go on growing by two escapes or more (3
// bytes each) and start before stop, they go out unit by unit with no test
// of their own but that for a backslash.  Returns where their units end,
// with s past them.
//
// In a word with no backslash a unit is a copy or an escape, each one 4-byte
// store at the end of the one before, and a copy differs from an escape in
// its first byte alone: b where the escape has a backslash (the bytes after
// it are written over).
STRNVISX_HELPER byte *put_dense_words(byte *d, const byte *&s, const byte *stop, word f)
{
	constexpr word fours = repeat_byte(4);
	constexpr word threes = repeat_byte(3);
	for (;;) {
		// Per byte, 0xff where octal copies it, and from it the first
		// byte's difference and the unit's length, 1 or 4.
		const word keep = (printable_marks(f) >> 7) * 0xff;
		word first = (f ^ backslashes) & keep;
		word length = fours - (keep & threes);
		byte *const from = d;
		// Rolled: Clang 19 would unroll it, 302 bytes more (x86-64); GCC
		// keeps it rolled either way.
#pragma GCC unroll 1
		for (size_t i = 0; i < W; ++i, first >>= 8, length >>= 8) {
			store_unit(d, octal_escape(s[i]) ^ static_cast<byte>(first));
			d += static_cast<byte>(length);
		}
		s += W;
		if (static_cast<size_t>(d - from) < W + 6 || s >= stop)
			return d;
		// The backslash test written out: through has_escape, which
		// tests both sets, an unoptimised call would be a frame deeper.
		f = first_low(load_word(s));
		if ((escape_bits<false>(f) & highs) != 0)
			return d;
	}
}

// One byte to escape among plain ones, as in text, the first that marks has
// on a word with its first byte lowest: the word w at s goes out whole, which
// puts the bytes before that one in place, and its unit goes over the rest.
// Returns where the unit ends, with s past the byte.
STRNVISX_HELPER byte *put_lone_escape(byte *d, const byte *&s, word w, word marks)
{
	const size_t k = lowest_marked(marks);
	const Unit u = escape_unit(s[k]);
	store_word(d, w);
	store_unit(d + k, u.bytes);
	s += k + 1;
	return d + k + u.length;
}

// The pass a word or a block at a time, while far from the end of both
// buffers.  Each round sets stop, the first source byte where no step may
// start: at most by_source = n - source_margin bytes on, and at most
// by_room = (room - room_margin) / 4 (a unit is 4 bytes at most).  A step
// that starts before stop so has at least source_margin + 1 = W + 2 source
// bytes left and, since each byte before it took at most 4 bytes of room,
// at least room_margin + 4 = 4 * W + 2 bytes of room.  A step is a plain
// word, a series of plain runs (its tests and copies end at stop), a lone
// escape, or dense words, each of which starts before stop.
//
// - Reads: the word at s, W bytes, and no byte past it.
// - Stores past the units: a lone escape's word store up to W - 2 - k bytes
//   past its unit (at byte k, 2 bytes long), its unit store up to 2; a
//   dense word's last unit store 3 (a 1-byte copy); plain words, none.  A
//   series of runs stores a byte for each byte it reads, all before stop,
//   within the 4 bytes of room each of those has: the units of the runs it
//   counts, and the bytes of the one whose test failed, which it does not
//   count, so that the steps after it encode those bytes again, from where
//   it stored them; they lie before stop, so those steps reach all of them,
//   and their units, a byte each at least, go over every stored byte.  Any
//   other step stores at most 4 * W bytes from d (a dense word's last unit
//   starts 4 * (W - 1) on at most).
// - Those bytes are written over before the routine returns, so that none
//   stays past the terminator.  If the source runs out, the bytes after the
//   step do it, a byte of units each at least, then the terminator: a dense
//   word leaves W + 2 - W = 2 of them, whose units and terminator cover its
//   3 bytes; a lone escape leaves W + 1 - k, at least 2.  If the text is cut
//   short, the byte loop's units do it: it stops with at most 3 bytes left
//   (a unit needs 4 at most), the terminator in the first, so only the last
//   2 bytes of dst may stay unwritten, and a step's stores, at most 4 * W
//   bytes, end before them: 4 * W + 2 bytes of room.
//
// Hence the margins: source_margin = W + 1 (W to read, and a dense word's
// 3 stray bytes less the terminator's 1, less the 1 that starting before
// stop adds), room_margin = 4 * W - 2 (4 * W + 2 less the 4 that starting
// before stop adds).  One byte less in either leaves a stray byte past the
// terminator, and the fuzz replay finds it (the seed margin-room-dense for
// the room).  Only whole units that fit are counted as written, so the byte
// loop goes on from where this stops; the ends of both buffers are counts,
// and no pointer is formed past one beyond the end of either.
constexpr size_t source_margin = W + 1;
constexpr size_t room_margin = 4 * W - 2;

__attribute__((__unused__)) STRNVISX_HELPER void encode_words(const byte *&s, size_t &n, byte *&d, size_t &room, bool octal)
{
	while (n > source_margin && room >= room_margin + 4) {
		// Once at stop, the margins are counted again from what is left.
		const size_t by_room = (room - room_margin) >> 2;
		const size_t by_source = n - source_margin;
		const byte *const stop = s + (by_room < by_source ? by_room : by_source);
		const byte *const start = s;
		byte *const from = d;
		// Plain runs between escapes are short in text and in log lines, so
		// the first two blocks' worth of a run go word by word; a longer run
		// goes on four words to a test.
		size_t words_left = 2 * block / W;
		while (s < stop) {
			const word w = load_word(s);
			if (!has_escape(w, octal)) {
				store_word(d, w);
				s += W, d += W;
				if (--words_left == 0 && s < stop) {
					// From the word boundary of the source within the
					// word just copied, so that every load is aligned;
					// the run where a test fails goes word by word.
					const size_t back = misalignment(s);
					s -= back, d -= back;
					const size_t copied = copy_blocks(s, d, static_cast<size_t>(stop - s), octal);
					s += copied, d += copied;
					words_left = block / W;
				}
				continue;
			}
			const word f = first_low(w);
			const word marks = (octal ? escape_bits<true>(f) : escape_bits<false>(f)) & highs;
			if (octal && (marks & (marks - 1)) != 0 && !has_escape(f, false))
				d = put_dense_words(d, s, stop, f);
			else
				d = put_lone_escape(d, s, w, marks);
			words_left = 2 * block / W;
		}
		n -= static_cast<size_t>(s - start);
		room -= static_cast<size_t>(d - from);
	}
}

// ---- The byte loop -----------------------------------------------------

// The pad at each end, a byte at a time.  Once the leading pad is gone, the
// first byte is not pad, so the trailing pass stops there at the latest.
STRNVISX_HELPER void trim_pad(const byte *&s, size_t &n)
{
	while (n != 0 && is_pad(s[0])) {
		++s;
		--n;
	}
	if (n != 0)
		while (is_pad(s[n - 1]))
			--n;
}

// The routine after its capacity check, a unit at a time: the whole of it for
// a short text, and the end of a long one.  room is what dst holds past d,
// above 0; the ends of both buffers are counts, never pointers, so a dlen as
// large as SIZE_MAX is just a large count.
STRNVISX_HELPER int encode(byte *d, size_t room, const byte *s, size_t n, int flags)
{
	// A byte to escape by octal is one whose b - lowest_copied, as a byte, is
	// above copied_span: under octal, b - 0x20 above 0x5f, a byte outside
	// 0x20-0x7f; without, b - 0 is never above 0xff.  One test a byte either
	// way, as a loop built once for each flag has it: short fields under
	// OCTAL|TRIM went at 0.74x a byte loop built at -O3, unswitched, when
	// the loop tested the flag and then the byte, and go at 1.02x to 1.08x.
	const bool octal = (flags & STRNVISX_OCTAL) != 0;
	const byte lowest_copied = octal ? 0x20 : 0;
	const byte copied_span = octal ? 0x5f : 0xff;
	if ((flags & STRNVISX_TRIM) != 0)
		trim_pad(s, n);
	for (; n != 0; ++s, --n) {
		const byte b = s[0];
		if (static_cast<byte>(b - lowest_copied) > copied_span) {
			if (room < 4)
				goto out;
			d[0] = backslash;
			d[1] = octal_digit(b >> 6u);
			d[2] = octal_digit(b >> 3u);
			d[3] = octal_digit(b);
			d += 4;
			room -= 4;
		} else if (b == backslash) {
			if (room < 2)
				goto out;
			d[0] = backslash;
			d[1] = backslash;
			d += 2;
			room -= 2;
		} else {
			if (room == 0)
				goto out;
			*d++ = b;
			--room;
		}
	}
out:
	// With room left the terminator follows the text; with none the units
	// filled dst exactly, at least one byte was written, and the terminator
	// takes the place of the last.
	if (room != 0) {
		*d = 0;
		return n == 0 ? 0 : -1;
	}
	d[-1] = 0;
	return -1;
}

// A long text: its pad and its units by words as far as they go, then the
// byte loop for the rest, with nothing left to trim.  (A template, so that
// a build without the word path does not compile it even unoptimised.)
// Out of line, so that the entry, which every short text goes through,
// keeps the byte loop's frame alone: 8 bytes with GCC 12 and 0 with Clang
// 19 (x86-64, -O2), where in line it would take the word path's 128 and 104.
template <int = 0> static __attribute__((__noinline__)) STRNVISX_NO_PROTECTOR int encode_long(byte *d, size_t room, const byte *s, size_t n, int flags)
{
	if ((flags & STRNVISX_TRIM) != 0) {
		skip_pad_words(s, n);
		trim_pad(s, n);
	}
	encode_words(s, n, d, room, (flags & STRNVISX_OCTAL) != 0);
	return encode(d, room, s, n, flags & ~STRNVISX_TRIM);
}

} // namespace strnvisx_word

extern "C" STRNVISX_NO_PROTECTOR int strnvisx(char *dst, __SIZE_TYPE__ dlen, const char *src, __SIZE_TYPE__ slen, int flags)
{
	using strnvisx_word::byte;
	if (dlen == 0)
		return -1;
	// Unsigned bytes, whatever the signedness of plain char.
	byte *const d = reinterpret_cast<byte *>(dst);
	const byte *const s = reinterpret_cast<const byte *>(src);
	if constexpr (strnvisx_word::has_words)
		if (slen > strnvisx_word::words_from)
			return strnvisx_word::encode_long<>(d, dlen, s, slen, flags);
	return strnvisx_word::encode(d, dlen, s, slen, flags);
}

#pragma pop_macro("inline")
