// SPDX-License-Identifier: BSD-2-Clause
// The tool when things around it go wrong or run long: closed standard
// descriptors, limits on file size, memory and descriptors, pad that must be
// held back, read errors, a writer that takes its time, and many texts cut
// short.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "output.h"
#include "reference.h"
#include "strnvisx.h"
#include "tool_run.h"

using namespace vorn_test;

namespace {

constexpr size_t MiB = 1u << 20;
// The tool reads and decodes in blocks of this many bytes.
constexpr size_t block = vorn_cli::block_size;

// "A" and then n bytes of NUL, which a sparse file holds at no cost.
std::string pad_tail(const Scratch &s, size_t n)
{
	const std::string path = s.write("padtail", "A");
	if (truncate(path.c_str(), static_cast<off_t>(1 + n)) != 0)
		ADD_FAILURE() << "truncate failed";
	return path;
}

// Writes "A" and then n bytes of NUL.
std::function<void(int)> pad_tail_pipe(size_t n)
{
	return [n](int fd) {
		const std::string zeros(MiB, '\0');
		if (!write_all(fd, "A", 1))
			return;
		for (size_t left = n; left > 0; left -= std::min(left, MiB))
			if (!write_all(fd, zeros.data(), std::min(left, MiB)))
				return;
	};
}

// n pad bytes that change kind at almost every byte: the worst case for
// holding pad as runs.  Now and then a long run comes between, whose length
// takes more than one byte to write down.
std::string alternating_pad(size_t n, unsigned seed)
{
	std::mt19937 rng(seed);
	const char pads[] = {'\0', ' ', '\xff'};
	std::string s;
	for (size_t k = 0; s.size() < n; k++) {
		if (k % 16384 == 16383)
			s.append(std::min(n - s.size(), size_t{100} + rng() % 20000), pads[k % 3]);
		else
			s += pads[(k + rng() % 2) % 3];
	}
	return s;
}

std::function<void(int)> pipe_of(const std::string &bytes)
{
	return [&bytes](int fd) { write_all(fd, bytes.data(), bytes.size()); };
}

TEST(ToolFaults, ClosedStandardOutput)
{
	Scratch s;
	const std::string abc = s.write("abc", "abc"), padtail = pad_tail(s, 8 * MiB);
	Invocation with_files, from_stdin, version;
	with_files.args = {"-t", abc, padtail};
	from_stdin.args = {"-t"};
	from_stdin.in_file = padtail;
	version.args = {"--version"};
	for (Invocation *r : {&with_files, &from_stdin, &version}) {
		r->close_out = true;
		Ran ran = tool(*r);
		EXPECT_EQ(ran.status, 2) << r->args[0];
		EXPECT_NE(ran.err.find("cannot write the output: Bad file descriptor"), std::string::npos) << ran.err;
	}
}

// The notes cannot be written, so the run fails, and nothing of them ends up
// in the text, not even while held pad goes to a temporary file.
TEST(ToolFaults, ClosedStandardError)
{
	constexpr size_t width = 300000;
	std::string in;
	for (int k = 0; k < 3; k++)
		in += "x" + alternating_pad(100000, static_cast<unsigned>(k)) + "y" + std::string(width - 100002, 'z');
	std::string want;
	for (size_t at = 0; at < in.size(); at += width)
		want += rendered(in.substr(at, width), 400000, STRNVISX_OCTAL | STRNVISX_TRIM) + "\n";
	Scratch s;
	Invocation from_pipe, from_file;
	from_pipe.pipe_in = pipe_of(in);
	from_file.in_file = s.write("in", in);
	for (Invocation *r : {&from_pipe, &from_file}) {
		r->args = {"-o", "-t", "-w", std::to_string(width), "-s", "400000"};
		r->close_err = true;
		Ran ran = tool(*r);
		EXPECT_EQ(ran.status, 2);
		EXPECT_TRUE(ran.out == want);
	}
}

TEST(ToolFaults, ClosedStandardInput)
{
	Scratch s;
	const std::string abc = s.write("abc", "abc");
	for (const std::vector<std::string> &args :
	     {std::vector<std::string>{"--no-name", "-", abc}, {"--no-name", abc, "-"}, {}}) {
		Invocation r;
		r.args = args;
		r.close_in = true;
		Ran ran = tool(r);
		EXPECT_EQ(ran.status, 2);
		EXPECT_EQ(ran.out, args.empty() ? "" : "abc\n"); // the other files are rendered
		EXPECT_EQ(ran.err, "strnvisx: cannot read standard input: Bad file descriptor\n");
	}
	Invocation r; // not read, so not missed
	r.args = {abc};
	r.close_in = true;
	Ran ran = tool(r);
	EXPECT_EQ(ran.status, 0) << ran.err;
	EXPECT_EQ(ran.out, "abc\n");
}

// A run of pad of any length costs a few bytes, from a file or a pipe, so a
// limit on file size far below it changes nothing.
TEST(ToolFaults, TrimUnderAFileSizeLimit)
{
	Scratch s;
	Invocation file, from_pipe;
	file.in_file = pad_tail(s, 64 * MiB);
	from_pipe.pipe_in = pad_tail_pipe(64 * MiB);
	for (Invocation *r : {&file, &from_pipe}) {
		r->args = {"-t"};
		r->file_size = MiB;
		Ran ran = tool(*r);
		EXPECT_EQ(ran.status, 0) << ran.err;
		EXPECT_EQ(ran.out, "A\n");
	}
}

// Pad of alternating kinds, within a record and at its end.
std::string alternating_record()
{
	return "A" + alternating_pad(MiB, 1) + "B" + alternating_pad(MiB, 2);
}

// From a regular file, held pad is read again where it lies: no file is
// written, so neither a TMPDIR that cannot take one nor a limit on file size
// matters.
TEST(ToolFaults, AlternatingPadFromAFileIsReadAgain)
{
	Scratch s;
	const std::string in = alternating_record();
	const int flags = STRNVISX_TRIM | STRNVISX_OCTAL;
	Invocation r;
	r.args = {"-t", "-o"};
	r.in_file = s.write("in", in);
	r.env = {"TMPDIR=" + s.path("missing")};
	Ran ran = tool(r);
	EXPECT_EQ(ran.status, 0) << ran.err;
	EXPECT_TRUE(ran.out == rendered(in, flags) + "\n");

	// Cut short, the text still needs the held pad counted.
	r.args = {"-t", "-o", "-s", "64"};
	r.env = {"TMPDIR=" + s.dir()};
	r.file_size = 256 * 1024;
	ran = tool(r);
	EXPECT_EQ(ran.status, 1) << ran.err;
	EXPECT_EQ(ran.out, rendered(in, 64, flags) + "\n");
	const size_t need = model(Bytes(in.begin(), in.end()), 4 * in.size() + 1, flags).written.size();
	EXPECT_NE(ran.err.find("needs " + std::to_string(need) + " bytes"), std::string::npos) << ran.err;
}

// Standard input may be a file that others have read part of: held pad is
// read again where the file has it, past what they read, and not at the same
// offset counted from the file's start.  A long skip over pad of another
// pattern gave the wrong bytes with status 0, a short one a false "the file
// changed".
TEST(ToolFaults, StandardInputFromAnOffsetIsReadAgainWhereItLies)
{
	Scratch s;
	const std::string pad_pairs = [] {
		std::string p;
		for (int k = 0; k < 150000; k++)
			p += std::string(" \0", 2);
		return p;
	}();
	const struct {
		const char *what;
		std::string skipped, rest;
	} cases[] = {
		{"a long skip over other pad", [] {
			 std::string p;
			 for (int k = 0; k < 500000; k++)
				 p += std::string("\xff\0", 2);
			 return p;
		 }(),
		 "X" + pad_pairs + "Y\n"},
		{"a short skip over text", std::string(1000, 'j'), "X" + pad_pairs + pad_pairs + "Y"},
		{"a skip that ends inside pad", "X" + pad_pairs.substr(0, 1001),
		 "Z" + pad_pairs + "Y" + alternating_pad(MiB, 4) + "W" + alternating_pad(MiB, 5)},
	};
	for (const auto &c : cases) {
		const std::string path = s.write("in", c.skipped + c.rest);
		for (int flags : {STRNVISX_TRIM, STRNVISX_TRIM | STRNVISX_OCTAL}) {
			Invocation r;
			r.args = flag_args(flags);
			r.in_file = path;
			r.in_offset = static_cast<off_t>(c.skipped.size());
			r.env = {"TMPDIR=" + s.path("missing")}; // read again, never spilled
			Ran ran = tool(r);
			EXPECT_EQ(ran.status, 0) << c.what << ": " << ran.err;
			EXPECT_TRUE(ran.out == rendered(c.rest, flags) + "\n") << c.what << ", flags " << flags;
		}
	}
}

// From a pipe it goes to a temporary file in TMPDIR, and when that fails the
// run says so and ends with what came before.
TEST(ToolFaults, AlternatingPadFromAPipeSpills)
{
	Scratch s;
	const std::string in = alternating_record();
	Invocation r;
	r.args = {"-t"};
	r.pipe_in = pipe_of(in);
	r.env = {"TMPDIR=" + s.dir()};
	Ran ran = tool(r);
	EXPECT_EQ(ran.status, 0) << ran.err;
	EXPECT_TRUE(ran.out == rendered(in, STRNVISX_TRIM) + "\n");

	r.env = {"TMPDIR=" + s.path("missing")};
	ran = tool(r);
	EXPECT_EQ(ran.status, 2);
	EXPECT_EQ(ran.out, "A\n");
	EXPECT_NE(ran.err.find("standard input: cannot hold back pad bytes in a temporary file in " +
			       s.path("missing") + ": No such file or directory"),
		  std::string::npos)
		<< ran.err;

	r.env = {"TMPDIR=" + s.dir()};
	r.file_size = 256 * 1024;
	ran = tool(r);
	EXPECT_EQ(ran.status, 2); // not killed by SIGXFSZ
	EXPECT_EQ(ran.out, "A\n");
	EXPECT_NE(ran.err.find("in " + s.dir() + ": File too large"), std::string::npos) << ran.err;
}

// Pad that ends its record needs no temporary file, though memory cannot
// hold its runs: at the end of the input in the read that brings it, or in
// the last piece of a record, a line or what -N lets through, whatever came
// before.  Pad inside a
// record that the next read follows with a byte that is not pad needs none
// either.  The tool reads a block at a time: these sources are longer than
// one when a record's pad is to span two reads.
TEST(ToolFaults, PadThatEndsItsRecordIsNotSpilled)
{
	Scratch s;
	const std::string pad = alternating_pad(100000, 7), more = alternating_pad(50000, 8);
	const std::string longer = alternating_pad(150000, 9); // spans two reads
	ASSERT_LT(pad.size() + 2, block);
	ASSERT_GT(longer.size(), block);
	const int trim = STRNVISX_TRIM, both = STRNVISX_TRIM | STRNVISX_OCTAL;
	const struct {
		std::vector<std::string> args;
		std::string in, out;
	} cases[] = {
		{{"-t"}, "A" + pad, "A\n"},
		{{"-t", "-o"}, "\x01" + pad, "\\001\n"},
		{{"-t", "-w", std::to_string(1 + longer.size())}, "A" + longer + "B", "A\nB\n"},
		{{"-t", "-l"}, "A" + longer + "\nB" + more + "\n\n", "A\nB\n\n"},
		{{"-t", "-N", std::to_string(1 + longer.size())}, "A" + longer + "B", "A\n"},
		{{"-t"}, "A" + pad + "Z" + more.substr(0, 20000), rendered("A" + pad + "Z", trim) + "\n"},
		{{"-t", "-o", "-a"}, more + "Z" + pad + "Z" + more, "00000000: " + rendered(more + "Z" + pad + "Z", both) + "\n"},
	};
	for (const auto &c : cases) {
		Invocation r;
		r.args = c.args;
		r.in = c.in;
		r.in_pipe = true;
		r.env = {"TMPDIR=" + s.path("missing")};
		Ran ran = tool(r);
		EXPECT_EQ(ran.status, 0) << c.args[0] << " " << c.args.back() << ": " << ran.err;
		EXPECT_TRUE(ran.out == c.out) << c.args[0] << " " << c.args.back() << ": " << ran.out.size() << " bytes";
	}
}

// A trimmed record whose inner pad is many times the memory the tool may
// use: the pad it holds back must not be kept in memory.
TEST(ToolFaults, MemoryStaysBounded)
{
#ifdef VORN_SANITIZED
	GTEST_SKIP() << "a limit on address space leaves no room for the sanitizers' shadow";
#endif
	Scratch s;
	const size_t pad = 40 * MiB;
	const std::string file = s.path("big");
	{
		std::ofstream f(file, std::ios::binary);
		f << "  a";
	}
	ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(3 + pad)), 0); // reads as NULs
	{
		std::ofstream f(file, std::ios::binary | std::ios::app);
		f << "b  ";
	}
	Invocation from_file, from_pipe;
	from_file.args = {"-t", file};
	from_pipe.args = {"-t"};
	from_pipe.pipe_in = [&](int fd) {
		const std::string all = slurp(file);
		write_all(fd, all.data(), all.size());
	};
	for (Invocation *r : {&from_file, &from_pipe}) {
		r->address_space = 16 * MiB;
		Ran ran = tool(*r);
		ASSERT_EQ(ran.status, 0) << ran.err;
		ASSERT_EQ(ran.out.size(), 3 + pad);
		EXPECT_EQ(ran.out.front(), 'a');
		EXPECT_EQ(ran.out.substr(ran.out.size() - 2), "b\n");
		EXPECT_EQ(ran.out.find_first_not_of('\0', 1), ran.out.size() - 2);
	}
}

