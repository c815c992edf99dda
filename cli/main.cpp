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
#include "vorn.h"

using namespace vorn_cli;

namespace {

// An error once output has begun: what was complete is written first.
[[noreturn]] void stop(Output &out, const std::string &why)
{
	if (!out.flush())
		say("cannot write the output: %s", strerror(out.error()));
	fail("%s", why.c_str());
}

// Why the output to a terminal ended.
std::string refusal(const Source &src, unsigned char byte, bool decoding)
{
	return shown(src.name) + (decoding ? ": the decoded bytes hold " : ": the text holds ") + described(byte) +
	       ", which a terminal would act on: the output ends before it; " +
	       (decoding ? "--raw writes such bytes as they are" : "-o writes such bytes as \\ooo, --raw as they are");
}

// One source, from its first read to its end.  A source that cannot be
// opened or read to its end is said, after the text of what it gave, and
// the run goes on to the next; a failing output ends it.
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
	while (!out.failed()) {
		// Output as input arrives: what is rendered goes out before the
		// tool waits for more.
		if (out.pending() && in.would_wait())
			out.flush();
		const ssize_t n = in.read(block.data(), block.size());
		if (n == 0)
			break;
		if (n < 0) {
			why = "cannot read " + name + " at byte " + std::to_string(in.offset()) + ": " + strerror(errno);
			break;
		}
		if (!sink.feed(block.data(), static_cast<size_t>(n), in.used_up())) {
			why = name + ": " + sink.error();
			break;
		}
	}
	sink.end_source();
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
	const Options o = parse_options(argc, argv);

	Output out(STDOUT_FILENO);
	// The text of the octal option holds no control byte, only DEL,
	// which terminals ignore; any other is refused the bytes that steer
	// a terminal.
	if (!o.raw && (o.flags & STRNVISX_OCTAL) == 0 && isatty(STDOUT_FILENO) != 0)
		out.guard_terminal();
	Notes notes(out, o.quiet, same_file_or_terminal(STDOUT_FILENO, STDERR_FILENO));
	std::unique_ptr<Sink> sink;
	if (o.decode)
		sink = std::make_unique<Decoder>(out, notes);
	else
		sink = std::make_unique<Records>(out, notes, o.flags, o.size, o.framing);
	Block block(block_size);
	Input in(STDIN_FILENO, stdin_closed);
	// Once the output has failed, nothing more is read.
	for (size_t i = 0; !out.failed() && i < o.sources.size(); i++) {
		render_source(o.sources[i], o.window, in, *sink, out, notes, block);
		if (out.refused())
			stop(out, refusal(o.sources[i], out.refused_byte(), o.decode));
	}
	if (!out.flush())
		fail("cannot write the output: %s", strerror(out.error()));
	notes.summary();
	// A note that could not be written is a failure too.
	if (fflush(stderr) != 0 || ferror(stderr) != 0)
		return 2;
	return notes.status();
}
