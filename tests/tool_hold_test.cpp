// SPDX-License-Identifier: BSD-2-Clause
// Held pad read again from a file (cli/hold.h): at offsets shifted by where
// reading began, and with a file that changes between the two reads, which
// must say where the text ends and where the change is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "hold.h"
#include "notes.h"
#include "output.h"
#include "records.h"
#include "tool_run.h"
#include "vorn.h"

using namespace vorn_test;

namespace {

// Few runs in memory, so that a short stretch is already read again.
constexpr size_t runs = 4;

struct Drained {
	bool ok;
	std::string bytes, error;
};

// Holds `pad`, which lies at offset `at` of a source whose byte 0 is at
// file offset `start`, changes the file with `change`, and drains.
Drained hold_and_drain(const std::string &file, uint64_t start, uint64_t at, const std::string &pad,
		       const std::function<void(int)> &change)
{
	const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
	EXPECT_GE(fd, 0);
	vorn_cli::PadHold hold(runs);
	hold.set_source(fd, start);
	// In two pieces, as two reads would hand them over.
	const size_t half = pad.size() / 2;
	EXPECT_TRUE(hold.add(reinterpret_cast<const unsigned char *>(pad.data()), half, at));
	EXPECT_TRUE(hold.add(reinterpret_cast<const unsigned char *>(pad.data()) + half, pad.size() - half,
			     at + half));
	change(fd);
	Drained d{true, {}, {}};
	d.ok = hold.drain([&](const unsigned char *p, size_t n) { d.bytes.append(reinterpret_cast<const char *>(p), n); });
	d.error = hold.error();
	close(fd);
	return d;
}

TEST(ToolHold, ReadAgainFromWhereReadingBegan)
{
	Scratch s;
	const std::string skipped(1000, 'j'), pad = alternating_pad(300000);
	const std::string file = s.write("in", skipped + "X" + pad + "Y");
	const Drained d = hold_and_drain(file, skipped.size(), 1, pad, [](int) {});
	EXPECT_TRUE(d.ok) << d.error;
	EXPECT_TRUE(d.bytes == pad);
}

// The pad is overwritten, or cut off, past the first block: the text ends
// with the pad still there, and the message names the byte where it ends,
// the changed one, counted as the source's offsets are.
TEST(ToolHold, AFileChangedUnderTheTool)
{
	Scratch s;
	const uint64_t start = 100, at = 7;
	const std::string pad = alternating_pad(1000000);
	const std::string file = s.write("in", std::string(start + at, 'j') + pad + "Y");
	const uint64_t changed = 400003; // in the pad, in its fourth block
	const struct {
		const char *what;
		std::function<void(int)> change;
		std::string says;
	} cases[] = {
		{"overwritten", [&](int fd) { ASSERT_EQ(pwrite(fd, "A", 1, static_cast<off_t>(start + changed)), 1); },
		 " was pad and is now 'A'"},
		{"cut off", [&](int fd) { ASSERT_EQ(ftruncate(fd, static_cast<off_t>(start + changed)), 0); },
		 " was pad and the file now ends before it"},
	};
	for (const auto &c : cases) {
		s.write("in", std::string(start + at, 'j') + pad + "Y");
		const Drained d = hold_and_drain(file, start, at, pad, c.change);
		EXPECT_FALSE(d.ok) << c.what;
		EXPECT_TRUE(d.bytes == pad.substr(0, changed - at)) << c.what << ": " << d.bytes.size() << " bytes";
		EXPECT_EQ(d.error, "the file changed while it was read: byte " + std::to_string(changed) + c.says +
					   "; the text written ends before that byte")
			<< c.what;
	}
}

// Through a record: the byte after the held pad finds the change, the record
// ends with the pad still there, and the error says where.
TEST(ToolHold, AChangedFileEndsItsRecord)
{
	Scratch s;
	const uint64_t start = 10, changed = 500001;
	const std::string pad = alternating_pad(1000000), head = "X" + pad;
	const std::string file = s.write("in", std::string(start, 'j') + head + "Y");
	const int in = open(file.c_str(), O_RDWR | O_CLOEXEC);
	const int out_fd = open(s.path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	ASSERT_GE(in, 0);
	ASSERT_GE(out_fd, 0);
	{
		vorn_cli::Output out(out_fd);
		vorn_cli::Notes notes(out, true, false);
		vorn_cli::Records records(out, notes, STRNVISX_TRIM, UINT64_MAX, vorn_cli::Framing{}, runs);
		records.begin_source({vorn_cli::Source::file, "in", {}}, in, start, 0);
		EXPECT_TRUE(records.feed(reinterpret_cast<const unsigned char *>(head.data()), head.size(), false));
		ASSERT_EQ(pwrite(in, "\x01", 1, static_cast<off_t>(start + changed)), 1);
		EXPECT_FALSE(records.feed(reinterpret_cast<const unsigned char *>("Y"), 1, true));
		EXPECT_EQ(records.error(), "the file changed while it was read: byte " + std::to_string(changed) +
						   " was pad and is now byte 0x01; the text written ends before that byte");
		records.end_source(false);
		EXPECT_TRUE(out.flush());
	}
	close(in);
	close(out_fd);
	EXPECT_TRUE(slurp(s.path("out")) == head.substr(0, changed) + "\n");
}

// From a source that cannot be read again, pad in the last piece of a record
// is not held, however many runs were held before it; pad that may still
// be followed by a byte that is not pad goes to the temporary file.
TEST(ToolHold, PadThatEndsARecordIsNotHeld)
{
	Scratch s;
	setenv("TMPDIR", s.path("missing").c_str(), 1);
	const std::string head = "X" + alternating_pad(100), tail = alternating_pad(100);
	const int out_fd = open(s.path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	ASSERT_GE(out_fd, 0);
	{
		vorn_cli::Output out(out_fd);
		vorn_cli::Notes notes(out, true, false);
		vorn_cli::Framing records_of;
		records_of.width = head.size() + tail.size();
		vorn_cli::Records records(out, notes, STRNVISX_TRIM, UINT64_MAX, records_of, runs);
		records.begin_source({vorn_cli::Source::file, "in", {}}, -1, 0, 0);
		auto feed = [&](const std::string &piece) {
			return records.feed(reinterpret_cast<const unsigned char *>(piece.data()), piece.size(), false);
		};
		EXPECT_TRUE(feed(head));
		EXPECT_TRUE(feed(tail)); // ends the record
		EXPECT_TRUE(feed(head));
		EXPECT_FALSE(feed(tail.substr(1))); // does not
		EXPECT_EQ(records.error(), "cannot hold back pad bytes in a temporary file in " + s.path("missing") +
						   ": No such file or directory");
		records.end_source(false);
		EXPECT_TRUE(out.flush());
	}
	unsetenv("TMPDIR");
	close(out_fd);
	EXPECT_EQ(slurp(s.path("out")), "X\nX\n");
}

// The temporary file that pad from a pipe goes to has a bound; past it the
// run ends, and says so.  And a read again that fails says at which byte:
// /proc/self/mem is a regular file whose page 0 cannot be read.
TEST(ToolHold, WhereHoldingFails)
{
	Scratch s;
	setenv("TMPDIR", s.dir().c_str(), 1);
	const std::string pad = alternating_pad(3000);
	const auto *bytes = reinterpret_cast<const unsigned char *>(pad.data());
	vorn_cli::PadHold bounded(runs, 64);
	bounded.set_source(-1, 0);
	// The piece that goes past memory is held whole; the next one spills.
	EXPECT_TRUE(bounded.add(bytes, pad.size(), 1));
	EXPECT_FALSE(bounded.add(bytes, 1, 1 + pad.size()));
	EXPECT_EQ(bounded.error(), "cannot hold back pad bytes: a stretch of pad of alternating kinds needs more "
				   "than 64 bytes in " + s.dir());
	unsetenv("TMPDIR");

	// A write to the temporary file that fails while runs are still being
	// written out, under a limit on file size.
	setenv("TMPDIR", s.dir().c_str(), 1);
	rlimit was{};
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
	void (*was_xfsz)(int) = signal(SIGXFSZ, SIG_IGN);
	rlimit small = was;
	small.rlim_cur = 64 * 1024;
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
	const std::string many = alternating_pad(200000);
	vorn_cli::PadHold limited(150000); // one spill of more than a block
	limited.set_source(-1, 0);
	const bool held = limited.add(reinterpret_cast<const unsigned char *>(many.data()), many.size(), 1) &&
			  limited.add(reinterpret_cast<const unsigned char *>(many.data()), 1, 1 + many.size());
	setrlimit(RLIMIT_FSIZE, &was);
	signal(SIGXFSZ, was_xfsz);
	unsetenv("TMPDIR");
	EXPECT_FALSE(held);
	EXPECT_EQ(limited.error(), "cannot hold back pad bytes in a temporary file in " + s.dir() + ": File too large");

	const int mem = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
	if (mem < 0)
		GTEST_SKIP() << "no /proc/self/mem";
	vorn_cli::PadHold hold(runs);
	hold.set_source(mem, 0);
	EXPECT_TRUE(hold.add(reinterpret_cast<const unsigned char *>(pad.data()), pad.size(), 0));
	EXPECT_FALSE(hold.drain([](const unsigned char *, size_t) {}));
	EXPECT_EQ(hold.error(), "cannot read held pad bytes again at byte 0: Input/output error");
	close(mem);
}

} // namespace
