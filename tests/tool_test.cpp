// The command-line tool, run as a user runs it: arguments, standard input,
// standard output and error, exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "reference.h"
#include "strnvisx.h"

using namespace vorn_test;

namespace {

// The tool reads and renders this many bytes at a time (cli/render.h); the
// streaming tests straddle its multiples.
constexpr size_t block = 128 * 1024;

struct Ran {
	int status;
	std::string out, err;
};

class Scratch {
public:
	Scratch()
	{
		const char *tmp = getenv("TMPDIR");
		dir_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/strnvisx-tool-XXXXXX";
		if (!mkdtemp(&dir_[0]))
			ADD_FAILURE() << "mkdtemp failed";
	}
	~Scratch() { (void)system(("rm -rf '" + dir_ + "'").c_str()); }
	std::string path(const std::string &name) const { return dir_ + "/" + name; }
	std::string write(const std::string &name, const std::string &bytes) const
	{
		std::ofstream(path(name), std::ios::binary) << bytes;
		return path(name);
	}

private:
	std::string dir_;
};

std::string slurp(const std::string &path)
{
	std::ifstream f(path, std::ios::binary);
	return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Runs the tool with args, stdin_bytes on its standard input, and, when
// address_space is not 0, that limit on its memory.
Ran tool(const std::vector<std::string> &args, const std::string &stdin_bytes = {},
	 rlim_t address_space = 0)
{
	Scratch s;
	const std::string in = s.write("in", stdin_bytes), out = s.path("out"), err = s.path("err");
	pid_t pid = fork();
	if (pid == 0) {
		int fd[3] = {open(in.c_str(), O_RDONLY),
			     open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
			     open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
		for (int i = 0; i < 3; i++)
			if (fd[i] < 0 || dup2(fd[i], i) < 0)
				_exit(127);
		if (address_space) {
			rlimit lim{address_space, address_space};
			setrlimit(RLIMIT_AS, &lim);
		}
		std::vector<char *> argv{const_cast<char *>(STRNVISX_TOOL)};
		for (const std::string &a : args)
			argv.push_back(const_cast<char *>(a.c_str()));
		argv.push_back(nullptr);
		execv(argv[0], argv.data());
		_exit(127);
	}
	int wstatus = 0;
	waitpid(pid, &wstatus, 0);
	return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus), slurp(out),
		slurp(err)};
}

std::string text(const Bytes &b) { return {b.begin(), b.end()}; }
Bytes bytes(const std::string &s) { return {s.begin(), s.end()}; }

// What the routine writes before its terminator into dlen bytes: the line
// the tool must print for that record, newline aside.
std::string rendered(const std::string &src, size_t dlen, int flags)
{
	Rendering r = model(bytes(src), dlen, flags);
	if (!r.written.empty())
		r.written.pop_back();
	return text(r.written);
}

std::vector<std::string> flag_args(int flags)
{
	std::vector<std::string> a;
	if (flags & STRNVISX_OCTAL)
		a.push_back("--octal");
	if (flags & STRNVISX_TRIM)
		a.push_back("--trim");
	return a;
}

constexpr int all_flags[] = {0, STRNVISX_OCTAL, STRNVISX_TRIM, STRNVISX_OCTAL | STRNVISX_TRIM};

// Sample bytes: 61 5c 0a 7f 80 ff 20, with its text under -o.
const std::string sample("a\\\n\x7f\x80\xff ", 7);
const std::string sample_octal = "a\\\\\\012\x7f\\200\\377 ";

struct Case {
	const char *what;
	std::vector<std::string> args;
	std::string in;
	std::string out;
	int status;
	const char *err; // a part of what standard error says; "" for nothing
};

TEST(Tool, Options)
{
	const Case cases[] = {
		{"no options", {}, sample, std::string("a\\\\\n\x7f\x80\xff \n", 9), 0, ""},
		{"-o", {"-o"}, sample, sample_octal + "\n", 0, ""},
		{"--octal", {"--octal"}, sample, sample_octal + "\n", 0, ""},
		{"-t", {"-t"}, std::string("\0 ab\xff", 5), "ab\n", 0, ""},
		{"--trim keeps inner pad", {"--trim"}, std::string("  a \0b\xff", 7),
		 std::string("a \0b\n", 5), 0, ""},
		{"-ot", {"-ot"}, std::string("\xff\x01 ", 3), "\\001\n", 0, ""},
		{"-x spaced", {"-x", "20 41 0a 5c 20"}, "", " A\n\\\\ \n", 0, ""},
		{"--hex packed", {"-o", "-t", "--hex", "20410A5c20"}, "", "A\\012\\\\\n", 0, ""},
		{"two -x", {"-x", "41", "-x", "42"}, "", "A\nB\n", 0, ""},
		{"-x empty", {"-x", ""}, "", "\n", 0, ""},
		{"-w", {"-w", "4"}, "abcdefghij", "abcd\nefgh\nij\n", 0, ""},
		{"--width with trim", {"--width", "3", "-t"}, std::string("a  \0b\0 \xff ", 9),
		 "a\nb\n\n", 0, ""},
		{"-w on empty input", {"-w", "4"}, "", "", 0, ""},
		{"empty input", {}, "", "\n", 0, ""},
		{"-", {"-o", "-"}, "\x01", "\\001\n", 0, ""},
		{"-s exact fit", {"-o", "-s", "18"}, sample, sample_octal + "\n", 0, ""},
		{"-s cuts the last byte", {"-o", "-s", "17"}, sample,
		 sample_octal.substr(0, 16) + "\n", 1, "needs 18 bytes"},
		{"--size fills inside an escape", {"-o", "--size", "16"}, sample,
		 sample_octal.substr(0, 15) + "\n", 1, "needs 18 bytes"},
		{"-s stops before an escape", {"-o", "-s", "13"}, sample,
		 sample_octal.substr(0, 12) + "\n", 1, "needs 18 bytes"},
		{"-s 0", {"-o", "-s", "0"}, sample, "\n", 1, "needs 18 bytes"},
		{"-s 0 refuses the empty text", {"-s", "0"}, "", "\n", 1, "needs 1 bytes"},
		{"-s 1 holds the empty text", {"-s", "1", "-t"}, "  ", "\n", 0, ""},
		{"-s per record", {"-w", "2", "-s", "3"}, "ab\\c", "ab\n\\\\\n", 1, "record 2:"},
		{"--help", {"--help"}, "", "", 0, ""},
		{"--version", {"--version"}, "", "strnvisx (vorn) " VORN_VERSION "\n", 0, ""},
	};
	for (const Case &c : cases) {
		Ran r = tool(c.args, c.in);
		EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
		if (!c.args.empty() && c.args[0] == "--help")
			EXPECT_NE(r.out.find("usage: strnvisx"), std::string::npos) << r.out;
		else
			EXPECT_EQ(r.out, c.out) << c.what;
		if (*c.err)
			EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
		else
			EXPECT_EQ(r.err, "") << c.what;
		if (c.status == 1) {
			EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
		}
	}
}

TEST(Tool, FilesInOrder)
{
	Scratch s;
	const std::string a = s.write("a", "one\\"), b = s.write("b", "\x01two");
	Ran r = tool({"-o", a, "-", b}, "in");
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, "one\\\\\nin\n\\001two\n");
	r = tool({"-s", "4", a, b}); // the message names the file that did not fit
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "one\n\x01tw\n");
	EXPECT_NE(r.err.find(a), std::string::npos) << r.err;
	EXPECT_NE(r.err.find(b), std::string::npos) << r.err;
}

