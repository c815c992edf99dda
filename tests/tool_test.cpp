// SPDX-License-Identifier: BSD-2-Clause
// The command-line tool, run as a user runs it: its options, what it makes of
// files and standard input, its messages, and its way back from text to bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "constants.h"
#include "output.h"
#include "reference.h"
#include "strnvisx.h"
#include "tool_run.h"

using namespace vorn_test;

namespace {

// The streaming tests straddle multiples of the tool's block.
constexpr size_t block = vorn_cli::block_size;

// Sample bytes: 61 5c 0a 7f 80 ff 20, with its text under -o.
const std::string sample("a\\\n\x7f\x80\xff ", 7);
const std::string sample_octal = "a\\\\\\012\x7f\\200\\377 ";

// n bytes 0x01 under -o.
std::string octal_ones(size_t n)
{
	std::string s;
	for (size_t k = 0; k < n; k++)
		s += "\\001";
	return s;
}

struct Case {
	const char *what;
	std::vector<std::string> args;
	std::string in;
	std::string out;
	int status;
	const char *err; // a part of what standard error says; "" for nothing
};

// The run's status and output are the case's, and standard error says what
// the case names, or nothing.
void expect_case(const Case &c, const Ran &r)
{
	EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
	EXPECT_EQ(r.out, c.out) << c.what;
	if (*c.err)
		EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
	else
		EXPECT_EQ(r.err, "") << c.what;
}

TEST(Tool, Options)
{
	const Case cases[] = {
		{"no options", {}, sample, std::string("a\\\\\n\x7f\x80\xff \n", 9), 0, ""},
		{"-o", {"-o"}, sample, sample_octal + "\n", 0, ""},
		{"--octal", {"--octal"}, sample, sample_octal + "\n", 0, ""},
		{"--oct abbreviates it", {"--oct"}, sample, sample_octal + "\n", 0, ""},
		{"-t", {"-t"}, std::string("\0 ab\xff", 5), "ab\n", 0, ""},
		{"--trim keeps inner pad", {"--trim"}, std::string("  a \0b\xff", 7),
		 std::string("a \0b\n", 5), 0, ""},
		{"-ot", {"-ot"}, std::string("\xff\x01 ", 3), "\\001\n", 0, ""},
		{"-x spaced", {"-x", "20 41 0a 5c 20"}, "", " A\n\\\\ \n", 0, ""},
		{"--hex packed", {"-o", "-t", "--hex", "20410A5c20"}, "", "A\\012\\\\\n", 0, ""},
		{"--hex=", {"--hex=41"}, "", "A\n", 0, ""},
		{"two -x", {"--no-name", "-x", "41", "-x", "42"}, "", "A\nB\n", 0, ""},
		{"-x empty", {"-x", ""}, "", "\n", 0, ""},
		{"-w", {"-w", "4"}, "abcdefghij", "abcd\nefgh\nij\n", 0, ""},
		{"-w4", {"-w4"}, "abcdefghij", "abcd\nefgh\nij\n", 0, ""},
		// -w and -s take numbers as -j and -N do, as od takes them.
		{"-w in hexadecimal", {"-w", "0x4"}, "abcdefghij", "abcd\nefgh\nij\n", 0, ""},
		{"-w in octal", {"-w", "04"}, "abcdefghij", "abcd\nefgh\nij\n", 0, ""},
		{"-w 1k", {"-w", "1k", "-o"}, std::string(1025, '\1'), octal_ones(1024) + "\n" + octal_ones(1) + "\n", 0, ""},
		{"-w 1KB", {"-w", "1KB"}, std::string(1001, 'a'), std::string(1000, 'a') + "\na\n", 0, ""},
		{"-s 0x10", {"-s", "0x10"}, "abcdefghijklmnopq", "abcdefghijklmno\n", 1, "fit 16 bytes"},
		{"-s 010", {"-s", "010"}, "abcdefgh", "abcdefg\n", 1, "fit 8 bytes"},
		{"-s 1b", {"-s", "1b", "-q"}, std::string(600, 'a'), std::string(511, 'a') + "\n", 1, ""},
		{"--width=3 with trim", {"--width=3", "-t"}, std::string("a  \0b\0 \xff ", 9),
		 "a\nb\n\n", 0, ""},
		{"-w on empty input", {"-w", "4"}, "", "", 0, ""},
		{"empty input", {}, "", "\n", 0, ""},
		{"-", {"-o", "-"}, "\x01", "\\001\n", 0, ""},
		{"a device", {"/dev/null"}, "", "\n", 0, ""},
		{"-- ends the options", {"--", "-"}, "-o", "-o\n", 0, ""},
		{"-s exact fit", {"-o", "-s", "18"}, sample, sample_octal + "\n", 0, ""},
		{"-s cuts the last byte", {"-o", "-s", "17"}, sample,
		 sample_octal.substr(0, 16) + "\n", 1, "fit 17 bytes; the whole text needs 18 bytes"},
		{"--size fills inside an escape", {"-o", "--size", "16"}, sample,
		 sample_octal.substr(0, 15) + "\n", 1, "needs 18 bytes"},
		{"-s stops before an escape", {"-o", "-s", "13"}, sample,
		 sample_octal.substr(0, 12) + "\n", 1, "needs 18 bytes"},
		{"-s 0", {"-o", "-s", "0"}, sample, "\n", 1, "fit 0 bytes; the whole text needs 18 bytes"},
		{"-s 0 refuses the empty text", {"-s", "0"}, "", "\n", 1, "needs 1 byte with"},
		{"-s 1 holds the empty text", {"-s", "1", "-t"}, "  ", "\n", 0, ""},
		{"-s 1 takes one byte", {"-s", "1"}, "a", "\n", 1, "fit 1 byte;"},
		{"-s per record", {"-w", "2", "-s", "3"}, "ab\\c", "ab\n\\\\\n", 1, "standard input: record 2:"},
		{"-x sources numbered", {"-x", "41", "-x", "4243", "-s", "2"}, "", "hex bytes #1:A\nhex bytes #2:B\n", 1,
		 "hex bytes #2: text cut short"},
		{"-q drops the note", {"-q", "-s", "2"}, "abc", "a\n", 1, ""},
		{"-a", {"-a"}, "ab", "00000000: ab\n", 0, ""},
		{"-a on empty input", {"--offsets"}, "", "00000000: \n", 0, ""},
		{"-a -w", {"-a", "-w", "4"}, "abcdefghij", "00000000: abcd\n00000004: efgh\n00000008: ij\n", 0, ""},
		{"-a -w -t: the record's offset", {"-at", "-w", "4"}, "  ab  cd", "00000000: ab\n00000004: cd\n", 0,
		 ""},
		{"-l", {"-l"}, "ab\n\ncd", "ab\n\ncd\n", 0, ""},
		{"--lines: a last newline ends the last line", {"--lines"}, "ab\n", "ab\n", 0, ""},
		{"-l on empty input", {"-l"}, "", "", 0, ""},
		{"-l -o", {"-l", "-o"}, "a\r\n\x01\n", "a\\015\n\\001\n", 0, ""},
		{"-l -t", {"-l", "-t"}, std::string(" a \n\0\0\n b\xff", 10), "a\n\nb\n", 0, ""},
		{"-la", {"-la"}, "ab\ncde\nf", "00000000: ab\n00000003: cde\n00000007: f\n", 0, ""},
		{"-l -s", {"-l", "-s", "2"}, "abc\nd\n", "a\nd\n", 1, "standard input: line 1: text cut short"},
		{"--help", {"--help"}, "", "", 0, ""},
		{"-h", {"-oh"}, "", "", 0, ""},
		{"--version", {"--version"}, "",
			"strnvisx (vorn) " VORN_VERSION "\nCopyright (c) The vorn authors.\n"
			"License BSD-2-Clause <https://spdx.org/licenses/BSD-2-Clause.html>:\n"
			"free to use, change and redistribute, with no warranty.\n",
			0, ""},
	};
	for (const Case &c : cases) {
		Ran r = tool(c.args, c.in);
		EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
		const std::string last = c.args.empty() ? "" : c.args.back();
		if (last == "--help" || last == "-oh")
			EXPECT_EQ(r.out.rfind("usage: strnvisx", 0), 0u) << r.out;
		else
			EXPECT_EQ(r.out, c.out) << c.what;
		if (*c.err) {
			EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
			EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
		} else {
			EXPECT_EQ(r.err, "") << c.what;
		}
		EXPECT_EQ(r.err.find(" 1 bytes"), std::string::npos) << r.err;
	}
}

TEST(Tool, FilesInOrder)
{
	Scratch s;
	const std::string a = s.write("a", "one\\"), b = s.write("b", "\x01two");
	Ran r = tool({a, "-", "-o", b, "--no-name"}, "in"); // options may follow files
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, "one\\\\\nin\n\\001two\n");
	r = tool({"--no-name", "-s", "4", a, b}); // the message names the file that did not fit
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "one\n\x01tw\n");
	EXPECT_NE(r.err.find(a + ": text cut short"), std::string::npos) << r.err;
	EXPECT_NE(r.err.find(b + ": text cut short"), std::string::npos) << r.err;
	Invocation posix; // options after files all the same
	posix.args = {a, "-o", b, "--no-name"};
	posix.env = {"POSIXLY_CORRECT=1"};
	r = tool(posix);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, "one\\\\\n\\001two\n");
	r = tool({"-a", "-w", "3", a, b}); // offsets start again in each file, named
	EXPECT_EQ(r.out, a + ":00000000: one\n" + a + ":00000003: \\\\\n" + b + ":00000000: \x01tw\n" + b +
				 ":00000003: o\n");
}