// A read error after a good file: the good file's text is all written, the
// failing source's text ends where the error is, and the next file follows.
TEST(ToolFaults, ReadErrorKeepsWhatCameBefore)
{
	if (access("/proc/self/mem", R_OK) != 0)
		GTEST_SKIP() << "no /proc/self/mem, whose first page reads as an error";
	Scratch s;
	std::mt19937 rng(3);
	std::string good(3 * MiB, '\0');
	for (char &c : good)
		c = static_cast<char>(rng());
	const std::string path = s.write("good", good), after = s.write("after", "after");
	// The source whose read fails at its start has no record, as a
	// directory has none.
	Ran r = tool({"-o", "--no-name", path, "/proc/self/mem", after});
	EXPECT_EQ(r.status, 2);
	EXPECT_TRUE(r.out == rendered(good, STRNVISX_OCTAL) + "\nafter\n") << r.out.size() << " bytes";
	EXPECT_EQ(r.err, "strnvisx: cannot read /proc/self/mem: Input/output error\n");

	// And when the text before it, still buffered, cannot be written
	// either, both are said.
	Invocation full;
	full.args = {after, "/proc/self/mem"};
	full.out_file = "/dev/full";
	Ran ran = tool(full);
	EXPECT_EQ(ran.status, 2);
	EXPECT_NE(ran.err.find("cannot write the output: No space left on device\n"), std::string::npos) << ran.err;
	EXPECT_NE(ran.err.find("cannot read /proc/self/mem: "), std::string::npos) << ran.err;
}

