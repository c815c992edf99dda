// SPDX-License-Identifier: BSD-2-Clause
#include "records.h"

#include <string.h>

#include "text.h"

namespace vorn_cli {

namespace {

// "0000001f: ", as xxd writes it: 8 hexadecimal digits, more if need be.
void put_offset(Output &out, uint64_t at)
{
	char digits[16];
	size_t n = 0;
	// The digits come out lowest first: 0x1f gives "f1", padded to "f1000000" and then reversed
	// into the buffer. 16 places hold any 64-bit offset.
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

Records::Records(Output &out, Notes &notes, int flags, uint64_t size, Framing framing, size_t held_runs)
	: out_(out), notes_(notes), render_(out, flags, size, held_runs), size_(size), framing_(framing),
	  text_((flags & utf8_text) != 0)
{
}

void Records::begin_source(const Source &src, int reread_fd, uint64_t start, uint64_t first)
{
	name_ = src.name;
	// Rendered with the octal option whatever the text's options, or as
	// text with its tabs and newlines escaped, so that a name cannot end its
	// line or forge another.
	label_ = framing_.names ? (text_ ? utf8_name(src.label()) : octal_text(src.label())) + ":" : std::string();
	at_ = first;
	number_ = 0;
	open_ = false;
	render_.set_source(reread_fd, start);
}

void Records::open_record()
{
	if (!label_.empty())
		out_.append(label_.data(), label_.size());
	if (framing_.offsets)
		put_offset(out_, at_);
	// The label and offset went straight to the output, so they use up none of the size that
	// begin() restores for each text.
	render_.begin();
	open_ = true;
	number_++;
	left_ = framing_.width;
}

void Records::close_record()
{
	const Renderer::Outcome r = render_.end();
	open_ = false;
	if (r.cut)
		notes_.cut(name_, framing_.lines ? "line" : framing_.width != 0 ? "record" : nullptr, number_, size_,
			   r.need);
}

bool Records::feed(const unsigned char *p, size_t n, bool final)
{
	while (n > 0) {
		// Begun only once a byte is there for it, so a newline or a full width that ends the
		// source adds no empty record.
		if (!open_)
			open_record();
		size_t take = n;
		size_t newline = 0;
		bool last = false;
		if (framing_.lines) {
			if (const void *nl = memchr(p, '\n', n)) {
				take = static_cast<size_t>(static_cast<const unsigned char *>(nl) - p);
				newline = 1;
				last = true;
			}
		} else if (framing_.width != 0) {
			// With width 16 and reads of 10 bytes, the second read gives 6 bytes to this record
			// and 4 to the next.
			if (left_ <= n) {
				take = static_cast<size_t>(left_);
				last = true;
			}
			left_ -= take;
		}
		// The source's last byte ends its record too.
		last = last || (final && take == n);
		if (!render_.add(p, take, at_, last))
			return false;
		// The newline is not rendered but counts in at_: in "ab\ncd" the second line has offset 3.
		p += take + newline;
		n -= take + newline;
		at_ += take + newline;
		if (last)
			close_record();
	}
	return true;
}

void Records::end_source(bool read_failed)
{
	// A source that is one record has one even when empty, unless its
	// read failed before it gave a byte: it is not known to be empty.
	if (!open_ && number_ == 0 && framing_.width == 0 && !framing_.lines && !read_failed)
		open_record();
	if (open_)
		close_record();
}

} // namespace vorn_cli
