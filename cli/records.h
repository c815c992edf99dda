/* SPDX-License-Identifier: BSD-2-Clause */
// A source's bytes cut into records, each rendered on a line of its own.
#ifndef VORN_CLI_RECORDS_H
#define VORN_CLI_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "framing.h"
#include "notes.h"
#include "output.h"
#include "renderer.h"
#include "sink.h"

namespace vorn_cli {

// A source's bytes, framed into records, each rendered on a line of its own.
// Without a width or lines the source is one record, so an empty source is
// one empty text; with them it has no records.
class Records : public Sink {
public:
	// held_runs: see PadHold.
	Records(Output &out, Notes &notes, int flags, uint64_t size, Framing framing,
		size_t held_runs = PadHold::most_runs);
	void begin_source(const Source &src, int reread_fd, uint64_t start, uint64_t first) override;
	bool feed(const unsigned char *p, size_t n, bool final) override;
	void end_source(bool read_failed) override;
	const std::string &error() const override { return render_.error(); }

private:
	void open_record();
	void close_record();

	Output &out_;
	Notes &notes_;
	Renderer render_;
	uint64_t size_;
	Framing framing_;
	bool text_; // rendered as text
	std::string name_;
	std::string label_; // with names: the source's, and ':', as text
	uint64_t at_ = 0;     // the source offset of the next byte: past the skip
	uint64_t number_ = 0; // records begun in this source
	bool open_ = false;   // a record is begun and not ended
	uint64_t left_ = 0;   // with a width: bytes still to come of this record
};

} // namespace vorn_cli

#endif
