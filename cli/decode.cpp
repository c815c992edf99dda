// SPDX-License-Identifier: BSD-2-Clause
#include "decode.h"

#include <string.h>

#include "encoding.h"

namespace vorn_cli {

Decoder::Decoder(Output &out, Notes &notes, bool keep_newlines)
	: out_(out), notes_(notes), keep_newlines_(keep_newlines)
{
}

void Decoder::begin_source(const Source &src, int /*reread_fd*/, uint64_t /*start*/, uint64_t /*first*/)
{
	name_ = src.name;
	line_ = 1;
	column_ = 0;
	in_escape_ = 0;
	newline_due_ = false;
}

// What was seen of the escape the text ends in.
void Decoder::end_text()
{
	if (in_escape_ == 0)
		return;
	std::string escape = "\\";
	for (unsigned k = in_escape_ - 1; k > 0; k--)
		escape += static_cast<char>('0' + (value_ >> 3 * (k - 1) & 7));
	notes_.inside_escape(name_, line_, escape);
	in_escape_ = 0;
}

bool Decoder::bad_escape(unsigned char c)
{
	std::string seen = "\\";
	for (unsigned k = in_escape_ - 1; k > 0; k--)
		seen += static_cast<char>('0' + (value_ >> 3 * (k - 1) & 7));
	error_ = "line " + std::to_string(line_) + ", column " + std::to_string(escape_column_) +
		 ": bad escape: '" + seen + "' followed by " + described(c) +
		 "; an escape is '\\\\', or '\\' and three octal digits from 000 to 377";
	in_escape_ = 0; // the run ends here: no note on it
	return false;
}

namespace {

// The first c in [p, end), or end.
const unsigned char *find(const unsigned char *p, const unsigned char *end, unsigned char c)
{
	const void *at = memchr(p, c, static_cast<size_t>(end - p));
	return at != nullptr ? static_cast<const unsigned char *>(at) : end;
}

} // namespace

// Line by line, so that nothing is held reserved in the output while a note
// on a text's end is written: with standard error on the same file, a note
// writes out the output first.
bool Decoder::feed(const unsigned char *p, size_t n, bool /*final*/)
{
	const unsigned char *const end = p + n;
	while (p < end) {
		if (newline_due_) {
			out_.put('\n');
			newline_due_ = false;
		}
		const unsigned char *newline = find(p, end, '\n');
		if (!decode_line(p, newline))
			return false;
		if (newline == end)
			break;
		end_text();
		line_++;
		column_ = 0;
		newline_due_ = keep_newlines_;
		p = newline + 1;
	}
	return true;
}

// [p, end) of a line, without its newline: the runs between backslashes go
// out whole.
bool Decoder::decode_line(const unsigned char *p, const unsigned char *end)
{
	// The bytes of a text are never more than its length.
	char *const start = out_.reserve(static_cast<size_t>(end - p));
	char *d = start;
	bool ok = true;
	while (p < end) {
		if (in_escape_ == 0) {
			const unsigned char *backslash = find(p, end, '\\');
			const auto plain = static_cast<size_t>(backslash - p);
			memcpy(d, p, plain);
			d += plain;
			column_ += plain;
			p = backslash;
			if (p == end)
				break;
			p++;
			column_++;
			in_escape_ = 1;
			value_ = 0;
			escape_column_ = column_;
			continue;
		}
		const unsigned char c = *p++;
		column_++;
		if (in_escape_ == 1 && c == '\\') {
			*d++ = '\\';
			in_escape_ = 0;
		} else if (c >= '0' && c <= (in_escape_ == 1 ? '3' : '7')) {
			value_ = value_ << 3 | static_cast<unsigned>(c - '0');
			if (in_escape_++ == octal_digits) {
				*d++ = static_cast<char>(value_);
				in_escape_ = 0;
			}
		} else {
			ok = bad_escape(c);
			break;
		}
	}
	out_.commit(static_cast<size_t>(d - start));
	return ok;
}

void Decoder::end_source(bool /*read_failed*/)
{
	end_text();
	newline_due_ = false; // the newline that ends the text
}

} // namespace vorn_cli
