// SPDX-License-Identifier: BSD-2-Clause
#include "renderer.h"

#include <string.h>

#include "encoding.h"
#include "text.h"
#include "vorn.h"

namespace vorn_cli {

namespace {

struct Range {
	const unsigned char *p;
	size_t n;
};

// Past the bytes from p[i] on that a run of the rendering as text takes
// whatever follows them: to escape, or that passes.
size_t run_goes_on(const unsigned char *p, size_t n, size_t i, bool octal)
{
	if (octal) {
		while (i + 1 < n && !may_end_escapes(p[i], p[i + 1]))
			i++;
		// The last byte's sequence, if it begins one, may go on in the
		// next piece.
		if (i + 1 == n && !may_end_escapes(p[i], 0x80))
			i++;
	} else {
		while (i < n && plain_ascii(p[i]))
			i++;
	}
	return i;
}

// What the routine's trimming leaves of p[0..n).
Range trimmed(const unsigned char *p, size_t n)
{
	while (n > 0 && is_pad(*p)) {
		p++;
		n--;
	}
	while (n > 0 && is_pad(p[n - 1]))
		n--;
	return {p, n};
}

} // namespace

Renderer::Renderer(Output &out, int flags, uint64_t size, size_t held_runs)
	: out_(out), flags_(flags & ~utf8_text), text_((flags & utf8_text) != 0), size_(size), held_(held_runs)
{
}

void Renderer::begin()
{
	room_ = size_;
	need_ = 0;
	started_ = false;
	leading_ = (flags_ & STRNVISX_TRIM) != 0;
	cut_ = false;
	carried_ = 0;
	held_.clear();
}

// Renders p[0..n) as the next part of the text, with the room that is left.
void Renderer::emit(const unsigned char *p, size_t n, int flags)
{
	const Range r = (flags & STRNVISX_TRIM) != 0 ? trimmed(p, n) : Range{p, n};
	if (cut_) {
		need_ += encoded_length(r.p, r.n, flags); // only counting what the whole text needs
		return;
	}
	// A destination larger than the whole encoding and its terminator
	// behaves like any other that holds them, so a smaller one stands in
	// for the caller's; the output buffer takes it whole.
	const size_t whole = 4 * n + 1;
	const size_t dlen = room_ < whole ? static_cast<size_t>(room_) : whole;
	char *dst = out_.reserve(dlen);
	if (vornns_strnvisx(dst, dlen, reinterpret_cast<const char *>(p), n, flags) == 0) {
		// The routine does not say how long the text is.  Under the octal
		// option no byte of it is NUL but the terminator, which is found
		// faster than the escapes are counted.
		const uint64_t len = (flags & STRNVISX_OCTAL) != 0 ? strlen(dst) : encoded_length(r.p, r.n, flags);
		need_ += len;
		out_.commit(static_cast<size_t>(len));
		room_ -= len;
	} else {
		need_ += encoded_length(r.p, r.n, flags);
		out_.commit(cut_length(r.p, r.n, flags, dlen));
		cut_ = true;
	}
}

// DEL as the escape \177, which the routine's octal option does not write:
// a unit as the routine's are, written only when all of it fits, and when it
// fills the destination exactly the terminator takes its last byte.
void Renderer::emit_del()
{
	constexpr size_t unit = 1 + octal_digits;
	need_ += unit;
	if (cut_)
		return;
	const size_t fits = room_ > unit ? unit : room_ == unit ? unit - 1 : 0;
	memcpy(out_.reserve(unit), "\\177", fits);
	out_.commit(fits);
	if (fits == unit)
		room_ -= unit;
	else
		cut_ = true;
}

void Renderer::emit_run(const unsigned char *p, size_t n, bool octal)
{
	if (n != 0)
		emit(p, n, octal ? STRNVISX_OCTAL : 0);
}

// The sequence begun in carry_ ends within 3 more bytes of p[0..n), or n
// cuts it off again; false if it took all of them.
bool Renderer::take_carry(const unsigned char *&p, size_t &n)
{
	unsigned char seq[6];
	const size_t more = n < 3 ? n : 3;
	memcpy(seq, carry_, carried_);
	memcpy(seq + carried_, p, more);
	const size_t len = passing_length(seq, carried_ + more);
	if (len == cut_off) {
		memcpy(carry_ + carried_, p, more);
		carried_ += more;
		return false;
	}
	const size_t held = carried_;
	carried_ = 0;
	if (len != 0) {
		// It passes: what it takes of p goes with it.
		emit(seq, len, 0);
		p += len - held;
		n -= len - held;
	} else {
		// A lead and continuation bytes that no longer lead anywhere:
		// every one of them is escaped, and p goes on as it is.
		emit(seq, held, STRNVISX_OCTAL);
	}
	return true;
}

// The runs of p[0..n) as the rendering as text cuts them: one that passes
// goes through the routine without its octal option, one to escape with it;
// printable ASCII, the same under both, joins whichever run it meets, so a
// run to escape ends only at a byte of may_end_escapes(), about one byte in
// 16 of random bytes.  On those that takes a byte from 14 ns to 9 (50 MB,
// x86-64); the rest is mostly the routine's calls on the runs.  A sequence cut off by the
// end of the piece waits in carry_.
void Renderer::put_text(const unsigned char *p, size_t n)
{
	if (n == 0 || (carried_ != 0 && !take_carry(p, n)))
		return;
	size_t run = 0;    // where the run that is not yet written begins
	bool octal = false; // the run is one to escape
	for (size_t i = 0; i < n;) {
		i = run_goes_on(p, n, i, octal);
		if (i == n)
			break;
		const size_t len = passing_length(p + i, n - i);
		if (len == cut_off) {
			emit_run(p + run, i - run, octal);
			carried_ = n - i;
			memcpy(carry_, p + i, carried_);
			return;
		}
		if (len == 0 && p[i] == 0x7f) {
			emit_run(p + run, i - run, octal);
			emit_del();
			run = ++i;
			continue;
		}
		if ((len == 0) != octal) {
			emit_run(p + run, i - run, octal);
			run = i;
			octal = len == 0;
		}
		i += len != 0 ? len : 1;
	}
	emit_run(p + run, n - run, octal);
}

// A sequence still cut off at the end of the record is malformed.
void Renderer::end_text()
{
	if (carried_ != 0)
		emit(carry_, carried_, STRNVISX_OCTAL);
	carried_ = 0;
}

void Renderer::put(const unsigned char *p, size_t n, int flags)
{
	if (text_)
		put_text(p, n);
	else
		emit(p, n, flags);
}

// A piece of a record that is not given whole: trimming is done here, since
// pad at the ends of a piece may lie inside the record.
bool Renderer::feed(const unsigned char *p, size_t n, uint64_t at, bool last)
{
	const int flags = flags_ & ~STRNVISX_TRIM;
	if ((flags_ & STRNVISX_TRIM) == 0) {
		put(p, n, flags);
		return true;
	}
	if (leading_) {
		while (n > 0 && is_pad(*p)) {
			p++;
			n--;
			at++;
		}
		if (n == 0)
			return true;
		leading_ = false;
	}
	size_t body = n;
	while (body > 0 && is_pad(p[body - 1]))
		body--;
	if (body > 0) {
		// The held pad lies between bytes that are not pad: it is text.
		if (!held_.empty() &&
		    !held_.drain([this, flags](const unsigned char *q, size_t m) { put(q, m, flags); }))
			return false;
		put(p, body, flags);
	}
	// Pad that ends the record is trimmed: nothing can follow it.
	return last || held_.add(p + body, n - body, at + body);
}

bool Renderer::add(const unsigned char *p, size_t n, uint64_t at, bool last)
{
	const bool whole = !started_ && last;
	started_ = true;
	if (whole && !text_) {
		emit(p, n, flags_);
		return true;
	}
	if (whole) {
		const Range r = (flags_ & STRNVISX_TRIM) != 0 ? trimmed(p, n) : Range{p, n};
		put_text(r.p, r.n);
		return true;
	}
	return feed(p, n, at, last);
}

Renderer::Outcome Renderer::end()
{
	held_.clear(); // pad at the end of a trimmed record
	end_text();
	// A destination of no bytes refuses even the empty text.
	if (room_ == 0 && !cut_)
		cut_ = true;
	out_.put('\n');
	return {cut_, need_ + 1};
}

} // namespace vorn_cli