// Files are opened one at a time, so there may be more of them than
// descriptors.
TEST(ToolFaults, ManyFiles)
{
	Scratch s;
	std::vector<std::string> args;
	std::string want;
	for (int i = 0; i < 5000; i++) {
		args.push_back(s.write(std::to_string(i), "f" + std::to_string(i)));
		want += "f" + std::to_string(i) + "\n";
	}
	Invocation r;
	r.args = args;
	r.args.insert(r.args.begin(), "--no-name");
	r.descriptors = 1024;
	Ran ran = tool(r);
	EXPECT_EQ(ran.status, 0) << ran.err;
	EXPECT_TRUE(ran.out == want);

	r.args.insert(r.args.begin() + 4000, s.path("missing"));
	ran = tool(r);
	EXPECT_EQ(ran.status, 2);
	EXPECT_TRUE(ran.out == want);
	EXPECT_EQ(ran.err, "strnvisx: cannot open " + s.path("missing") + ": No such file or directory\n");
}

// Reads the child's output until it holds want, or the child has been
// silent for a long while.
std::string read_until(int fd, const std::string &want)
{
	std::string got;
	while (got.size() < want.size()) {
		pollfd p{fd, POLLIN, 0};
		if (poll(&p, 1, 20000) != 1)
			break; // the text never came
		char buf[256];
		const ssize_t n = read(fd, buf, sizeof buf);
		if (n <= 0)
			break;
		got.append(buf, static_cast<size_t>(n));
	}
	return got;
}

