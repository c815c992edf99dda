// SPDX-License-Identifier: BSD-2-Clause
// The checks every test kernel runs, whatever its architecture: the cases
// table, every single byte under every option and capacity, and a long run
// of random calls, each compared with the reference model.  No library of
// any kind: the kernel links the routine's object, this file, the model's
// core and its own architecture layer, and nothing else, so a call the
// routine made to anything outside itself would not even link.
//
// Every destination is placed so that the last byte the call may write is
// the last byte of the destination window, and every source either starts
// the source window or ends it: a byte read or written past either end
// faults on the unmapped page there.  The bytes in front of the destination
// and those the call may but must not write hold a sentinel, checked after
// the call.
#include "metal.h"

#include "cases.h"
#include "reference_core.h"
#include "strnvisx.h"

using namespace vorn_test;

namespace {

constexpr uint64_t random_calls = 1000000;
// Interrupts that must land inside calls for the run to show anything about
// them; each port's timer period is chosen to give well over this.
constexpr uint64_t least_interrupts = 100000;
constexpr size_t longest_source = 512;
constexpr size_t longest_text = 4 * longest_source + 1;
constexpr unsigned char sentinel = 0xa5;
constexpr size_t margin = 64; // sentinel bytes checked in front of dst
constexpr int reports = 16;   // failures described in full; the rest are counted

const char *label = "?";
uint64_t passed, failed, interrupts;
metal_window source_window, dest_window;
unsigned char want[longest_text + 1];

// The call under way, for the report of a trap that interrupts it.
struct Call {
	const char *phase;
	uint64_t index;
	const unsigned char *src;
	size_t slen;
	const unsigned char *dst;
	size_t dlen;
	int flags;
};
Call current;

void put(const char *s)
{
	while (*s != '\0')
		metal_putc(*s++);
}

// v / 10, leaving v % 10 behind, a 16-bit piece at a time: 32-bit targets
// divide 64-bit values by calling the compiler's runtime library, which no
// kernel here links.
unsigned divide_by_ten(uint64_t &v)
{
	uint64_t quotient = 0;
	uint32_t rest = 0;
	for (int shift = 48; shift >= 0; shift -= 16) {
		const uint32_t part = rest << 16 | static_cast<uint32_t>(v >> shift & 0xffff);
		quotient |= static_cast<uint64_t>(part / 10) << shift;
		rest = part % 10;
	}
	v = quotient;
	return rest;
}

void put_dec(uint64_t v)
{
	char digits[20];
	int n = 0;
	do
		digits[n++] = static_cast<char>('0' + divide_by_ten(v));
	while (v != 0);
	while (n > 0)
		metal_putc(digits[--n]);
}

void put_hex(uint64_t v, int width = 1)
{
	char digits[16];
	int n = 0;
	do {
		digits[n++] = "0123456789abcdef"[v & 15];
		v >>= 4;
	} while (v != 0 || n < width);
	while (n > 0)
		metal_putc(digits[--n]);
}

void put_address(const void *p)
{
	put("0x");
	put_hex(reinterpret_cast<uintptr_t>(p));
}

void prefix()
{
	put("metal ");
	put(label);
	put(": ");
}

void closing_line()
{
	prefix();
	put_dec(passed);
	put(" passed, ");
	put_dec(failed);
	put(" failed, ");
	put_dec(interrupts);
	put(" interrupts\n");
}

void describe(const Call &c)
{
	put(c.phase);
	if (c.src == nullptr)
		return;
	put(" call ");
	put_dec(c.index);
	put(": flags 0x");
	put_hex(static_cast<unsigned>(c.flags));
	put(", slen ");
	put_dec(c.slen);
	put(", dlen ");
	put_dec(c.dlen);
	put(", src ");
	put_address(c.src);
	put(", dst ");
	put_address(c.dst);
	put("\n  src [");
	const size_t shown = c.slen < 64 ? c.slen : 64;
	for (size_t i = 0; i < shown; ++i) {
		if (i != 0)
			metal_putc(' ');
		put_hex(c.src[i], 2);
	}
	put(shown < c.slen ? " ...]" : "]");
}

void fail(const char *what, ptrdiff_t at = 0, unsigned got = 0, unsigned expected = 0)
{
	if (++failed > reports)
		return;
	prefix();
	put("FAILED ");
	describe(current);
	put("\n  ");
	put(what);
	if (got != expected) {
		put(" at dst[");
		if (at < 0)
			metal_putc('-');
		put_dec(static_cast<uint64_t>(at < 0 ? -at : at));
		put("]: 0x");
		put_hex(got, 2);
		put(", want 0x");
		put_hex(expected, 2);
	}
	metal_putc('\n');
}

// A small generator of 64-bit values (splitmix64), in general registers.
struct Random {
	uint64_t state;
	uint64_t next()
	{
		uint64_t z = (state += 0x9e3779b97f4a7c15u);
		z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
		z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
		return z ^ (z >> 31);
	}
	// A value in [0, n), 0 < n < 2^32; the slight bias does not matter
	// here.  From 32 bits, so that 32-bit targets divide in 32 bits.
	size_t below(size_t n) { return static_cast<uint32_t>(next() >> 32) % n; }
};

// Calls strnvisx with dst placed so that the call's last writable byte, or
// for a capacity beyond the window the text's last byte, is the window's
// last, and compares what it did with the expected bytes and result.
void check(const char *phase, uint64_t index, const unsigned char *src, size_t slen,
	   size_t dlen, int flags, const unsigned char *expect, size_t written, int result)
{
	unsigned char *const end = dest_window.base + dest_window.size;
	const size_t writable = dlen <= dest_window.size - margin ? dlen : written;
	unsigned char *const dst = end - writable;
	for (unsigned char *p = dst - margin; p != end; ++p)
		*p = sentinel;

	current = {phase, index, src, slen, dst, dlen, flags};
	const uint64_t before = metal_interrupts();
	const int got = strnvisx(reinterpret_cast<char *>(dst), dlen,
				 reinterpret_cast<const char *>(src), slen, flags);
	interrupts += metal_interrupts() - before;

	const uint64_t failures = failed;
	if (got != result)
		fail(got == 0 ? "result 0, want -1" : "result -1, want 0");
	for (ptrdiff_t i = 0; i < static_cast<ptrdiff_t>(written) && failed == failures; ++i)
		if (dst[i] != expect[i])
			fail("wrong byte", i, dst[i], expect[i]);
	for (ptrdiff_t i = static_cast<ptrdiff_t>(written);
	     i < static_cast<ptrdiff_t>(writable) && failed == failures; ++i)
		if (dst[i] != sentinel)
			fail("written past the text", i, dst[i], sentinel);
	for (ptrdiff_t i = -1; i >= -static_cast<ptrdiff_t>(margin) && failed == failures; --i)
		if (dst[i] != sentinel)
			fail("written in front of dst", i, dst[i], sentinel);
	if (failed == failures)
		++passed;
	current.src = nullptr;
}

void check_against_model(const char *phase, uint64_t index, const unsigned char *src,
			 size_t slen, size_t dlen, int flags)
{
	const Outcome o = model_into(want, src, slen, dlen, flags);
	check(phase, index, src, slen, dlen, flags, want, o.written, o.result);
}

// Places n bytes against the start (at_end false) or the end of the source
// window.
unsigned char *place_source(const unsigned char *bytes, size_t n, bool at_end)
{
	unsigned char *src = at_end ? source_window.base + source_window.size - n : source_window.base;
	for (size_t i = 0; i < n; ++i)
		src[i] = bytes[i];
	return src;
}

constexpr int option_sets[] = {0, STRNVISX_OCTAL, STRNVISX_TRIM, STRNVISX_OCTAL | STRNVISX_TRIM};
constexpr bool both_ends[] = {false, true};

void run_cases()
{
	const int other_bits[] = {0x01, 0x80, 0x10, 0x100, 0x10000, INT32_MIN, ~(OCT | TRIM)};
	const size_t huge[] = {SIZE_MAX, SIZE_MAX - 1, SIZE_MAX / 2 + 1};
	uint64_t index = 0;
	for (const Case &c : cases) {
		unsigned char bytes[longest_case()], expect[longest_case()];
		const size_t slen = from_hex(c.src, bytes);
		const size_t elen = from_hex(c.expect, expect);

		// The freestanding build of the model must agree with the table too.
		const Outcome o = model_into(want, bytes, slen, c.dlen, c.flags);
		bool same = o.written == elen && o.result == c.result;
		for (size_t i = 0; same && i < elen; ++i)
			same = want[i] == expect[i];
		if (!same) {
			current = {"cases table", index, bytes, slen, nullptr, c.dlen, c.flags};
			fail("the model disagrees with the table");
			current.src = nullptr;
		}

		for (bool at_end : both_ends) {
			const unsigned char *src = place_source(bytes, slen, at_end);
			check("cases table", index++, src, slen, c.dlen, c.flags, expect, elen, c.result);
			check_against_model("cases table, no room", index++, src, slen, 0, c.flags);
			for (size_t dlen : huge)
				check_against_model("cases table, huge capacity", index++, src, slen, dlen,
						    c.flags);
			for (int extra : other_bits)
				check("cases table, other flag bits", index++, src, slen, c.dlen,
				      c.flags | extra, expect, elen, c.result);
		}
	}
}

void run_single_bytes()
{
	uint64_t index = 0;
	for (unsigned b = 0; b < 256; ++b) {
		const unsigned char byte = static_cast<unsigned char>(b);
		for (int flags : option_sets) {
			const size_t exact = encoded_length(&byte, 1, flags) + 1;
			for (bool at_end : both_ends) {
				const unsigned char *src = place_source(&byte, 1, at_end);
				for (size_t dlen = 0; dlen <= exact + 1; ++dlen)
					check_against_model("single byte", index++, src, 1, dlen, flags);
			}
		}
	}
}

// Sources of a few kinds, since uniform bytes alone would seldom end in a
// run of pad or hold dense backslashes.  Each byte takes 16 bits of a
// random value, four bytes a value: each value costs two 64-bit
// multiplications, dear on the 32-bit targets.
void fill_source(Random &rng, unsigned char *src, size_t slen)
{
	static const unsigned char special[] = {0x5c, 0x0a, 0x00, 0xff, 0x80, 0x1f, 0x7f, 0x20};
	static const unsigned char pads[] = {0x00, 0x20, 0xff};
	const uint64_t kind = rng.next() % 4;
	uint64_t bits = 0;
	for (size_t i = 0; i < slen; ++i) {
		if (i % 4 == 0)
			bits = rng.next();
		const unsigned r = static_cast<unsigned>(bits) & 0xffff;
		bits >>= 16;
		unsigned char b;
		if (kind == 0)
			b = static_cast<unsigned char>(r);
		else if (kind == 3)
			b = special[r % sizeof special];
		else if (r % 16 == 0)
			b = special[(r >> 8) % sizeof special];
		else
			b = static_cast<unsigned char>(0x20 + (r >> 8) % 0x5f);
		src[i] = b;
	}
	if (kind == 2 && slen != 0) {
		// Pad runs at both ends, of any length up to the whole source.
		const size_t head = rng.below(slen + 1), tail = rng.below(slen + 1);
		for (size_t i = 0; i < head; ++i)
			src[i] = pads[rng.below(sizeof pads)];
		for (size_t i = slen - tail; i < slen; ++i)
			src[i] = pads[rng.below(sizeof pads)];
	}
}

size_t pick_length(Random &rng)
{
	const size_t r = rng.below(100);
	if (r < 70)
		return rng.below(32);
	if (r < 95)
		return 32 + rng.below(96);
	return 128 + rng.below(longest_source - 128 + 1);
}

// Capacities around the exact fit (the text and its NUL), where a call
// ends inside a unit, on a unit's boundary or with room to spare.
size_t pick_capacity(Random &rng, size_t exact)
{
	const size_t r = rng.below(100);
	if (r < 60) {
		const size_t below = rng.below(9);
		return (below <= exact ? exact - below : 0) + rng.below(3);
	}
	if (r < 90)
		return rng.below(exact + 2);
	if (r < 95)
		return rng.below(4);
	return exact + rng.below(64);
}

void run_random(uint64_t seed)
{
	Random rng{seed};
	for (uint64_t index = 0; index < random_calls; ++index) {
		const size_t slen = pick_length(rng);
		const bool at_end = rng.next() & 1;
		unsigned char *src = at_end ? source_window.base + source_window.size - slen
					    : source_window.base;
		fill_source(rng, src, slen);
		int flags = option_sets[rng.below(4)];
		if (rng.below(8) == 0)
			flags |= static_cast<int>(static_cast<uint32_t>(rng.next())) & ~(OCT | TRIM);
		const size_t dlen = pick_capacity(rng, encoded_length(src, slen, flags) + 1);
		check_against_model("random", index, src, slen, dlen, flags);
	}
}

void phase_line(const char *phase, uint64_t calls_before, uint64_t failed_before)
{
	prefix();
	put(phase);
	put(": ");
	put_dec(passed + failed - calls_before - failed_before);
	put(" calls, ");
	put_dec(failed - failed_before);
	put(" failed\n");
}

// Which guard page an address lies in, if any: a fault there is a read or
// write past one end of a window.
const char *guard_page(uint64_t addr)
{
	constexpr uint64_t guard = 4096;
	const auto below = [&](const metal_window &w) {
		const uint64_t base = reinterpret_cast<uintptr_t>(w.base);
		return addr < base && base - addr <= guard;
	};
	const auto above = [&](const metal_window &w) {
		const uint64_t end = reinterpret_cast<uintptr_t>(w.base) + w.size;
		return addr >= end && addr - end < guard;
	};
	if (below(dest_window))
		return "the guard page before the destination window";
	if (above(dest_window))
		return "the guard page after the destination window";
	if (below(source_window))
		return "the guard page before the source window";
	if (above(source_window))
		return "the guard page after the source window";
	return nullptr;
}

bool in_trap;

} // namespace