// -H writes each record's file name first, rendered under -o whatever the
// text's options (or as text under -u, its tabs and newlines escaped), so
// that no name can end its line or forge another; with more than one input
// it is the default, as in grep, which --no-name turns off, and of the two
// the last given holds.
TEST(Tool, Names)
{
	Scratch s;
	const std::string a = s.write("a", "ab\\"), b = s.write("b", "\001c\n"), odd = s.write("o\nd\\d\x1b", "x");
	const std::string odd_text = s.path("o\\012d\\\\d\\033");
	const std::string utf8 = s.write("caf\xc3\xa9\t\x7f", "\xc2\x9b"), utf8_text = s.path("caf\xc3\xa9\\011\\177");
	const Case cases[] = {
		{"-H", {"-H", a}, "", a + ":ab\\\\\n", 0, ""},
		{"--with-name, two files", {"--with-name", "-o", a, b}, "", a + ":ab\\\\\n" + b + ":\\001c\\012\n", 0, ""},
		{"two files: names", {a, b}, "", a + ":ab\\\\\n" + b + ":\001c\n\n", 0, ""},
		{"a file and standard input", {"-o", a, "-"}, "x", a + ":ab\\\\\n(standard input):x\n", 0, ""},
		{"-u and names as text", {"-u", "-H", utf8}, "", utf8_text + ":\\302\\233\n", 0, ""},
		{"-a and one file: none", {"-a", a}, "", "00000000: ab\\\\\n", 0, ""},
		{"-a and two files: names", {"-a", a, b}, "", a + ":00000000: ab\\\\\n" + b + ":00000000: \001c\n\n", 0, ""},
		{"--no-name", {"-a", "--no-name", a, b}, "", "00000000: ab\\\\\n00000000: \001c\n\n", 0, ""},
		{"-H then --no-name", {"-H", "--no-name", a}, "", "ab\\\\\n", 0, ""},
		{"--no-name then -H", {"--no-name", "-H", a}, "", a + ":ab\\\\\n", 0, ""},
		{"each record", {"-H", "-w", "2", "-j", "1", a}, "", a + ":b\\\\\n", 0, ""},
		{"each line", {"-H", "-a", "-l", "-o", b, a}, "", b + ":00000000: \\001c\n" + a + ":00000000: ab\\\\\n", 0, ""},
		{"standard input", {"-H", "-t"}, " in ", "(standard input):in\n", 0, ""},
		{"-x sources", {"-a", "-x", "41", "-x", "42"}, "", "hex bytes #1:00000000: A\nhex bytes #2:00000000: B\n", 0, ""},
		{"a name that would forge a line", {"-H", odd}, "", odd_text + ":x\n", 0, ""},
		{"an empty source with -w has no record", {"-H", "-w", "4", "/dev/null", a}, "", a + ":ab\\\\\n", 0, ""},
		{"a cut text", {"-H", "-s", "2", a}, "", a + ":a\n", 1, "text cut short to fit 2 bytes"},
		{"decoding text made without names", {"-d", "-H", "--no-name"}, "a\\\\", "a\\", 0, ""},
		{"decoding refuses -H", {"-d", "-H"}, "a", "", 2,
		 "options '-d' and '-H' do not go together: decoding cannot tell the names in a text from its bytes"},
		{"and --with-name", {"--with-name", "--decode"}, "a", "", 2,
		 "options '--decode' and '--with-name' do not go together"},
		{"--w is ambiguous now", {"--w", "2"}, "a", "", 2, "option '--w' is ambiguous: --width or --with-name?"},
	};
	for (const Case &c : cases)
		expect_case(c, tool(c.args, c.in));
}