// A writer that takes its time sees each text as soon as its input is in.
TEST(ToolFaults, OutputAsInputArrives)
{
	const struct {
		std::vector<std::string> args;
		std::string first, first_text, second, second_text;
	} cases[] = {
		{{"-w", "3"}, "abc", "abc\n", "def", "def\n"},
		{{"-l", "-a"}, "one\n", "00000000: one\n", "two\n", "00000004: two\n"},
		{{"-o"}, "a\n", "a\\012", "b", "b\n"}, // a record in the making shows as it comes
	};
	for (const auto &c : cases) {
		Child child = start(c.args);
		ASSERT_TRUE(write_all(child.in, c.first.data(), c.first.size()));
		EXPECT_EQ(read_until(child.out, c.first_text), c.first_text) << c.args[0];
		ASSERT_TRUE(write_all(child.in, c.second.data(), c.second.size()));
		close(child.in);
		EXPECT_EQ(read_until(child.out, c.second_text), c.second_text) << c.args[0];
		close(child.out);
		EXPECT_EQ(wait_for(child.pid), 0);
	}
}

size_t lines(const std::string &s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

// Many texts cut short: a few notes, then one line for all of them; -q says
// nothing, and the status still tells.
TEST(ToolFaults, ManyCutTextsEndWithASummary)
{
	std::string in;
	for (int k = 0; k < 100; k++)
		in += k == 50 ? "\\\\\\\\" : "abcd";
	Ran r = tool({"-w", "4", "-s", "2"}, in);
	EXPECT_EQ(r.status, 1);
	ASSERT_EQ(lines(r.err), 11u) << r.err;
	EXPECT_NE(r.err.find("record 10: text cut short"), std::string::npos) << r.err;
	EXPECT_NE(r.err.find("strnvisx: 100 texts were cut short, the first 10 noted above; the largest "
			     "needs 9 bytes with its terminator\n"),
		  std::string::npos)
		<< r.err;
	Ran quiet = tool({"-q", "-w", "4", "-s", "2"}, in);
	EXPECT_EQ(quiet.status, 1);
	EXPECT_EQ(quiet.err, "");
	EXPECT_EQ(quiet.out, r.out);

	std::string cut_texts;
	for (int k = 0; k < 12; k++)
		cut_texts += "a\\0\n";
	r = tool({"-d"}, cut_texts);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, std::string(12, 'a'));
	ASSERT_EQ(lines(r.err), 11u) << r.err;
	EXPECT_NE(r.err.find("strnvisx: 12 texts ended inside an escape, the first 10 noted above\n"),
		  std::string::npos)
		<< r.err;
}

