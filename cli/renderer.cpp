// SPDX-License-Identifier: BSD-2-Clause
#include "renderer.h"

#include <string.h>

#include "encoding.h"
#include "vorn.h"

namespace vorn_cli {

namespace {

struct Range {
	const unsigned char *p;
	size_t n;
};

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
	: out_(out), flags_(flags), size_(size), held_(held_runs)
{
}

void Renderer::begin()
{
	room_ = size_;
	need_ = 0;
	started_ = false;
	leading_ = (flags_ & STRNVISX_TRIM) != 0;
	cut_ = false;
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

// A piece of a record that is not given whole: trimming is done here, since
// pad at the ends of a piece may lie inside the record.
bool Renderer::feed(const unsigned char *p, size_t n, uint64_t at, bool last)
{
	const int flags = flags_ & ~STRNVISX_TRIM;
	if ((flags_ & STRNVISX_TRIM) == 0) {
		emit(p, n, flags);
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
		    !held_.drain([this, flags](const unsigned char *q, size_t m) { emit(q, m, flags); }))
			return false;
		emit(p, body, flags);
	}
	// Pad that ends the record is trimmed: nothing can follow it.
	return last || held_.add(p + body, n - body, at + body);
}

bool Renderer::add(const unsigned char *p, size_t n, uint64_t at, bool last)
{
	const bool whole = !started_ && last;
	started_ = true;
	if (whole) {
		emit(p, n, flags_);
		return true;
	}
	return feed(p, n, at, last);
}

Renderer::Outcome Renderer::end()
{
	held_.clear(); // pad at the end of a trimmed record
	// A destination of no bytes refuses even the empty text.
	if (room_ == 0 && !cut_)
		cut_ = true;
	out_.put('\n');
	return {cut_, need_ + 1};
}

} // namespace vorn_cli
