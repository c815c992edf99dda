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
		if (err)
			fail("cannot open %s: %s", shown(s.name).c_str(), strerror(err));
	}
}

} // namespace

int main(int argc, char **argv)
{
	const bool stdin_closed = reserve_standard_descriptors();
	// Past a limit on file size a write fails, and says so, rather than
	// killing the tool.
	signal(SIGXFSZ, SIG_IGN);
	Options o = parse_options(argc, argv);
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

	// An error once output has begun: what was complete is written first.
	auto stop = [&](const std::string &why) {
		if (!out.flush())
			say("cannot write the output: %s", strerror(out.error()));
		fail("%s", why.c_str());
	};
	for (const Source &src : o.sources) {
		const std::string name = shown(src.name);
		if (!in.open(src))
			stop("cannot open " + name + ": " + strerror(errno));
		sink->begin_source(src.name, in.reread_fd(), in.start());
		for (;;) {
			// Output as input arrives: what is rendered goes out
			// before the tool waits for more.
			if (out.pending() && in.would_wait())
				out.flush();
			const uint64_t at = in.offset();
			const ssize_t n = in.read(block.data(), block.size());
			if (n < 0) {
				const int err = errno;
				sink->end_source();
				stop("cannot read " + name + " at byte " + std::to_string(at) + ": " + strerror(err));
			}
			if (n == 0)
				break;
			if (!sink->feed(block.data(), static_cast<size_t>(n))) {
				sink->end_source();
				stop(name + ": " + sink->error());
			}
			if (out.failed())
				break;
		}
		sink->end_source();
		in.close();
		if (out.failed())
			break;
	}
	if (!out.flush())
		fail("cannot write the output: %s", strerror(out.error()));
	notes.summary();
	// A note that could not be written is a failure too.
	if (fflush(stderr) != 0 || ferror(stderr))
		return 2;
	return notes.status();
}
