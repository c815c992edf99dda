#include "render.h"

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

// "0000001f: ", as xxd writes it: 8 hexadecimal digits, more if need be.
void put_offset(Output &out, uint64_t at)
{
	char digits[16];
	size_t n = 0;
	do {
		digits[n++] = "0123456789abcdef"[at & 15];
		at >>= 4;
	} while (at != 0);
	while (n < 8)
		digits[n++] = '0';
	char *p = out.reserve(n + 2);
	for (size_t k = 0; k < n; k++)
		p[k] = digits[n - 1 - k];
	p[n] = ':';
	p[n + 1] = ' ';
	out.commit(n + 2);
}

} // namespace

Renderer::Renderer(Output &out, int flags, uint64_t size) : out_(out), flags_(flags), size_(size) {}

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
	Range r = (flags & STRNVISX_TRIM) ? trimmed(p, n) : Range{p, n};
	uint64_t len = encoded_length(r.p, r.n, flags);
	need_ += len;
	if (cut_)
		return; // only counting what the whole text needs
	// A destination larger than the whole encoding and its terminator
	// behaves like any other that holds them, so a smaller one stands in
	// for the caller's; the output buffer takes it whole.
	size_t whole = 4 * n + 1;
	size_t dlen = room_ < whole ? static_cast<size_t>(room_) : whole;
	char *dst = out_.reserve(dlen);
	if (vornns_strnvisx(dst, dlen, reinterpret_cast<const char *>(p), n, flags) == 0) {
		out_.commit(static_cast<size_t>(len));
		room_ -= len;
	} else {
		out_.commit(cut_length(r.p, r.n, flags, dlen));
		cut_ = true;
	}
}

// A piece of a record that is not given whole: trimming is done here, since
// pad at the ends of a piece may lie inside the record.
bool Renderer::feed(const unsigned char *p, size_t n, uint64_t at)
{
	const int flags = flags_ & ~STRNVISX_TRIM;
	if (!(flags_ & STRNVISX_TRIM)) {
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
	return held_.add(p + body, n - body, at + body);
}

bool Renderer::add(const unsigned char *p, size_t n, uint64_t at, bool last)
{
	const bool whole = !started_ && last;
	started_ = true;
	if (whole) {
		emit(p, n, flags_);
		return true;
	}
	return feed(p, n, at);
}

Outcome Renderer::end()
{
	held_.clear(); // pad at the end of a trimmed record
	// A destination of no bytes refuses even the empty text.
	if (room_ == 0 && !cut_)
		cut_ = true;
	out_.put('\n');
	return {cut_, need_ + 1};
}

Records::Records(Output &out, Notes &notes, int flags, uint64_t size, Framing framing)
	: out_(out), notes_(notes), render_(out, flags, size), size_(size), framing_(framing)
{
}

void Records::begin_source(const std::string &name, int reread_fd)
{
	name_ = name;
	at_ = 0;
	number_ = 0;
	open_ = false;
	render_.set_source(reread_fd);
}

void Records::open_record()
{
	if (framing_.offsets)
		put_offset(out_, at_);
	render_.begin();
	open_ = true;
	number_++;
	left_ = framing_.width;
}

void Records::close_record()
{
	const Outcome r = render_.end();
	open_ = false;
	if (r.cut)
		notes_.cut(name_, framing_.lines ? "line" : framing_.width ? "record" : nullptr, number_, size_,
			   r.need);
}

bool Records::feed(const unsigned char *p, size_t n)
{
	while (n > 0) {
		if (!open_)
			open_record();
		size_t take = n, newline = 0;
		bool last = false;
		if (framing_.lines) {
			if (const void *nl = memchr(p, '\n', n)) {
				take = static_cast<size_t>(static_cast<const unsigned char *>(nl) - p);
				newline = 1;
				last = true;
			}
		} else if (framing_.width) {
			if (left_ <= n) {
				take = static_cast<size_t>(left_);
				last = true;
			}
			left_ -= take;
		}
		if (!render_.add(p, take, at_, last))
			return false;
		p += take + newline;
		n -= take + newline;
		at_ += take + newline;
		if (last)
			close_record();
	}
	return true;
}

void Records::end_source()
{
	if (!open_ && number_ == 0 && !framing_.width && !framing_.lines)
		open_record();
	if (open_)
		close_record();
}

} // namespace vorn_cli
