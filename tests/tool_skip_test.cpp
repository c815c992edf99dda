// SPDX-License-Identifier: BSD-2-Clause
// -j and -N, run as a user runs them: which bytes of each input are shown,
// held against od(1) itself on the same files and numbers, the offsets -a
// gives them, and records that begin at the skip.
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "reference.h"
#include "strnvisx.h"
#include "tool_run.h"

using namespace vorn_test;

namespace {

struct Case {
	const char *what;
	std::vector<std::string> args;
	std::string in;
	std::string out;
	int status;
};

TEST(ToolSkip, Invocations)
{
	const std::string az = "abcdefghijklmnopqrstuvwxyz";
	const Case cases[] = {
		{"-j", {"-j", "3"}, "abcdefgh", "defgh\n", 0},
		{"-N", {"-N", "3"}, "abcdefgh", "abc\n", 0},
		{"-j and -N", {"-j", "2", "-N", "3"}, "abcdefgh", "cde\n", 0},
		{"long options, hex and octal", {"--skip=0x2", "--count", "010"}, az, "cdefghij\n", 0},
		{"-j0x and -N0 packed", {"-j0X1", "-N0"}, az, "\n", 0},
		{"a skip past the end leaves an empty text", {"-j", "100"}, az, "\n", 0},
		{"and no record with -w", {"-j", "100", "-w", "4"}, az, "", 0},
		{"a count past the end", {"-j", "24", "-N", "1k"}, az, "yz\n", 0},
		{"a skip past any file", {"-a", "-j", "0xffffffffffffffff", "-N", "1"}, az, "ffffffffffffffff: \n", 0},
		{"-w records begin at the skip", {"-a", "-w", "4", "-j", "2", "-N", "9"}, az,
		 "00000002: cdef\n00000006: ghij\n0000000a: k\n", 0},
		{"-l lines begin at the skip", {"-a", "-l", "-j", "1"}, "ab\ncd\n", "00000001: b\n00000003: cd\n", 0},
		{"-l: the count cuts the last line", {"-l", "-N", "4"}, "ab\ncd\n", "ab\nc\n", 0},
		{"-t trims the window's ends", {"-t", "-j", "1", "-N", "5"}, "a  b  c", "b\n", 0},
		{"-s", {"-s", "3", "-j", "1"}, "abcd", "bc\n", 1},
		{"-a alone", {"-a", "-j", "0x10"}, az, "00000010: qrstuvwxyz\n", 0},
		{"-x", {"-x", "41 42 43 44", "-j", "1", "-N", "2"}, "", "BC\n", 0},
		{"a suffix", {"-j", "1k"}, std::string(1024, 'x') + "end", "end\n", 0},
		{"b is 512", {"-j", "2b", "-N", "2"}, std::string(1024, 'x') + "end", "en\n", 0},
	};
	for (const Case &c : cases) {
		Ran r = tool(c.args, c.in);
		EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
		EXPECT_EQ(r.out, c.out) << c.what;
		// The same from a pipe, which is read past rather than seeked.
		Invocation piped;
		piped.args = c.args;
		piped.pipe_in = [&c](int fd) { write_all(fd, c.in.data(), c.in.size()); };
		EXPECT_EQ(tool(piped).out, c.out) << c.what << ", from a pipe";
	}
}

TEST(ToolSkip, BadNumbers)
{
	const struct {
		std::vector<std::string> args;
		std::string err;
	} cases[] = {
		{{"-j", "x"}, "bad skip 'x' for -j: not a number of bytes"},
		{{"-N", "-1"}, "bad count '-1' for -N: not a number of bytes"},
		{{"--count="}, "bad count '' for --count: not a number of bytes"},
		{{"-j", "1g"}, "bad skip '1g' for -j: not a number"},
		{{"-j", "08"}, "bad skip '08'"}, // octal
		{{"-j", "0x"}, "bad skip '0x'"},
		{{"-j", "1kk"}, "bad skip '1kk'"},
		{{"-j", "1KIB"}, "bad skip '1KIB'"},
		{{"-j", "k"}, "bad skip 'k'"},
		{{"-j", " 1"}, "bad skip ' 1'"},
		{{"-j", "16E"}, "bad skip '16E' for -j: out of range (at most 18446744073709551615)"},
		{{"-N", "18446744073709551616"}, "out of range"},
		{{"-N"}, "option '-N' needs an argument"},
		{{"-d", "-j", "1"}, "options '-d' and '-j' do not go together"},
		{{"--decode", "--count=1"}, "options '--decode' and '--count' do not go together"},
	};
	for (const auto &c : cases) {
		Ran r = tool(c.args, "stdin");
		EXPECT_EQ(r.status, 2) << c.err;
		EXPECT_EQ(r.out, "") << c.err;
		EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
		EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
	}
}

// What a command writes to its standard output.
std::string output_of(const std::string &command)
{
	std::string out;
	FILE *p = popen(command.c_str(), "r");
	if (p == nullptr) {
		ADD_FAILURE() << "cannot run " << command;
		return out;
	}
	char buf[4096];
	for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
		out.append(buf, n);
	pclose(p);
	return out;
}

// od's lines "OFFSET BYTE BYTE ..." (-A x -t x1): the offsets of the lines
// that hold bytes, and the bytes.
void read_od(const std::string &text, std::vector<unsigned long> &offsets, std::string &bytes)
{
	size_t at = 0;
	while (at < text.size()) {
		const size_t end = std::min(text.find('\n', at), text.size());
		const std::string line = text.substr(at, end - at);
		at = end + 1;
		size_t pos = 0;
		const unsigned long offset = std::stoul(line, &pos, 16);
		bool any = false;
		for (size_t k = pos; k + 2 < line.size() + 1; k += 3) {
			bytes += static_cast<char>(std::stoul(line.substr(k + 1, 2), nullptr, 16));
			any = true;
		}
		if (any)
			offsets.push_back(offset);
	}
}

// The tool's -o -a -w 16 text, its offsets and the bytes its texts decode to.
void read_tool(const std::string &text, std::vector<unsigned long> &offsets, std::string &bytes)
{
	size_t at = 0;
	while (at < text.size()) {
		const size_t end = text.find('\n', at);
		const std::string line = text.substr(at, end - at);
		at = end + 1;
		offsets.push_back(std::stoul(line, nullptr, 16));
		bytes += decode(line.substr(line.find(": ") + 2));
	}
}

// The tool shows the bytes od shows for the same -j and -N, at the same
// offsets, from a file (which it seeks) and from a pipe (which it reads
// past), for every form of number both take.
TEST(ToolSkip, AgreesWithOd)
{
	Scratch s;
	std::mt19937 rng(17);
	std::string data(3 * 1024 * 1024 / 2, '\0');
	for (char &c : data)
		c = static_cast<char>(rng());
	const std::string file = s.write("data", data);
	const std::vector<std::pair<std::string, std::string>> numbers = {
		{"0", "0"},	    {"1", "1"},		{"010", "0x10"}, {"0x1f", "1k"},   {"2b", "1KB"},
		{"1K", "1KiB"},	    {"1M", "100"},	{"1MB", "2kB"},	 {"07k", "1"},	   {"0X3", "0xa"},
		{"1000", "3000"},   {"1m", "1b"},	{"1MiB", "1mB"}, {"1499999", "9"}, {"1572860", "1G"},
	};
	for (const auto &n : numbers) {
		const std::string od = output_of("od -A x -v -w16 -t x1 -j " + n.first + " -N " + n.second + " " + file);
		std::vector<unsigned long> od_offsets, tool_offsets;
		std::string od_bytes, tool_bytes;
		read_od(od, od_offsets, od_bytes);
		ASSERT_LE(od_bytes.size(), data.size()) << "od -j " << n.first << " -N " << n.second;
		const std::vector<std::string> args = {"-o", "-a", "-w", "16", "-j", n.first, "-N", n.second};
		Invocation from_file, from_pipe;
		from_file.args = args;
		from_file.args.push_back(file);
		from_pipe.args = args;
		from_pipe.pipe_in = [&data](int fd) { write_all(fd, data.data(), data.size()); };
		for (const Invocation *r : {&from_file, &from_pipe}) {
			const Ran ran = tool(*r);
			EXPECT_EQ(ran.status, 0) << ran.err;
			tool_offsets.clear();
			tool_bytes.clear();
			read_tool(ran.out, tool_offsets, tool_bytes);
			EXPECT_EQ(tool_offsets, od_offsets) << "-j " << n.first << " -N " << n.second;
			EXPECT_TRUE(tool_bytes == od_bytes) << "-j " << n.first << " -N " << n.second << ": "
							    << tool_bytes.size() << " bytes, od " << od_bytes.size();
		}
	}
	// Past the end od says so and shows nothing; the tool shows nothing.
	Ran r = tool({"-w", "16", "-j", "2M", file});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(output_of("od -An -j 2M " + file + " 2>/dev/null"), "");
}

// Standard input that others have read part of: the skip counts from where
// it was left, as the offsets do.
TEST(ToolSkip, StandardInputFromAnOffset)
{
	Scratch s;
	Invocation r;
	r.in_file = s.write("in", "0123456789abcdef");
	r.in_offset = 4;
	r.args = {"-a", "-w", "4", "-j", "2", "-N", "6"};
	Ran ran = tool(r);
	EXPECT_EQ(ran.status, 0) << ran.err;
	EXPECT_EQ(ran.out, "00000002: 6789\n00000006: ab\n");
}

// Pad held back within the window is read again where it lies in the file:
// at the skip's offset, not at the window's.
TEST(ToolSkip, HeldPadIsReadAgainPastTheSkip)
{
	Scratch s;
	const std::string pad = alternating_pad(60000);
	const std::string head(5000, '\x01'), body = "A" + pad + "B" + pad;
	const std::string in = head + body + "tail";
	Invocation r;
	r.in_file = s.write("in", in);
	r.args = {"-o", "-t", "-j", std::to_string(head.size()), "-N", std::to_string(body.size())};
	r.env = {"TMPDIR=" + s.path("missing")}; // read again, never spilled
	Ran ran = tool(r);
	EXPECT_EQ(ran.status, 0) << ran.err;
	EXPECT_TRUE(ran.out == rendered(body, STRNVISX_OCTAL | STRNVISX_TRIM) + "\n");
}

} // namespace
