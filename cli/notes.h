/* SPDX-License-Identifier: BSD-2-Clause */
// What the tool says on standard error: its messages, and the notes on texts
// that are not whole, of which a run that has many says a few and sums up
// the rest.
#ifndef VORN_CLI_NOTES_H
#define VORN_CLI_NOTES_H

#include <stdint.h>

#include <string>

#include "output.h"

namespace vorn_cli {

// "strnvisx: " and the message, on a line of standard error.
__attribute__((format(printf, 1, 2))) void say(const char *fmt, ...);
// The same, then exit status 2.
[[noreturn]] __attribute__((format(printf, 1, 2))) void fail(const char *fmt, ...);

// s as the routine renders it under the octal option: a line of bytes
// from 0x20 to 0x7f, whatever s holds.
std::string octal_text(const std::string &s);

// s as a message shows it: its octal text, and DEL as \177, so that no byte
// of the user's that a terminal would act on goes to it.
std::string shown(const std::string &s);

// A byte in a message: 'q' if it is plainly visible, else "byte 0x01".
std::string described(unsigned char c);

// "1 byte", "2 bytes".
std::string bytes(uint64_t n);

class Notes {
public:
	// Notes written before the rest are only counted.
	static constexpr uint64_t most_notes = 10;

	// quiet: count, but write nothing.  flush_first: standard output and
	// error are the same file or terminal, so the text a note is about is
	// written before it.
	Notes(Output &out, bool quiet, bool flush_first);
	// The text of a record was cut short to fit size bytes; it needs need.
	// record is "record" or "line", or null when the source is the record.
	void cut(const std::string &source, const char *record, uint64_t number, uint64_t size,
		 uint64_t need);
	// A text to decode ends inside the escape it shows.
	void inside_escape(const std::string &source, uint64_t line, const std::string &escape);
	// A source that could not be opened or read to its end: said always,
	// after the text written before it, and the run ends with status 2.
	void bad_input(const std::string &message);
	// The output could not be written: said after what was.
	void bad_output(const char *why);
	// The line that sums up the notes not written, if there were any.
	void summary();
	int status() const { return bad_input_ ? 2 : count_ != 0 ? 1 : 0; }

private:
	bool write_this();
	void before_message();

	Output &out_;
	bool quiet_;
	bool flush_first_;
	uint64_t count_ = 0;
	uint64_t largest_ = 0; // the most bytes a cut text needs
	bool escapes_ = false; // the notes are on texts to decode
	bool bad_input_ = false;
};

} // namespace vorn_cli

#endif
