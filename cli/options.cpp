// SPDX-License-Identifier: BSD-2-Clause
#include "options.h"

#include <errno.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "notes.h"
#include "text.h"
#include "vorn.h"

namespace vorn_cli {

namespace {

const char usage[] =
	"usage: strnvisx [-o | -u] [-t] [-w W | -l] [-s N] [-a] [-H] [-j SKIP] [-N COUNT] [-q] [FILE ...]\n"
	"       strnvisx [-o | -u] [-t] [-w W | -l] [-s N] [-a] [-H] [-j SKIP] [-N COUNT] [-q] -x BYTES ...\n"
	"       strnvisx -d [-u] [-q] [FILE ... | -x BYTES ...]\n"
	"Render each FILE (\"-\" or none: standard input) as strnvisx renders it:\n"
	"backslashes doubled, optionally octal escapes and trimmed pad, and a newline.\n"
	"On a terminal, without -o, --raw or -d, it renders as -u does.\n"
	"\n"
	"  -o, --octal      write bytes below 0x20 or above 0x7F as \\ooo\n"
	"  -u, --utf8       write as \\ooo every byte but tab, newline, printable ASCII\n"
	"                   and well-formed UTF-8 of a printable character (not C1\n"
	"                   or bidirectional controls); with -d: decode such text,\n"
	"                   its newlines kept but the last of each input\n"
	"  -t, --trim       drop NUL, space and 0xFF bytes from both ends first\n"
	"  -x, --hex BYTES  render BYTES, given in hexadecimal (\"20 41 0a\" or \"20410a\")\n"
	"  -w, --width W    split the input into records of W bytes, one line each\n"
	"  -l, --lines      make each input line a record, its newline not rendered\n"
	"  -s, --size N     render each record into a destination of exactly N bytes\n"
	"  -a, --offsets    write each record's offset in hexadecimal before its text\n"
	"  -H, --with-name  write each record's input name and ':' before all that, as\n"
	"                   grep does; the default with two inputs or more\n"
	"      --no-name    write no names\n"
	"  -j, --skip SKIP  skip the first SKIP bytes of each input\n"
	"  -N, --count COUNT\n"
	"                   render at most COUNT bytes of each input\n"
	"  -d, --decode     turn each line of text back into bytes, its newline dropped:\n"
	"                   exact for the text of -o and -o -w W; of text made with\n"
	"                   -l the newlines are lost, with -t the pad, with -s what was\n"
	"                   cut, and with -a the offsets come back as bytes\n"
	"      --raw        write bytes that steer a terminal to one all the same\n"
	"  -q, --quiet      say nothing of texts cut short; the exit status still does\n"
	"  -h, --help       print this help\n"
	"      --version    print the version\n"
	"\n"
	"W, N, SKIP and COUNT as od takes them: 0x for hexadecimal, a leading 0 for\n"
	"octal, then b (512), K (1024), KB (1000), M, MB, G, ...\n"
	"Decoding to a terminal, without --raw, ends before a decoded byte below 0x20\n"
	"but newline and tab, or 0x7F, with status 2.\n"
	"/sys and /proc strings end in a newline: add -l to leave it out of the text.\n"
	"\n"
	"Exit status: 0 if every text fit, 1 if one was cut short (or, decoding,\n"
	"ended inside an escape), 2 on bad usage, input or output.\n";

// What --version says after the release: its copyright and licence.
const char licence[] =
	"Copyright (c) The vorn authors.\n"
	"License BSD-2-Clause <https://spdx.org/licenses/BSD-2-Clause.html>:\n"
	"free to use, change and redistribute, with no warranty.\n";

// What getopt_long returns: a short option's letter, or for a long option
// one of these, past every letter, so that the two are told apart and an
// option is named in messages as the user typed it.
enum Id {
	octal,
	utf8,
	trim,
	hex,
	width,
	size,
	lines,
	offsets,
	with_name,
	no_name,
	skip,
	count,
	decode,
	raw,
	quiet,
	help,
	version,
	ids
};
constexpr int long_base = 256;
constexpr int operand = 1; // getopt_long's code for an operand, given in order

struct Def {
	Id id;
	char letter; // 0: long only
	const char *name;
	int has_arg;
};

const std::array<Def, ids> defs{{
	{octal, 'o', "octal", no_argument},
	{utf8, 'u', "utf8", no_argument},
	{trim, 't', "trim", no_argument},
	{hex, 'x', "hex", required_argument},
	{width, 'w', "width", required_argument},
	{size, 's', "size", required_argument},
	{lines, 'l', "lines", no_argument},
	{offsets, 'a', "offsets", no_argument},
	{with_name, 'H', "with-name", no_argument},
	{no_name, 0, "no-name", no_argument},
	{skip, 'j', "skip", required_argument},
	{count, 'N', "count", required_argument},
	{decode, 'd', "decode", no_argument},
	{raw, 0, "raw", no_argument},
	{quiet, 'q', "quiet", no_argument},
	{help, 'h', "help", no_argument},
	{version, 0, "version", no_argument},
}};

// "-" first: operands come back in order among the options, whatever
// POSIXLY_CORRECT says; ":" next: a missing argument is told apart from an
// unknown option, and getopt_long prints nothing of its own.
std::string short_options()
{
	std::string s = "-:";
	for (const Def &d : defs)
		if (d.letter != 0) {
			s += d.letter;
			if (d.has_arg == required_argument)
				s += ':';
		}
	return s;
}

std::vector<option> long_options()
{
	std::vector<option> v;
	v.reserve(defs.size() + 1);
	std::transform(defs.begin(), defs.end(), std::back_inserter(v),
		       [](const Def &d) { return option{d.name, d.has_arg, nullptr, long_base + d.id}; });
	v.push_back({nullptr, 0, nullptr, 0});
	return v;
}

[[noreturn]] void usage_error(const std::string &what) { fail("%s (see strnvisx --help)", what.c_str()); }

// "--name" of "--name=value".
std::string long_typed(const char *word)
{
	const char *eq = strchr(word, '=');
	return eq != nullptr ? std::string(word, static_cast<size_t>(eq - word)) : std::string(word);
}

// Why getopt_long refused the long option `word`, which it does not say.
[[noreturn]] void bad_long_option(const char *word)
{
	const std::string typed = long_typed(word);
	const std::string name = typed.substr(2);
	const Def *found = nullptr;
	for (const Def &d : defs) {
		if (name == d.name) {
			found = &d;
			break;
		}
		if (strncmp(d.name, name.c_str(), name.size()) != 0)
			continue;
		if (found != nullptr)
			usage_error("option '" + shown(typed) + "' is ambiguous: --" + found->name + " or --" + d.name +
				    "?");
		found = &d;
	}
	if (found == nullptr)
		usage_error("unknown option '" + shown(typed) + "'");
	if (found->has_arg == required_argument)
		usage_error("option '" + shown(typed) + "' needs an argument");
	usage_error("option '" + shown(typed) + "' takes no argument");
}

// A refused option: getopt_long's code, with optopt and optind as it left them.
[[noreturn]] void bad_option(int code, char **argv)
{
	if (optopt == 0 || optopt >= long_base) // a long option, the word before optind
		bad_long_option(argv[optind - 1]);
	const std::string typed = std::string("-") + static_cast<char>(optopt);
	if (code == ':')
		usage_error("option '" + typed + "' needs an argument");
	usage_error("unknown option '" + shown(typed) + "'");
}

Id id_of(int code)
{
	if (code >= long_base)
		return static_cast<Id>(code - long_base);
	const auto *d = std::find_if(defs.begin(), defs.end(), [code](const Def &e) { return e.letter == code; });
	return d != defs.end() ? d->id : ids; // getopt_long returns only the letters it was given
}

// The option as typed: a letter, or the word of a long one, which is the
// last that getopt_long took unless its argument came as a word of its own.
std::string typed_option(int code, char **argv)
{
	if (code < long_base)
		return std::string("-") + static_cast<char>(code);
	const char *word = argv[optind - 1];
	if (optarg != nullptr && optarg == word)
		word = argv[optind - 2];
	return long_typed(word);
}

int hex_digit(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

// The start of a message on the number s given for option.
std::string bad_number(const std::string &option, const char *what, const char *s)
{
	return std::string("bad ") + what + " '" + shown(s) + "' for " + option + ": ";
}

// The number the digits of base from c on make, with c past them; over is
// set if it would pass max.
uint64_t read_digits(const char *&c, unsigned base, uint64_t max, bool &over)
{
	uint64_t v = 0;
	over = false;
	for (int d; (d = hex_digit(*c)) >= 0 && static_cast<unsigned>(d) < base; c++) {
		const auto digit = static_cast<uint64_t>(d);
		if (v > (max - digit) / base)
			over = true;
		else
			v = v * base + digit;
	}
	return v;
}

// The multiplier a suffix of a number of bytes stands for, as od takes
// them: b for 512; k, K, m, M, G, T, P or E alone or with iB for a power of
// 1024, with B for a power of 1000.  0 for anything else.
uint64_t multiplier(const char *s)
{
	if (*s == '\0')
		return 1;
	if (strcmp(s, "b") == 0)
		return 512;
	static const char prefixes[] = "kKmMGTPE";
	static const int powers[] = {1, 1, 2, 2, 3, 4, 5, 6};
	const char *p = strchr(prefixes, *s);
	if (p == nullptr)
		return 0;
	uint64_t base = 0;
	if (strcmp(s + 1, "") == 0 || strcmp(s + 1, "iB") == 0)
		base = 1024;
	else if (strcmp(s + 1, "B") == 0)
		base = 1000;
	else
		return 0;
	uint64_t m = 1;
	for (int power = powers[p - prefixes]; power > 0; power--)
		m *= base;
	return m;
}

// A number of bytes from min to max as od takes it: decimal, 0x and
// hexadecimal, or 0 and octal, and a suffix (see multiplier()).
uint64_t parse_bytes(const std::string &option, const char *what, const char *s, uint64_t min = 0,
		     uint64_t max = UINT64_MAX)
{
	const std::string bad = bad_number(option, what, s);
	unsigned base = 10;
	const char *c = s;
	if (c[0] == '0' && (c[1] == 'x' || c[1] == 'X')) {
		base = 16;
		c += 2;
	} else if (c[0] == '0') {
		base = 8;
	}
	const char *const digits = c;
	bool over = false;
	const uint64_t v = read_digits(c, base, UINT64_MAX, over);
	const uint64_t m = multiplier(c);
	if (c == digits || m == 0)
		fail("%snot a number of bytes: decimal, 0x and hexadecimal, or 0 and octal, then b (512), "
		     "K (1024), KB (1000), M, MB, G, GB, T, P or E, or nothing",
		     bad.c_str());
	if (over || v > max / m)
		fail("%sout of range (at most %llu)", bad.c_str(), static_cast<unsigned long long>(max));
	if (v * m < min)
		fail("%sout of range (at least %llu)", bad.c_str(), static_cast<unsigned long long>(min));
	return v * m;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Bytes as pairs of hex digits, which blanks may separate.
std::vector<unsigned char> parse_hex(const std::string &name, const char *s)
{
	const std::string where = name + " '" + shown(s) + "': ";
	std::vector<unsigned char> out;
	for (const char *c = s; *c != '\0';) {
		if (is_blank(*c)) {
			c++;
			continue;
		}
		for (const char *d = c; d < c + 2; d++) {
			if (*d == '\0' || is_blank(*d))
				fail("%seach byte needs two digits", where.c_str());
			if (hex_digit(*d) < 0)
				fail("%sbad hex digit '%s' at offset %zu: only hex digits and blanks may appear",
				     where.c_str(), shown(std::string(1, *d)).c_str(), static_cast<size_t>(d - s));
		}
		out.push_back(static_cast<unsigned char>(hex_digit(c[0]) << 4 | hex_digit(c[1])));
		c += 2;
	}
	return out;
}

// Standard output's text must be whole, or the run a failure.
[[noreturn]] void print_and_exit(const std::string &text)
{
	(void)fputs(text.c_str(), stdout); // a failure shows when it is flushed
	if (fflush(stdout) != 0 || ferror(stdout) != 0)
		fail("cannot write the output: %s", strerror(errno));
	exit(0);
}

class Parser {
public:
	Options parse(int argc, char **argv);

private:
	void apply(Id id, const std::string &typed, const char *arg);
	void check_together() const;
	bool given(Id id) const { return !typed_[id].empty(); }

	Options o_;
	std::array<std::string, ids> typed_; // each option as last typed, by Id
	std::vector<std::string> files_;
	int names_ = -1; // the last of -H (1) and --no-name (0), or neither (-1)
};

void Parser::apply(Id id, const std::string &typed, const char *arg)
{
	typed_[id] = typed;
	switch (id) {
	case octal: o_.flags |= STRNVISX_OCTAL; break;
	case utf8: o_.flags |= utf8_text; break;
	case trim: o_.flags |= STRNVISX_TRIM; break;
	case hex: {
		Source src{Source::in_memory, "hex bytes #" + std::to_string(o_.sources.size() + 1), {}};
		src.data = parse_hex(src.name, arg);
		o_.sources.push_back(std::move(src));
		break;
	}
	case width: o_.framing.width = parse_bytes(typed, "width", arg, 1, SIZE_MAX); break;
	case size: o_.size = parse_bytes(typed, "size", arg, 0, SIZE_MAX); break;
	case lines: o_.framing.lines = true; break;
	case offsets: o_.framing.offsets = true; break;
	case with_name: names_ = 1; break;
	case no_name: names_ = 0; break;
	case skip: o_.window.skip = parse_bytes(typed, "skip", arg); break;
	case count: o_.window.count = parse_bytes(typed, "count", arg); break;
	case decode: o_.decode = true; break;
	case raw: o_.raw = true; break;
	case quiet: o_.quiet = true; break;
	case help: print_and_exit(usage);
	case version: print_and_exit(std::string("strnvisx (vorn) " VORN_VERSION_STRING "\n") + licence);
	case ids: break;
	}
}

void Parser::check_together() const
{
	auto clash = [&](Id a, Id b) {
		if (given(a) && given(b))
			usage_error("options '" + shown(typed_[a]) + "' and '" + shown(typed_[b]) +
				    "' do not go together");
	};
	clash(lines, width);
	clash(octal, utf8);
	for (Id id : {octal, trim, width, size, lines, offsets, skip, count})
		clash(decode, id);
	if (given(decode) && names_ == 1)
		usage_error("options '" + shown(typed_[decode]) + "' and '" + shown(typed_[with_name]) +
			    "' do not go together: decoding cannot tell the names in a text from its bytes, "
			    "so it takes only text made without them (--no-name)");
	if (given(hex) && !files_.empty())
		usage_error("both " + typed_[hex] + " and FILE given: " + typed_[hex] + " takes the place of files");
}

Options Parser::parse(int argc, char **argv)
{
	const std::string shorts = short_options();
	const std::vector<option> longs = long_options();
	opterr = 0;
	for (int code; (code = getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr)) != -1;) {
		if (code == operand) {
			files_.emplace_back(optarg);
			continue;
		}
		if (code == '?' || code == ':')
			bad_option(code, argv);
		apply(id_of(code), typed_option(code, argv), optarg);
	}
	for (int i = optind; i < argc; i++) // after "--"
		files_.emplace_back(argv[i]);
	check_together();
	if (o_.sources.empty() && files_.empty())
		files_.emplace_back("-");
	for (const std::string &f : files_) {
		if (f == "-")
			o_.sources.push_back({Source::standard_input, "standard input", {}});
		else
			o_.sources.push_back({Source::file, f, {}});
	}
	// As grep does: the records of several inputs are told apart by their
	// names.  Decoding writes bytes, not records, and takes no names.
	o_.framing.names = names_ < 0 ? !o_.decode && o_.sources.size() > 1 : names_ == 1;
	return o_;
}

} // namespace

Options parse_options(int argc, char **argv) { return Parser().parse(argc, argv); }

} // namespace vorn_cli
