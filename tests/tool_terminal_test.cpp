// SPDX-License-Identifier: BSD-2-Clause
// The tool with its standard output on a terminal, a pseudo-terminal the
// test reads: no byte that steers a terminal reaches it without -o or
// --raw, the text before such a byte does, and a pipe or a file still gets
// the routine's text whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_run.h"

using namespace vorn_test;

namespace {

// "standard input: the text holds byte 0x1b, which a terminal would act on".
std::string refused(const std::string &source, const char *byte, bool decoding = false)
{
	return "strnvisx: " + source + (decoding ? ": the decoded bytes hold byte " : ": the text holds byte ") + byte +
	       ", which a terminal would act on: the output ends before it; " +
	       (decoding ? "--raw writes such bytes as they are\n" : "-o writes such bytes as \\ooo, --raw as they are\n");
}

TEST(ToolTerminal, NoByteThatSteersIt)
{
	const std::string in = "standard input";
	const struct {
		const char *what;
		std::vector<std::string> args;
		std::string in, out;
		int status;
		std::string err;
	} cases[] = {
		{"text, tabs and newlines pass", {}, "a\tb\nc", "a\tb\nc\n", 0, ""},
		{"and bytes above 0x7f", {}, "caf\xc3\xa9", "caf\xc3\xa9\n", 0, ""},
		{"a title sequence is refused", {}, "\x1b]0;pwned\x07", "", 2, refused(in, "0x1b")},
		{"after the text before it", {}, "ab\x07" "cd", "ab", 2, refused(in, "0x07")},
		{"DEL", {}, "a\x7f", "a", 2, refused(in, "0x7f")},
		{"a carriage return", {"-l"}, "ok\nab\r\n", "ok\nab", 2, refused(in, "0x0d")},
		{"a NUL inside", {"-t"}, std::string(" a\0b ", 5), "a", 2, refused(in, "0x00")},
		{"pad trimmed is never written", {"-t"}, std::string("\0a\0", 3), "a\n", 0, ""},
		{"nor what a cut leaves out", {"-s", "3"}, "ab\x1b", "ab\n", 1,
		 "strnvisx: standard input: text cut short to fit 3 bytes; the whole text needs 4 bytes with its "
		 "terminator\n"},
		{"-o escapes them", {"-o"}, "\x1b]0;x\x07", "\\033]0;x\\007\n", 0, ""},
		{"and lets DEL pass, as it does anywhere", {"-o"}, "a\x7f", "a\x7f\n", 0, ""},
		{"--raw writes them", {"--raw"}, "\x1b]0;x\x07\x7f", "\x1b]0;x\x07\x7f\n", 0, ""},
		{"-x", {"-x", "41 1b"}, "", "A", 2, refused("hex bytes #1", "0x1b")},
		{"decoding", {"-d"}, "a\\033b", "a", 2, refused(in, "0x1b", true)},
		{"decoding text", {"-d"}, "a\\011b\\134", "a\tb\\", 0, ""},
		{"decoding with --raw", {"-d", "--raw"}, "a\\033b", "a\x1b" "b", 0, ""},
	};
	for (const auto &c : cases) {
		Invocation r;
		r.args = c.args;
		r.in = c.in;
		r.out_tty = true;
		Ran ran = tool(r);
		EXPECT_EQ(ran.status, c.status) << c.what << ": " << ran.err;
		EXPECT_EQ(ran.out, c.out) << c.what;
		EXPECT_EQ(ran.err, c.err) << c.what;
		// A file gets the whole text, whatever it holds.
		r.out_tty = false;
		ran = tool(r);
		EXPECT_EQ(ran.status, c.status == 2 ? 0 : c.status) << c.what << ", to a file: " << ran.err;
		if (c.status == 2) {
			EXPECT_GT(ran.out.size(), c.out.size()) << c.what << ", to a file";
		}
	}
}

// A refused byte ends the run at once, as a failing write does: the next
// file is not read, and a name that holds DEL is refused too.  With standard
// error on the same terminal the message follows the text.
TEST(ToolTerminal, ARefusalEndsTheRun)
{
	Scratch s;
	const std::string bad = s.write("bad", "a\x1b"), good = s.write("good", "good"), del = s.write("n\x7f", "x");
	Invocation r;
	r.args = {bad, good};
	r.out_tty = true;
	Ran ran = tool(r);
	EXPECT_EQ(ran.status, 2);
	EXPECT_EQ(ran.out, "a");
	EXPECT_EQ(ran.err, refused(bad, "0x1b"));

	r.args = {"-H", good, del};
	ran = tool(r);
	EXPECT_EQ(ran.status, 2);
	EXPECT_EQ(ran.out, good + ":good\n" + s.path("n"));
	EXPECT_EQ(ran.err, refused(s.path("n\\177"), "0x7f")); // a message shows DEL as \177

	r.args = {"-l", "-H", good, bad};
	r.err_to_out = true;
	ran = tool(r);
	EXPECT_EQ(ran.status, 2);
	EXPECT_EQ(ran.out, good + ":good\n" + bad + ":a" + refused(bad, "0x1b"));
}

} // namespace