extern "C" void metal_run(const char *name)
{
	label = name;
	source_window = metal_source_window();
	dest_window = metal_dest_window();

	current = {"metal_probe", 0, nullptr, 0, nullptr, 0, 0};
	metal_probe();
	const uint64_t ticks_at_start = metal_interrupts();
	metal_start_timer();

	uint64_t calls = passed, fails = failed;
	const auto phase = [&](const char *phase_name) {
		phase_line(phase_name, calls, fails);
		calls = passed;
		fails = failed;
		current = {phase_name, 0, nullptr, 0, nullptr, 0, 0};
	};
	current = {"cases table", 0, nullptr, 0, nullptr, 0, 0};
	run_cases();
	phase("cases table");
	run_single_bytes();
	phase("single bytes");
	if (metal_interrupts() == ticks_at_start) {
		// Thousands of ticks are due by now: the timer never started, and
		// the rest would show nothing about interrupted calls.
		prefix();
		put("FAILED: no timer interrupt arrived in the first phases; the random calls are left out\n");
		++failed;
		closing_line();
		metal_exit(0);
	}
	run_random(0x6d6574616c2d3031u);
	phase("random calls");

	if (interrupts < least_interrupts) {
		// Then too little here showed that the routine survives being
		// interrupted, which is half of what the kernel is for.
		prefix();
		put("FAILED: ");
		put_dec(interrupts);
		put(" interrupts landed inside calls, fewer than ");
		put_dec(least_interrupts);
		put(": the timer is too slow for this kernel\n");
		++failed;
	}
	closing_line();
	metal_exit(failed == 0 && passed != 0);
}

extern "C" void metal_trap(const char *what, uint64_t pc, uint64_t addr)
{
	if (in_trap) // a fault while reporting one: say no more
		metal_exit(0);
	in_trap = true;
	prefix();
	put("trap: ");
	put(what);
	put(" at pc 0x");
	put_hex(pc);
	put(", address 0x");
	put_hex(addr);
	if (const char *guard = guard_page(addr)) {
		put(" (");
		put(guard);
		put(")");
	}
	put(", during ");
	describe(current);
	metal_putc('\n');
	++failed;
	closing_line();
	metal_exit(0);
}

extern "C" void metal_puts(const char *s) { put(s); }

extern "C" void metal_put_hex(uint64_t v)
{
	put("0x");
	put_hex(v, 16);
}

extern "C" void metal_scribble(void *below, size_t size, uint64_t tick)
{
	volatile uintptr_t *const w = static_cast<volatile uintptr_t *>(below);
	const uintptr_t mark = static_cast<uintptr_t>(0xdeadbeefdeadbeefull ^ tick);
	for (size_t i = 0; i < size / sizeof(uintptr_t); ++i)
		w[i] = mark ^ i;
}
