/* SPDX-License-Identifier: BSD-2-Clause */
// Rendering one record with vornns_strnvisx, a piece at a time as the input
// arrives, so that memory stays bounded whatever the size of the record, and
// the text is byte for byte what one call on the whole record would give.
#ifndef VORN_CLI_RENDERER_H
#define VORN_CLI_RENDERER_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "hold.h"
#include "output.h"

namespace vorn_cli {

// One record at a time: begin(), then its bytes in order through add(), the
// last piece with last set, then end().  A record given whole in one piece is
// one call of the routine with the caller's options; a longer one is
// rendered piece by piece, its pad trimmed here.  With utf8_text among the
// flags the record is rendered as text.h says, run by run.
class Renderer {
public:
	struct Outcome {
		bool cut;      // the text was cut short: the routine returned -1
		uint64_t need; // bytes the whole text needs, its terminator included
	};

	// size: the destination's capacity, or UINT64_MAX for "always enough".
	// held_runs: see PadHold.
	Renderer(Output &out, int flags, uint64_t size, size_t held_runs = PadHold::most_runs);
	// The next records' source: see PadHold::set_source.
	void set_source(int reread_fd, uint64_t start) { held_.set_source(reread_fd, start); }
	void begin();
	// p[0..n) lies at offset at of the source.  False if pad could not be
	// held back; error() says why.
	bool add(const unsigned char *p, size_t n, uint64_t at, bool last);
	Outcome end();
	const std::string &error() const { return held_.error(); }

private:
	void emit(const unsigned char *p, size_t n, int flags);
	void emit_del();
	void emit_run(const unsigned char *p, size_t n, bool octal);
	void put(const unsigned char *p, size_t n, int flags);
	void put_text(const unsigned char *p, size_t n);
	bool take_carry(const unsigned char *&p, size_t &n);
	void end_text();
	bool feed(const unsigned char *p, size_t n, uint64_t at, bool last);

	Output &out_;
	int flags_;   // the routine's
	bool text_;   // utf8_text
	uint64_t size_;
	uint64_t room_ = 0;  // the destination's bytes not yet written
	uint64_t need_ = 0;  // length of the whole text so far
	bool started_ = false; // some byte of the record has been seen
	bool leading_ = true;  // trimming, and no byte but pad seen yet
	bool cut_ = false;     // the routine has cut the text short
	// The rendering as text: the start of a UTF-8 sequence that the end of
	// a piece cut off, held until the next piece says whether it passes.
	unsigned char carry_[3] = {};
	size_t carried_ = 0;
	PadHold held_;
};

} // namespace vorn_cli

#endif