// Bad usage and bad input: one line that names the problem, no output at all
// (not even for a good file named before the bad one), status 2.
TEST(Tool, BadUsageAndInput)
{
	Scratch s;
	const std::string good = s.write("good", "text");
	const struct {
		std::vector<std::string> args;
		std::string err;
	} cases[] = {
		{{"-q"}, "unknown option '-q'"},
		{{"--frobnicate"}, "unknown option '--frobnicate'"},
		{{"-w"}, "'-w' needs an argument"},
		{{"--size"}, "'--size' needs an argument"},
		{{"-w", "0"}, "bad width '0'"},
		{{"-w", "-1"}, "bad width '-1'"},
		{{"-w", "12k"}, "bad width '12k'"},
		{{"-w", ""}, "bad width ''"},
		{{"-s", "+3"}, "bad size '+3'"},
		{{"-s", "18446744073709551616"}, "bad size '18446744073709551616': out of range"},
		{{"-s", "99999999999999999999999"}, "out of range"},
		{{"-x", "4g"}, "bad hex digit 'g'"},
		{{"-x", "41 4"}, "two digits"},
		{{"-x", "414"}, "two digits"},
		{{"-x", "0x41"}, "bad hex digit 'x'"},
		{{"-x", "41", good}, "both -x and FILE"},
		{{good, s.path("missing")}, "cannot open " + s.path("missing")},
		{{good, s.path("")}, "Is a directory"},
	};
	for (const auto &c : cases) {
		Ran r = tool(c.args, "stdin");
		EXPECT_EQ(r.status, 2) << c.err;
		EXPECT_EQ(r.out, "") << c.err;
		EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
		EXPECT_EQ(r.err.rfind("strnvisx: ", 0), 0u) << r.err;
		EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
	}
	if (getuid() != 0) { // root reads anything
		const std::string locked = s.write("locked", "x");
		chmod(locked.c_str(), 0);
		Ran r = tool({locked});
		EXPECT_EQ(r.status, 2);
		EXPECT_EQ(r.out, "");
		EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
	}
}

