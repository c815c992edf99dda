/* SPDX-License-Identifier: BSD-2-Clause */
// Turning text back into bytes: each line is one text as the tool writes
// it, and its bytes are written without the newline, so that the text of
// any source under the octal option, in records or not, gives the source
// back byte for byte.  The text of the rendering as text keeps the
// source's newlines: it decodes with them kept, and only the newline that
// ends each input's text dropped.
#ifndef VORN_CLI_DECODE_H
#define VORN_CLI_DECODE_H

#include <stdint.h>

#include <string>

#include "notes.h"
#include "output.h"
#include "sink.h"

namespace vorn_cli {

class Decoder : public Sink {
public:
	// keep_newlines: the text is of the rendering as text.
	Decoder(Output &out, Notes &notes, bool keep_newlines = false);
	void begin_source(const Source &src, int reread_fd, uint64_t start, uint64_t first) override;
	// False at a backslash that begins no escape.
	bool feed(const unsigned char *p, size_t n, bool final) override;
	void end_source(bool read_failed) override;
	const std::string &error() const override { return error_; }

private:
	bool decode_line(const unsigned char *p, const unsigned char *end);
	void end_text();
	bool bad_escape(unsigned char c);

	Output &out_;
	Notes &notes_;
	bool keep_newlines_;
	bool newline_due_ = false; // a newline seen, which is a byte if more follows
	std::string name_;
	uint64_t line_ = 1;
	uint64_t column_ = 0;   // bytes of the line seen
	unsigned in_escape_ = 0; // bytes of an escape seen: 0, or 1 to 3
	unsigned value_ = 0;     // its digits so far
	uint64_t escape_column_ = 0;
	std::string error_;
};

} // namespace vorn_cli

#endif
