#include "decode.h"

#include "encoding.h"

namespace vorn_cli {

Decoder::Decoder(Output &out, Notes &notes) : out_(out), notes_(notes) {}

void Decoder::begin_source(const std::string &name, int /*reread_fd*/, uint64_t /*start*/)
{
	name_ = name;
	line_ = 1;
	column_ = 0;
	in_escape_ = 0;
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

bool Decoder::feed(const unsigned char *p, size_t n)
{
	// The bytes of a text are never more than its length.
	char *const start = out_.reserve(n);
	char *d = start;
	bool ok = true;
	for (size_t i = 0; i < n; i++) {
		const unsigned char c = p[i];
		column_++;
		if (c == '\n') {
			end_text();
			line_++;
			column_ = 0;
		} else if (in_escape_ == 0) {
			if (c == '\\') {
				in_escape_ = 1;
				value_ = 0;
				escape_column_ = column_;
			} else {
				*d++ = static_cast<char>(c);
			}
		} else if (in_escape_ == 1 && c == '\\') {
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

void Decoder::end_source() { end_text(); }

} // namespace vorn_cli