// Undoes the rendering: "\\" is a backslash, "\ooo" a byte, all else itself.
// Without -o no backslash is followed by a digit, so one decoder serves both.
std::string decode(const std::string &t)
{
	std::string out;
	for (size_t i = 0; i < t.size(); i++) {
		if (t[i] != '\\') {
			out += t[i];
		} else if (t[i + 1] == '\\') {
			out += '\\';
			i++;
		} else {
			out += static_cast<char>((t[i + 1] - '0') * 64 + (t[i + 2] - '0') * 8 + (t[i + 3] - '0'));
			i += 3;
		}
	}
	return out;
}

std::string trim(const std::string &s)
{
	auto pad = [](char c) { return c == '\0' || c == ' ' || c == '\xff'; };
	size_t first = 0, last = s.size();
	while (first < last && pad(s[first]))
		first++;
	while (last > first && pad(s[last - 1]))
		last--;
	return s.substr(first, last - first);
}

TEST(Tool, RoundTrip)
{
	std::mt19937 rng(7);
	const std::string alphabet("\0 \xff\\\x01\n\x7f\x80" "aZ9", 11);
	for (int flags : all_flags) {
		for (int i = 0; i < 12; i++) {
			std::string in;
			const size_t len = rng() % (i < 10 ? 300 : 3 * block);
			for (size_t k = 0; k < len; k++)
				in += i % 2 ? static_cast<char>(rng()) : alphabet[rng() % alphabet.size()];
			Ran r = tool(flag_args(flags), in);
			ASSERT_EQ(r.status, 0) << r.err;
			ASSERT_FALSE(r.out.empty());
			ASSERT_EQ(r.out.back(), '\n');
			r.out.pop_back();
			EXPECT_EQ(decode(r.out), flags & STRNVISX_TRIM ? trim(in) : in)
				<< "flags " << flags << ", " << len << " bytes";
		}
	}
}

// A text longer than a block, with pad at both ends and runs of pad across
// every block boundary, one longer than a block, and escapes at the seams.
std::string long_record()
{
	std::mt19937 rng(11);
	const std::string pads("\0 \xff", 3);
	std::string s;
	auto pad_run = [&](size_t n) {
		for (size_t k = 0; k < n; k++)
			s += pads[rng() % 3];
	};
	pad_run(block + 5);
	for (size_t edge = 2 * block; edge <= 5 * block; edge += block) {
		while (s.size() < edge - 3)
			s += static_cast<char>(rng() % 4 ? 'a' + rng() % 26 : rng());
		pad_run(7); // ends 4 bytes past the boundary
		s += '\\';
	}
	pad_run(block + 100); // inner pad longer than a block
	s += "\x01z";
	pad_run(2 * block + 1);
	return s;
}