// With standard output and error on the same file, each note follows the
// text it is about.
TEST(ToolFaults, NotesFollowTheirText)
{
	Scratch s;
	Invocation r;
	r.args = {"-w", "2", "-s", "2"};
	r.in = "abcd";
	r.err_to_out = true;
	Ran ran = tool(r);
	EXPECT_EQ(ran.status, 1);
	const std::string note = ": text cut short to fit 2 bytes; the whole text needs 3 bytes with its terminator\n";
	EXPECT_EQ(ran.out, "a\nstrnvisx: standard input: record 1" + note + "c\nstrnvisx: standard input: record 2" + note);

	// The summary too comes after all the text.
	r.in = std::string(24, 'a');
	ran = tool(r);
	EXPECT_EQ(ran.status, 1);
	const std::string summary = "strnvisx: 12 texts were cut short, the first 10 noted above; the largest needs 3 bytes "
				    "with its terminator\n";
	ASSERT_GE(ran.out.size(), summary.size());
	EXPECT_EQ(ran.out.substr(ran.out.size() - summary.size()), summary);
	EXPECT_EQ(ran.out.substr(ran.out.size() - summary.size() - 2, 2), "a\n");

	// Decoding, past a block of text: the note on a text that ends inside
	// an escape comes after that text, and the bytes before it stay whole
	// (the note once wrote out the output while a part of it was being
	// decoded, which lost that part).
	const std::string text = std::string(block + 10, 'a') + "\nb\\0\ncd\n";
	r.args = {"-d", s.write("text", text)};
	ran = tool(r);
	EXPECT_EQ(ran.status, 1);
	// The note takes a line of its own, its newline on standard error.
	EXPECT_TRUE(ran.out == std::string(block + 10, 'a') + "b\nstrnvisx: " + s.path("text") +
				       ": line 2: the text ends inside the escape '\\0', as one cut short by an exact "
				       "fill does; the bytes before it are decoded\ncd")
		<< ran.out.substr(block);
}

} // namespace
