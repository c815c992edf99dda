// SPDX-License-Identifier: BSD-2-Clause
// The tool's rendering as text (-u), the default on a terminal: against a
// model written from its rule over random mixes of the bytes it tells
// apart, back through -d -u, and on a pseudo-terminal the test reads, where
// nothing that steers a terminal reaches it unless --raw says so.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "output.h"
#include "tool_run.h"
#include "tool_text_model.h"

using namespace vorn_test;

namespace {

// Pieces of what a terminal user's files hold: ASCII, control bytes, UTF-8
// of one to four bytes, C1 and bidirectional controls, and the malformed:
// stray continuation bytes, overlong forms, surrogates, past U+10FFFF, and
// sequences cut short.
const std::vector<std::string> pieces = {
	"a", "Z", " ", "\\", "\t", "\n", "\r", "\x1b[1;31m", "\x7f", std::string(1, '\0'), "\x07",
	"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xef\xbb\xbf", "\xc2\xa0", "\xc2\x9f", "\xc2\x80",
	"\xc2\x9b", "\xe2\x80\xaa", "\xe2\x80\xae", "\xe2\x81\xa6", "\xe2\x81\xa9", "\xe2\x80\xa9", "\xe2\x81\xa5",
	"\xe2\x80\xaf", "\x80", "\xbf", "\xff", "\xfe", "\xc0\xaf", "\xc1\xbf", "\xe0\x80\xaf", "\xe0\x9f\xbf",
	"\xf0\x8f\xbf\xbf", "\xed\xa0\x80", "\xed\xbf\xbf", "\xed\x9f\xbf", "\xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80",
	"\xf5\x80\x80\x80", "\xc3", "\xe2\x82", "\xf0\x9f\x98", "\xe2", "\xf0"};

std::string random_text(std::mt19937 &rng, size_t n)
{
	std::string s;
	while (s.size() < n)
		s += rng() % 8 == 0 ? std::string(1, static_cast<char>(rng())) : pieces[rng() % pieces.size()];
	return s;
}

TEST(ToolText, AgreesWithTheModel)
{
	std::mt19937 rng(31);
	std::vector<std::string> inputs;
	for (int i = 0; i < 60; i++)
		inputs.push_back(random_text(rng, rng() % 200));
	// Longer than the tool's block: sequences cut by the end of a read.
	inputs.push_back(random_text(rng, 3 * vorn_cli::block_size + 7));
	for (size_t i = 0; i < inputs.size(); i++) {
		const std::string &in = inputs[i];
		for (bool trim : {false, true}) {
			std::vector<std::string> args{"--utf8"};
			if (trim)
				args.push_back("-t");
			Ran r = tool(args, in);
			EXPECT_EQ(r.status, 0) << r.err;
			EXPECT_TRUE(r.out == text_model(in, SIZE_MAX, trim).text + "\n")
				<< in.size() << " bytes, trim " << trim << ": " << r.out.substr(0, 300);
		}
		if (i >= 12)
			continue;
		// Into destinations of many sizes up to the whole text.
		const size_t whole = text_model(in).text.size() + 1;
		for (size_t size = 0; size <= whole; size += 1 + size / 8) {
			const TextRendering want = text_model(in, size);
			Ran r = tool({"-u", "-q", "-s", std::to_string(size)}, in);
			EXPECT_EQ(r.status, want.cut ? 1 : 0) << "size " << size;
			EXPECT_EQ(r.out, want.text + "\n") << "size " << size;
		}
	}
}

// The text of -u decodes back to the source with -d -u, whatever it holds,
// newlines included, from one input or several.
TEST(ToolText, DecodesBack)
{
	std::mt19937 rng(7);
	for (int i = 0; i < 12; i++) {
		std::string in(rng() % (i == 11 ? 3 * vorn_cli::block_size : 2000), '\0');
		for (char &c : in)
			c = i % 2 != 0 || rng() % 4 == 0 ? static_cast<char>(rng()) : pieces[rng() % pieces.size()][0];
		Ran text = tool({"-u"}, in);
		ASSERT_EQ(text.status, 0) << text.err;
		Ran back = tool({"-d", "-u"}, text.out);
		EXPECT_EQ(back.status, 0) << back.err;
		EXPECT_TRUE(back.out == in) << in.size() << " bytes";
	}
	Scratch s;
	const std::string a = s.write("a", "one\ntwo\n"), b = s.write("b", "\x1b\n\n");
	EXPECT_EQ(tool({"-d", "-u", s.write("ta", tool({"-u", a}).out), s.write("tb", tool({"-u", b}).out)}).out,
		  "one\ntwo\n\x1b\n\n");
	// Without -u each newline ends a text and is dropped.
	EXPECT_EQ(tool({"-d"}, tool({"-u"}, "a\nb").out).out, "ab");
}

// "standard input: the decoded bytes hold byte 0x1b at byte 1, which ..."
std::string refused(const std::string &source, const char *byte, int at)
{
	return "strnvisx: " + source + ": the decoded bytes hold byte " + byte + " at byte " + std::to_string(at) +
	       ", which a terminal would act on: the output ends before it; --raw writes such bytes as they are\n";
}

TEST(ToolTerminal, RendersAsText)
{
	const std::string in = "standard input";
	const struct {
		const char *what;
		std::vector<std::string> args;
		std::string in, out;
		int status;
		std::string err;
	} cases[] = {
		{"a coloured log", {}, "\x1b[1;31merror\x1b[0m: caf\xc3\xa9\n",
		 "\\033[1;31merror\\033[0m: caf\xc3\xa9\n\n", 0, ""},
		{"a title sequence", {}, "\x1b]0;pwned\x07", "\\033]0;pwned\\007\n", 0, ""},
		{"tabs and newlines pass", {}, "a\tb\nc", "a\tb\nc\n", 0, ""},
		{"DEL, C1 and bidi controls", {}, "\x7f\xc2\x9b\x9b\xe2\x80\xaex", "\\177\\302\\233\\233\\342\\200\\256x\n",
		 0, ""},
		{"an ELF header", {"-N", "8"}, "\x7f" "ELF\x02\x01\x01", "\\177ELF\\002\\001\\001\n", 0, ""},
		{"lines", {"-l", "-a"}, "ok\nab\r\n", "00000000: ok\n00000003: ab\\015\n", 0, ""},
		{"trimmed", {"-t"}, std::string(" a\0b ", 5), "a\\000b\n", 0, ""},
		{"cut", {"-s", "6"}, "ab\x1b", "ab\\03\n", 1,
		 "strnvisx: standard input: text cut short to fit 6 bytes; the whole text needs 7 bytes with its "
		 "terminator\n"},
		{"-o as before, DEL passing", {"-o"}, "\x1b]0;x\x07\xc3\xa9\x7f", "\\033]0;x\\007\\303\\251\x7f\n", 0, ""},
		{"--raw writes the bytes", {"--raw"}, "\x1b]0;x\x07\x7f", "\x1b]0;x\x07\x7f\n", 0, ""},
		{"-x", {"-x", "41 1b"}, "", "A\\033\n", 0, ""},
		{"decoding stops before a byte that steers it", {"-d"}, "a\\033b", "a", 2, "\n" + refused(in, "0x1b", 1)},
		{"decoding text", {"-d"}, "a\\011b\\134", "a\tb\\", 0, ""},
		{"decoding with --raw", {"-d", "--raw"}, "a\\033b", "a\x1b" "b", 0, ""},
	};
	for (const auto &c : cases) {
		Invocation r;
		r.args = c.args;
		r.in = c.in;
		r.out_tty = true;
		r.err_to_out = false;
		Ran ran = tool(r);
		EXPECT_EQ(ran.status, c.status) << c.what << ": " << ran.err;
		EXPECT_EQ(ran.out, c.out) << c.what;
		if (c.status != 2) {
			EXPECT_EQ(ran.err, c.err) << c.what;
		}
	}
	// With standard error on the terminal too, a message takes a line of its
	// own, after the bytes before it.
	Invocation r;
	r.args = {"-d"};
	r.in = "a\\033b";
	r.out_tty = true;
	r.err_to_out = true;
	Ran ran = tool(r);
	EXPECT_EQ(ran.status, 2);
	EXPECT_EQ(ran.out, "a\n" + refused(in, "0x1b", 1));

	// A file or a pipe gets the routine's text, as it always did.
	EXPECT_EQ(tool({}, "\x1b\xc3\xa9\x7f").out, "\x1b\xc3\xa9\x7f\n");
}

// Several files on a terminal: each record named, as grep names them, the
// names shown as text, a file that cannot be read said on its own line, and
// the files after it rendered.
TEST(ToolTerminal, NamesSeveralFiles)
{
	Scratch s;
	const std::string log = s.write("ansi.log", "\x1b[1mbold\n"), del = s.write("n\x7f\xc3\xa9", "x"),
			  missing = s.path("missing");
	Invocation r;
	r.args = {log, missing, del};
	r.out_tty = true;
	r.err_to_out = true;
	Ran ran = tool(r);
	EXPECT_EQ(ran.status, 2);
	EXPECT_EQ(ran.out, log + ":\\033[1mbold\n\nstrnvisx: cannot open " + missing +
				   ": No such file or directory\n" + s.path("n\\177\xc3\xa9") + ":x\n");
	r.args = {"--no-name", log, del};
	EXPECT_EQ(tool(r).out, "\\033[1mbold\n\nx\n");
}

} // namespace