// Bad usage: one line that names the problem as the user wrote it, no
// output at all (not even for a good file named before the bad option),
// status 2.
TEST(Tool, BadUsage)
{
	Scratch s;
	const std::string good = s.write("good", "text");
	const struct {
		std::vector<std::string> args;
		std::string err;
	} cases[] = {
		{{"-z"}, "unknown option '-z'"},
		{{"-oz"}, "unknown option '-z'"},
		{{"-\xc3\xa9"}, "unknown option '-\\303'"},
		{{"--\xc3\xa9"}, "unknown option '--\\303\\251'"},
		{{"--frobnicate"}, "unknown option '--frobnicate'"},
		{{"--octal=1"}, "option '--octal' takes no argument"},
		{{"--oct=1"}, "option '--oct' takes no argument"},
		{{"--version=x"}, "option '--version' takes no argument"},
		{{"--o"}, "option '--o' is ambiguous: --octal or --offsets?"},
		{{"-w"}, "option '-w' needs an argument"},
		{{"-ow"}, "option '-w' needs an argument"},
		{{"--size"}, "option '--size' needs an argument"},
		{{"--hex"}, "option '--hex' needs an argument"},
		{{"--he"}, "option '--he' is ambiguous: --hex or --help?"},
		{{"--size="}, "bad size '' for --size: not a number of bytes"},
		{{"--hex=4"}, "hex bytes #1 '4': each byte needs two digits"},
		{{"-:"}, "unknown option '-:'"},
		{{"-?"}, "unknown option '-?'"},
		{{"--decode", "--oct"}, "options '--decode' and '--oct' do not go together"},
		{{"-w", "0"}, "bad width '0' for -w: out of range (at least 1)"},
		{{"--width=-1"}, "bad width '-1' for --width: not a number of bytes"},
		{{"--wid", "12q"}, "bad width '12q' for --wid"},
		{{"-w", "0x0"}, "bad width '0x0' for -w: out of range (at least 1)"},
		{{"-s", "16E"}, "bad size '16E' for -s: out of range"},
		{{"-o", "-u"}, "options '-o' and '-u' do not go together"},
		{{"-w", ""}, "bad width '' for -w"},
		{{"-s", "+3"}, "bad size '+3'"},
		{{"-s", "18446744073709551616"}, "bad size '18446744073709551616' for -s: out of range"},
		{{"-s", "99999999999999999999999"}, "out of range"},
		{{"-x", "4g"}, "hex bytes #1 '4g': bad hex digit 'g' at offset 1"},
		{{"-x", "41", "-x", "41 4"}, "hex bytes #2 '41 4': each byte needs two digits"},
		{{"-x", "414"}, "two digits"},
		{{"-x", "0x41"}, "bad hex digit 'x'"},
		{{"-x", "41,42"}, "bad hex digit ','"},
		{{"-x", "4\xe9"}, "hex bytes #1 '4\\351': bad hex digit '\\351'"},
		{{"-x", "41", good}, "both -x and FILE"},
		{{good, "--hex", "41"}, "both --hex and FILE"},
		{{"-l", "-w", "3"}, "options '-l' and '-w' do not go together"},
		{{"-d", "--octal"}, "options '-d' and '--octal' do not go together"},
		{{"--decode", "-s", "3"}, "options '--decode' and '-s' do not go together"},
		{{good, "-w", "x"}, "bad width 'x' for -w"},
	};
	for (const auto &c : cases) {
		Ran r = tool(c.args, "stdin");
		EXPECT_EQ(r.status, 2) << c.err;
		EXPECT_EQ(r.out, "") << c.err;
		EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
		EXPECT_EQ(r.err.rfind("strnvisx: ", 0), 0u) << r.err;
		EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
		EXPECT_TRUE(std::none_of(r.err.begin(), r.err.end(), [](char b) { return b & 0x80; }))
			<< "a raw byte above 0x7f in: " << r.err;
	}
}

