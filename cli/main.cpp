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

// Every source is checked before anything is written, so that a bad name
// leaves the output empty; they are opened one at a time later.
void check_sources(const Options &o, bool stdin_closed)
{
	for (const Source &s : o.sources) {
		int err = 0;
		if (s.kind == Source::standard_input)
			err = stdin_closed ? EBADF : 0;
		else if (s.kind == Source::file)
			err = check_readable(s.name.c_str());
		if (err == EISDIR || err == EBADF)
			fail("cannot read %s: %s", shown(s.name).c_str(), strerror(err));
		if (err != 0)
			fail("cannot open %s: %s", shown(s.name).c_str(), strerror(err));
	}
}

// An error once output has begun: what was complete is written first.
[[noreturn]] void stop(Output &out, const std::string &why)
{
	if (!out.flush())
		say("cannot write the output: %s", strerror(out.error()));
	fail("%s", why.c_str());
}

// One source, from its first read to its end or the error that ends the
// run.  False if the output has failed, so that no more is read.
bool render_source(const Source &src, Input &in, Sink &sink, Output &out, Block &block)
{
	const std::string name = shown(src.name);
	if (!in.open(src))
		stop(out, "cannot open " + name + ": " + strerror(errno));
	sink.begin_source(src.name, in.reread_fd(), in.start());
	while (!out.failed()) {
		// Output as input arrives: what is rendered goes out before the
		// tool waits for more.
		if (out.pending() && in.would_wait())
			out.flush();
		const uint64_t at = in.offset();
		const ssize_t n = in.read(block.data(), block.size());
		if (n == 0)
			break;
		if (n < 0) {
			const int err = errno;
			sink.end_source();
			stop(out, "cannot read " + name + " at byte " + std::to_string(at) + ": " + strerror(err));
		}
		if (!sink.feed(block.data(), static_cast<size_t>(n))) {
			sink.end_source();
			stop(out, name + ": " + sink.error());
		}
	}
	sink.end_source();
	in.close();
	return !out.failed();
}

} // namespace

int main(int argc, char **argv)
{
	const bool stdin_closed = reserve_standard_descriptors();
	// Past a limit on file size a write fails, and says so, rather than
	// killing the tool.
	(void)signal(SIGXFSZ, SIG_IGN);
	const Options o = parse_options(argc, argv);
	check_sources(o, stdin_closed);

	Output out(STDOUT_FILENO);
	Notes notes(out, o.quiet, same_file_or_terminal(STDOUT_FILENO, STDERR_FILENO));
	std::unique_ptr<Sink> sink;
	if (o.decode)
		sink = std::make_unique<Decoder>(out, notes);
	else
		sink = std::make_unique<Records>(out, notes, o.flags, o.size, o.framing);
	Block block(block_size);
	Input in;
	// Once the output has failed, nothing more is read.
	bool writing = true;
	for (size_t i = 0; writing && i < o.sources.size(); i++)
		writing = render_source(o.sources[i], in, *sink, out, block);
	if (!out.flush())
		fail("cannot write the output: %s", strerror(out.error()));
	notes.summary();
	// A note that could not be written is a failure too.
	if (fflush(stderr) != 0 || ferror(stderr) != 0)
		return 2;
	return notes.status();
}
