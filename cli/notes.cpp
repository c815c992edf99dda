// SPDX-License-Identifier: BSD-2-Clause
#include "notes.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "vorn.h"

namespace vorn_cli {

namespace {

// Messages go to standard error through one formatter, while a running count of incomplete texts
// decides which notes are written, whether a summary follows and, with the bad-input flag, the
// exit status. When both streams share a destination, pending output is flushed before a note, so
// the two appear in order.
void vsay(const char *fmt, va_list ap)
{
	// A message that cannot be written shows at the end, as a failure to
	// flush standard error.
	(void)fputs("strnvisx: ", stderr);
	(void)vfprintf(stderr, fmt, ap);
	(void)fputc('\n', stderr);
}

} // namespace

void say(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	vsay(fmt, ap);
	va_end(ap);
}

void fail(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	vsay(fmt, ap);
	va_end(ap);
	exit(2);
}

std::string octal_text(const std::string &s)
{
	// A byte becomes at most four characters, a backslash and three octal digits; the one extra
	// holds the terminator, so an empty s still has room.
	std::vector<char> text(4 * s.size() + 1);
	vornns_strnvisx(text.data(), text.size(), s.data(), s.size(), STRNVISX_OCTAL);
	return text.data();
}

std::string shown(const std::string &s)
{
	// The routine lets DEL pass; a message on a terminal shows it too.
	std::string text;
	for (const char c : octal_text(s))
		text += c == '\x7f' ? std::string("\\177") : std::string(1, c);
	return text;
}

std::string described(unsigned char c)
{
	// Space is left out, since quotes around it would show little: it becomes "byte 0x20", from
	// digits[2] and digits[0].
	if (c > 0x20 && c < 0x7f)
		return std::string("'") + static_cast<char>(c) + "'";
	static const char digits[] = "0123456789abcdef";
	return std::string("byte 0x") + digits[c >> 4] + digits[c & 15];
}

std::string bytes(uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

Notes::Notes(Output &out, bool quiet, bool flush_first) : out_(out), quiet_(quiet), flush_first_(flush_first) {}

// With standard output and error on one terminal or file, the text comes
// first, and a message that would follow a line of it left open (decoded
// bytes, the text of a record cut off by a failure) takes a line of its own:
// the newline goes to standard error, so the output's bytes stay as they are.
void Notes::before_message()
{
	if (!flush_first_)
		return;
	out_.flush();
	if (!out_.at_line_start())
		(void)fputc('\n', stderr);
}

bool Notes::write_this()
{
	count_++;
	if (quiet_ || count_ > most_notes)
		return false;
	before_message();
	return true;
}

void Notes::cut(const std::string &source, const char *record, uint64_t number, uint64_t size,
		uint64_t need)
{
	// Updated before write_this() can return false, so the summary's largest need covers unwritten
	// cuts too.
	if (need > largest_)
		largest_ = need;
	if (!write_this())
		return;
	const std::string where = record != nullptr ? shown(source) + ": " + record + " " + std::to_string(number) : shown(source);
	say("%s: text cut short to fit %s; the whole text needs %s with its terminator", where.c_str(),
	    bytes(size).c_str(), bytes(need).c_str());
}

void Notes::inside_escape(const std::string &source, uint64_t line, const std::string &escape)
{
	escapes_ = true;
	if (!write_this())
		return;
	say("%s: line %llu: the text ends inside the escape '%s', as one cut short by an exact fill does; "
	    "the bytes before it are decoded",
	    shown(source).c_str(), static_cast<unsigned long long>(line), escape.c_str());
}

void Notes::bad_input(const std::string &message)
{
	bad_input_ = true;
	before_message();
	say("%s", message.c_str());
}

void Notes::bad_output(const char *why)
{
	bad_input_ = true;
	say("cannot write the output: %s", why);
}

void Notes::summary()
{
	if (quiet_ || count_ <= most_notes)
		return;
	before_message();
	const unsigned long long n = count_;
	const unsigned long long noted = most_notes;
	if (escapes_)
		say("%llu texts ended inside an escape, the first %llu noted above", n, noted);
	else
		say("%llu texts were cut short, the first %llu noted above; the largest needs %s with its terminator",
		    n, noted, bytes(largest_).c_str());
}

} // namespace vorn_cli