// An input that cannot be opened or read is said, with its name and why, in
// its place among the others, which are all rendered; the run then ends
// with status 2, whatever else it had to say.
TEST(Tool, BadInputsGoOn)
{
	Scratch s;
	const std::string a = s.write("a", "one\\"), b = s.write("b", "two"), bad_text = s.write("bad", "x\\q\ny\n");
	const std::string missing = s.path("missing"), dir = s.dir();
	const std::string no_file = "cannot open " + missing + ": No such file or directory\n";
	const std::string is_dir = "cannot read " + dir + ": Is a directory\n";
	const struct {
		const char *what;
		std::vector<std::string> args;
		std::string out, err; // err: every line, "strnvisx: " aside
	} cases[] = {
		{"a missing file between two", {"--no-name", a, missing, b}, "one\\\\\ntwo\n", no_file},
		{"a directory", {"-o", a, dir, b}, a + ":one\\\\\n" + b + ":two\n", is_dir},
		{"nothing readable", {missing, dir}, "", no_file + is_dir},
		{"standard input among them", {missing, "-"}, "(standard input):in\n", no_file},
		{"records and offsets", {"-a", "-w", "2", dir, b}, b + ":00000000: tw\n" + b + ":00000002: o\n", is_dir},
		{"a cut text too: 2 wins", {"-s", "3", a, missing}, a + ":on\n",
		 a + ": text cut short to fit 3 bytes; the whole text needs 6 bytes with its terminator\n" + no_file},
		{"decoding", {"-d", missing, b}, "two", no_file},
		{"a bad escape ends its source, not the run", {"-d", bad_text, b}, "xtwo",
		 bad_text + ": line 1, column 2: bad escape: '\\' followed by 'q'; an escape is '\\\\', or '\\' and "
			    "three octal digits from 000 to 377\n"},
	};
	for (const auto &c : cases) {
		Ran r = tool(c.args, "in");
		EXPECT_EQ(r.status, 2) << c.what;
		EXPECT_EQ(r.out, c.out) << c.what;
		std::string err = c.err;
		for (size_t at = 0; at < err.size(); at = err.find('\n', at) + 1)
			err.insert(at, "strnvisx: ");
		EXPECT_EQ(r.err, err) << c.what;
	}

	// As the shell expands /etc/*: each message in its place, after the
	// text before it, when standard output and error are one file.
	Scratch etc;
	etc.write("host.conf", "multi on\n");
	mkdir(etc.path("ssh").c_str(), 0700);
	etc.write("hostname", "vm\n");
	Invocation r;
	r.args = {"-o", "-l", "--no-name", etc.path("host.conf"), etc.path("hostname"), etc.path("ssh"), etc.path("zz")};
	r.err_to_out = true;
	Ran ran = tool(r);
	EXPECT_EQ(ran.status, 2);
	EXPECT_EQ(ran.out, "multi on\nvm\nstrnvisx: cannot read " + etc.path("ssh") +
				   ": Is a directory\nstrnvisx: cannot open " + etc.path("zz") +
				   ": No such file or directory\n");

	if (getuid() != 0) { // root reads anything
		const std::string locked = s.write("locked", "x");
		chmod(locked.c_str(), 0);
		Ran locked_run = tool({"--no-name", locked, b});
		EXPECT_EQ(locked_run.status, 2);
		EXPECT_EQ(locked_run.out, "two\n");
		EXPECT_EQ(locked_run.err, "strnvisx: cannot open " + locked + ": Permission denied\n");
	}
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

// Inputs of every byte, or of the bytes that matter most, of many lengths.
std::vector<std::string> random_inputs(unsigned seed, size_t count, size_t longest)
{
	std::mt19937 rng(seed);
	const std::string alphabet("\0 \xff\\\x01\n\x7f\x80" "aZ9", 11);
	std::vector<std::string> all;
	for (size_t i = 0; i < count; i++) {
		std::string in;
		const size_t len = rng() % (i + 2 < count ? 300 : longest);
		for (size_t k = 0; k < len; k++)
			in += i % 2 ? static_cast<char>(rng()) : alphabet[rng() % alphabet.size()];
		all.push_back(in);
	}
	return all;
}

TEST(Tool, RoundTrip)
{
	for (int flags : all_flags) {
		for (const std::string &in : random_inputs(7, 12, 3 * block)) {
			Ran r = tool(flag_args(flags), in);
			ASSERT_EQ(r.status, 0) << r.err;
			ASSERT_FALSE(r.out.empty());
			ASSERT_EQ(r.out.back(), '\n');
			r.out.pop_back();
			EXPECT_EQ(decode(r.out), flags & STRNVISX_TRIM ? trim(in) : in)
				<< "flags " << flags << ", " << in.size() << " bytes";
		}
	}
}

// The tool's own decoder gives back what the octal text came from, byte for
// byte, in records of any width or none.
TEST(Tool, DecodeRoundTrip)
{
	for (const char *width : {"", "1", "7", "131075"}) {
		for (const std::string &in : random_inputs(13, 8, 3 * block)) {
			std::vector<std::string> args{"-o"};
			if (*width)
				args.insert(args.end(), {"-w", width});
			Ran text = tool(args, in);
			ASSERT_EQ(text.status, 0) << text.err;
			Ran back = tool({"-d"}, text.out);
			EXPECT_EQ(back.status, 0) << back.err;
			EXPECT_TRUE(back.out == in) << "width '" << width << "', " << in.size() << " bytes";
		}
	}
	// Without -o the text is exact too, as long as the input has no newline.
	std::string in;
	for (int b = 0; b < 256; b++)
		if (b != '\n')
			in += static_cast<char>(b);
	Ran text = tool({"-w", "5"}, in + in);
	EXPECT_EQ(tool({"--decode"}, text.out).out, in + in);
}

TEST(Tool, Decode)
{
	const Case cases[] = {
		{"one text", {}, "abc\n", "abc", 0, ""},
		{"lines are joined", {}, "ab\ncd\n", "abcd", 0, ""},
		{"a last line without a newline", {}, "ab\ncd", "abcd", 0, ""},
		{"escapes", {}, "\\\\\\000\\377\\012x", std::string("\\\0\xff\nx", 5), 0, ""},
		{"bytes without escapes pass", {}, "\x01\xff\x7f\n", "\x01\xff\x7f", 0, ""},
		{"nothing", {}, "", "", 0, ""},
		{"-x", {"-x", "5c 5c 61"}, "", "\\a", 0, ""},
		{"the text ends inside an escape", {}, "ab\\01\ncd\n", "abcd", 1,
		 "standard input: line 1: the text ends inside the escape '\\01'"},
		{"a lone backslash ends the input", {}, "a\nb\\", "ab", 1, "line 2: the text ends inside the escape '\\'"},
		{"a backslash before the newline", {}, "a\\\nb", "ab", 1, "line 1:"},
		{"-q drops the note", {"-q"}, "a\\0", "a", 1, ""},
		{"a bad escape, after good text", {}, "ab\ncd\\q\n", "abcd", 2,
		 "standard input: line 2, column 3: bad escape: '\\' followed by 'q'"},
		{"a first digit above 3", {}, "\\400", "", 2, "line 1, column 1: bad escape: '\\' followed by '4'"},
		{"8 is no octal digit", {}, "x\\078", "x", 2, "column 2: bad escape: '\\07' followed by '8'"},
		{"a byte that does not show", {}, "\\\x01", "", 2, "followed by byte 0x01"},
	};
	for (const Case &c : cases) {
		std::vector<std::string> args{"-d"};
		args.insert(args.end(), c.args.begin(), c.args.end());
		expect_case(c, tool(args, c.in));
	}
}

// A text cut short at an exact fill decodes to the bytes of the units it
// holds whole, with a note on the one it ends inside; a text cut short
// before a unit decodes without a note.
TEST(Tool, DecodeCutText)
{
	const Bytes src(sample.begin(), sample.end());
	const std::vector<Unit> units = encode_units(src.data(), src.size(), STRNVISX_OCTAL);
	for (size_t size = 1; size <= sample_octal.size() + 1; size++) {
		const Ran text = tool({"-o", "-s", std::to_string(size)}, sample);
		ASSERT_FALSE(text.out.empty());
		const size_t len = text.out.size() - 1; // the text, newline aside
		size_t whole = 0, at = 0; // the units wholly in it, and their length
		while (whole < units.size() && at + units[whole].size() <= len)
			at += units[whole++].size();
		const Ran back = tool({"-d"}, text.out);
		EXPECT_EQ(back.out, sample.substr(0, whole)) << "size " << size;
		EXPECT_EQ(back.status, at < len ? 1 : 0) << "size " << size << ": " << back.err;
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
		EXPECT_TRUE(r.out == rendered(in, flags) + "\n") << "flags " << flags;
	}
}

TEST(Tool, StreamsLikeOneCallIntoSmallerBuffers)
{
	const std::string in = long_record();
	const size_t whole = 4 * in.size() + 1;
	const size_t trimmed = model(Bytes(in.begin(), in.end()), whole, STRNVISX_TRIM).written.size();
	for (int flags : all_flags) {
		const size_t need = model(Bytes(in.begin(), in.end()), whole, flags).written.size();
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

// "0000002a: ", as the tool writes a record's offset.
std::string offset(size_t at)
{
	char s[32];
	snprintf(s, sizeof s, "%08zx: ", at);
	return s;
}

// Records astride every block boundary, records longer than a block, one
// record per byte, and lines of all those lengths.
TEST(Tool, RecordsAcrossBlocks)
{
	const std::string in = long_record();
	for (const std::string framing : {"-w 1", "-w 1000", "-w 131089", "-l"}) {
		std::vector<std::pair<size_t, size_t>> records; // offset and length
		if (framing == "-l") {
			for (size_t at = 0; at < in.size();) {
				const size_t nl = std::min(in.find('\n', at), in.size());
				records.push_back({at, nl - at});
				at = nl + 1;
			}
		} else {
			const size_t width = std::stoul(framing.substr(3));
			for (size_t at = 0; at < in.size(); at += width)
				records.push_back({at, std::min(width, in.size() - at)});
		}
		ASSERT_GT(records.size(), 4u);
		for (int flags : {STRNVISX_OCTAL, STRNVISX_OCTAL | STRNVISX_TRIM}) {
			for (const char *size : {"", "9"}) {
				std::vector<std::string> args = flag_args(flags);
				if (framing == "-l")
					args.insert(args.end(), {"-l", "-a"});
				else
					args.insert(args.end(), {"-w", framing.substr(3)});
				if (*size)
					args.insert(args.end(), {"-s", size});
				std::string want;
				int status = 0;
				for (const auto &rec : records) {
					const std::string r = in.substr(rec.first, rec.second);
					const size_t dlen = *size ? std::stoul(size) : 4 * r.size() + 1;
					if (framing == "-l")
						want += offset(rec.first);
					want += rendered(r, dlen, flags) + "\n";
					if (model(Bytes(r.begin(), r.end()), dlen, flags).result != 0)
						status = 1;
				}
				Ran r = tool(args, in);
				EXPECT_EQ(r.status, status);
				EXPECT_TRUE(r.out == want) << framing << ", flags " << flags << ", size '" << size << "'";
			}
		}
	}
}

} // namespace