TEST(Tool, StreamsLikeOneCall)
{
	const std::string in = long_record();
	for (int flags : all_flags) {
		Ran r = tool(flag_args(flags), in);
		EXPECT_EQ(r.status, 0) << r.err;
		EXPECT_TRUE(r.out == rendered(in, 4 * in.size() + 1, flags) + "\n") << "flags " << flags;
	}
}

TEST(Tool, StreamsLikeOneCallIntoSmallerBuffers)
{
	const std::string in = long_record();
	const size_t whole = 4 * in.size() + 1;
	const size_t trimmed = model(bytes(in), whole, STRNVISX_TRIM).written.size();
	for (int flags : all_flags) {
		const size_t need = model(bytes(in), whole, flags).written.size();
		// Capacities inside the second and last blocks of text, and exactly
		// the whole trimmed text with and without its terminator.
		for (size_t size : {size_t{1}, block + 3, 4 * block + 9, trimmed - 1, trimmed}) {
			std::vector<std::string> args = flag_args(flags);
			args.insert(args.end(), {"-s", std::to_string(size)});
			Ran r = tool(args, in);
			const bool fits = need <= size;
			EXPECT_EQ(r.status, fits ? 0 : 1) << "size " << size << ", flags " << flags;
			EXPECT_TRUE(r.out == rendered(in, size, flags) + "\n")
				<< "size " << size << ", flags " << flags;
			if (!fits) {
				EXPECT_NE(r.err.find("needs " + std::to_string(need) + " bytes"),
					  std::string::npos) << r.err;
			}
		}
	}
}

TEST(Tool, RecordsAcrossBlocks)
{
	const std::string in = long_record();
	// Widths that leave a record astride every block boundary, one that is
	// longer than a block, and one record per byte.
	for (size_t width : {size_t{1}, size_t{1000}, block + 17}) {
		for (int flags : {STRNVISX_OCTAL, STRNVISX_OCTAL | STRNVISX_TRIM}) {
			for (const char *size : {"", "9"}) {
				std::vector<std::string> args = flag_args(flags);
				args.insert(args.end(), {"-w", std::to_string(width)});
				std::string want;
				int status = 0;
				const size_t dlen = *size ? std::stoul(size) : 4 * width + 1;
				if (*size)
					args.insert(args.end(), {"-s", size});
				for (size_t at = 0; at < in.size(); at += width) {
					want += rendered(in.substr(at, width), dlen, flags) + "\n";
					if (model(bytes(in.substr(at, width)), dlen, flags).result != 0)
						status = 1;
				}
				Ran r = tool(args, in);
				EXPECT_EQ(r.status, status);
				EXPECT_TRUE(r.out == want) << "width " << width << ", flags " << flags
							   << ", size '" << size << "'";
			}
		}
	}
}

// A trimmed record whose inner pad is many times the memory the tool may
// use: the pad it holds back must not be kept in memory.
TEST(Tool, MemoryStaysBounded)
{
#ifdef VORN_SANITIZED
	GTEST_SKIP() << "a limit on address space leaves no room for the sanitizers' shadow";
#endif
	Scratch s;
	const size_t pad = 40u << 20;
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
	Ran r = tool({"-t", file}, "", 16u << 20);
	ASSERT_EQ(r.status, 0) << r.err;
	ASSERT_EQ(r.out.size(), 3 + pad);
	EXPECT_EQ(r.out.front(), 'a');
	EXPECT_EQ(r.out.substr(r.out.size() - 2), "b\n");
	EXPECT_EQ(r.out.find_first_not_of('\0', 1), r.out.size() - 2);
}

} // namespace
