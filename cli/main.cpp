// SPDX-License-Identifier: BSD-2-Clause
// strnvisx: render bytes the way the routine does, to see what a device
// string, a firmware field or a binary file turns into, and turn such text
// back into bytes.  A client of libvorn: every byte of text comes from
// vornns_strnvisx.
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "decode.h"
#include "input.h"
#include "notes.h"
#include "output.h"
#include "options.h"
#include "records.h"
#include "text.h"
#include "vorn.h"

using namespace vorn_cli;

namespace {

// Why decoding to a terminal ended: the byte, and where it lies in what
// the source decodes to.
std::string refusal(const Source &src, const Output &out, uint64_t begun)
{
	return shown(src.name) + ": the decoded bytes hold " + described(out.refused_byte()) + " at byte " +
	       std::to_string(out.refused_at() - begun) +
	       ", which a terminal would act on: the output ends before it; --raw writes such bytes as they are";
}

// One source, from its first read to its end.  A source that cannot be
// opened or read to its end is said, after the text of what it gave, and
// the run goes on to the next; a failing output ends it.  Whether it fails
// at its start (a directory, a file gone before it is opened, a read error
// at byte 0) or later, the records of what it gave are written whole and
// no more: a source that gave nothing has no record, not even an empty
// one, which would show it as empty.
void render_source(const Source &src, const Window &window, Input &in, Sink &sink, Output &out, Notes &notes,
		   Block &block)
{
	const std::string name = shown(src.name);
	if (!in.open(src, window)) {
		const int err = errno;
		notes.bad_input(std::string(err == EISDIR || err == EBADF ? "cannot read " : "cannot open ") + name +
				": " + strerror(err));
		return;
	}
	sink.begin_source(src, in.reread_fd(), in.start(), window.skip);
	std::string why;
	bool failed = false;
	while (!out.failed()) {
		// Output as input arrives: what is rendered goes out before the
		// tool waits for more.
		if (out.pending() && in.would_wait())
			out.flush();
		const ssize_t n = in.read(block.data(), block.size());
		if (n == 0)
			break;
		if (n < 0) {
			const int err = errno;
			why = "cannot read " + name +
			      (in.offset() != 0 ? " at byte " + std::to_string(in.offset()) : std::string()) + ": " +
			      strerror(err);
			failed = true;
			break;
		}
		if (!sink.feed(block.data(), static_cast<size_t>(n), in.used_up())) {
			why = name + ": " + sink.error();
			break;
		}
	}
	sink.end_source(failed);
	in.close();
	if (!why.empty())
		notes.bad_input(why);
}

} // namespace

int main(int argc, char **argv)
{
	const bool stdin_closed = reserve_standard_descriptors();
	// Past a limit on file size a write fails, and says so, rather than
	// killing the tool.
	(void)signal(SIGXFSZ, SIG_IGN);
	Options o = parse_options(argc, argv);

	Output out(STDOUT_FILENO);
	// A terminal is sent text it shows and does not act on: rendered as
	// text unless another rendering is asked for, and decoded bytes up to
	// the first that steers it.
	const bool terminal = !o.raw && isatty(STDOUT_FILENO) != 0;
	if (terminal && o.decode)
		out.guard_terminal();
	else if (terminal && (o.flags & STRNVISX_OCTAL) == 0)
		o.flags |= utf8_text;
	Notes notes(out, o.quiet, same_file_or_terminal(STDOUT_FILENO, STDERR_FILENO));
	std::unique_ptr<Sink> sink;
	if (o.decode)
		sink = std::make_unique<Decoder>(out, notes, (o.flags & utf8_text) != 0);
	else
		sink = std::make_unique<Records>(out, notes, o.flags, o.size, o.framing);
	Block block(block_size);
	Input in(STDIN_FILENO, stdin_closed);
	// Once the output has failed, nothing more is read.
	for (size_t i = 0; !out.failed() && i < o.sources.size(); i++) {
		const uint64_t begun = out.written();
		render_source(o.sources[i], o.window, in, *sink, out, notes, block);
		if (out.refused()) {
			// What came before the byte is written first.
			if (!out.flush())
				notes.bad_output(strerror(out.error()));
			notes.bad_input(refusal(o.sources[i], out, begun));
			return 2;
		}
	}
	if (!out.flush()) {
		notes.bad_output(strerror(out.error()));
		return 2;
	}
	notes.summary();
	// A note that could not be written is a failure too.
	if (fflush(stderr) != 0 || ferror(stderr) != 0)
		return 2;
	return notes.status();
}
