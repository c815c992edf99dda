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
#include "records.h"
#include "vorn.h"

using namespace vorn_cli;

namespace {

const char usage[] =
	"usage: strnvisx [-o] [-t] [-w W | -l] [-s N] [-a] [-q] [FILE ...]\n"
	"       strnvisx [-o] [-t] [-w W | -l] [-s N] [-a] [-q] -x BYTES ...\n"
	"       strnvisx -d [-q] [FILE ...]\n"
	"Render each FILE (\"-\" or none: standard input) as strnvisx renders it:\n"
	"backslashes doubled, optionally octal escapes and trimmed pad, and a newline.\n"
	"\n"
	"  -o, --octal      write bytes below 0x20 or above 0x7F as \\ooo\n"
	"  -t, --trim       drop NUL, space and 0xFF bytes from both ends first\n"
	"  -x, --hex BYTES  render BYTES, given in hexadecimal (\"20 41 0a\" or \"20410a\")\n"
	"  -w, --width W    split the input into records of W bytes, one line each\n"
	"  -l, --lines      make each input line a record, its newline not rendered\n"
	"  -s, --size N     render each record into a destination of exactly N bytes\n"
	"  -a, --offsets    write each record's offset in hexadecimal before its text\n"
	"  -d, --decode     turn each line of text back into bytes (exact for -o text)\n"
	"  -q, --quiet      say nothing of texts cut short; the exit status still does\n"
	"  -h, --help       print this help\n"
	"      --version    print the version\n"
	"\n"
	"Exit status: 0 if every text fit, 1 if one was cut short (or, decoding,\n"
	"ended inside an escape), 2 on bad usage, input or output.\n";

// Standard output's text must be whole, or the run a failure.
void finish_stdout()
{
	if (fflush(stdout) != 0 || ferror(stdout))
		fail("cannot write the output: %s", strerror(errno));
}

enum Id { octal, trim, hex, width, size, lines, offsets, decode, quiet, help, version };

struct OptionDef {
	Id id;
	char letter; // 0: long only
	const char *name;
	bool takes_argument;
};

const OptionDef option_defs[] = {
	{octal, 'o', "octal", false},    {trim, 't', "trim", false},       {hex, 'x', "hex", true},
	{width, 'w', "width", true},     {size, 's', "size", true},        {lines, 'l', "lines", false},
	{offsets, 'a', "offsets", false}, {decode, 'd', "decode", false},  {quiet, 'q', "quiet", false},
	{help, 'h', "help", false},      {version, 0, "version", false},
};

[[noreturn]] void usage_error(const std::string &what)
{
	fail("%s (see strnvisx --help)", what.c_str());
}

// A decimal count from min to max: digits only, no sign, no spaces.
uint64_t parse_count(const std::string &option, const char *what, const char *s, uint64_t min, uint64_t max)
{
	const std::string bad = std::string("bad ") + what + " '" + shown(s) + "' for " + option + ": ";
	if (*s == '\0')
		fail("%snot a decimal number", bad.c_str());
	uint64_t v = 0;
	bool over = false;
	for (const char *c = s; *c; c++) {
		if (*c < '0' || *c > '9')
			fail("%snot a decimal number", bad.c_str());
		auto digit = static_cast<uint64_t>(*c - '0');
		if (v > (max - digit) / 10)
			over = true;
		else
			v = v * 10 + digit;
	}
	if (over)
		fail("%sout of range (at most %llu)", bad.c_str(), static_cast<unsigned long long>(max));
	if (v < min)
		fail("%sout of range (at least %llu)", bad.c_str(), static_cast<unsigned long long>(min));
	return v;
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

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Bytes as pairs of hex digits, which blanks may separate.
std::vector<unsigned char> parse_hex(const std::string &name, const char *s)
{
	const std::string where = name + " '" + shown(s) + "': ";
	std::vector<unsigned char> bytes;
	for (const char *c = s; *c;) {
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
		bytes.push_back(static_cast<unsigned char>(hex_digit(c[0]) << 4 | hex_digit(c[1])));
		c += 2;
	}
	return bytes;
}

struct Options {
	int flags = 0;
	uint64_t size = UINT64_MAX; // the destination's capacity: always enough
	Framing framing;
	bool decode = false;
	bool quiet = false;
	std::vector<Source> sources;
	std::vector<std::string> typed; // each option as the user typed it, by Id
};

void apply(Options &o, const OptionDef &s, const std::string &typed, const char *arg)
{
	o.typed[s.id] = typed;
	switch (s.id) {
	case octal: o.flags |= STRNVISX_OCTAL; break;
	case trim: o.flags |= STRNVISX_TRIM; break;
	case hex: {
		Source src{Source::in_memory, "hex bytes #" + std::to_string(o.sources.size() + 1), {}};
		src.data = parse_hex(src.name, arg);
		o.sources.push_back(std::move(src));
		break;
	}
	case width: o.framing.width = parse_count(typed, "width", arg, 1, SIZE_MAX); break;
	case size: o.size = parse_count(typed, "size", arg, 0, SIZE_MAX); break;
	case lines: o.framing.lines = true; break;
	case offsets: o.framing.offsets = true; break;
	case decode: o.decode = true; break;
	case quiet: o.quiet = true; break;
	case help:
		fputs(usage, stdout);
		finish_stdout();
		exit(0);
	case version:
		printf("strnvisx (vorn) %s\n", VORN_VERSION);
		finish_stdout();
		exit(0);
	}
}

// A long option by its name or a prefix of just one name.
const OptionDef &long_option(const std::string &typed, const std::string &name)
{
	const OptionDef *found = nullptr;
	for (const OptionDef &s : option_defs) {
		if (name == s.name)
			return s;
		if (name.size() > 0 && strncmp(s.name, name.c_str(), name.size()) == 0) {
			if (found)
				usage_error("option '" + shown(typed) + "' is ambiguous: --" + found->name + " or --" +
					    s.name + "?");
			found = &s;
		}
	}
	if (!found)
		usage_error("unknown option '" + shown(typed) + "'");
	return *found;
}

// As getopt_long has them: options and operands in any order until "--",
// short options together ("-ot", "-w16"), long ones abbreviated while the
// abbreviation is one option's alone, arguments after "=" or in the next
// word.
Options parse_options(int argc, char **argv)
{
	Options o;
	o.typed.resize(version + 1);
	std::vector<std::string> files;
	bool options_done = false;
	for (int i = 1; i < argc; i++) {
		const char *a = argv[i];
		if (options_done || a[0] != '-' || a[1] == '\0') {
			files.push_back(a);
		} else if (strcmp(a, "--") == 0) {
			options_done = true;
		} else if (a[1] == '-') {
			const char *eq = strchr(a, '=');
			const std::string typed = eq ? std::string(a, static_cast<size_t>(eq - a)) : std::string(a);
			const OptionDef &s = long_option(typed, typed.substr(2));
			const char *arg = nullptr;
			if (s.takes_argument) {
				if (!eq && i + 1 == argc)
					usage_error("option '" + shown(typed) + "' needs an argument");
				arg = eq ? eq + 1 : argv[++i];
			} else if (eq) {
				usage_error("option '" + shown(typed) + "' takes no argument");
			}
			apply(o, s, typed, arg);
		} else {
			for (const char *c = a + 1; *c; c++) {
				const std::string typed = std::string("-") + *c;
				const OptionDef *s = nullptr;
				for (const OptionDef &t : option_defs)
					if (t.letter == *c)
						s = &t;
				if (!s)
					usage_error("unknown option '" + shown(typed) + "'");
				if (!s->takes_argument) {
					apply(o, *s, typed, nullptr);
					continue;
				}
				if (c[1] == '\0' && i + 1 == argc)
					usage_error("option '" + typed + "' needs an argument");
				apply(o, *s, typed, c[1] ? c + 1 : argv[++i]);
				break;
			}
		}
	}

	auto given = [&](Id id) { return !o.typed[id].empty(); };
	auto clash = [&](Id a, Id b) {
		if (given(a) && given(b))
			usage_error("options '" + shown(o.typed[a]) + "' and '" + shown(o.typed[b]) +
				    "' do not go together");
	};
	clash(lines, width);
	for (Id id : {octal, trim, width, size, lines, offsets})
		clash(decode, id);
	if (!o.sources.empty() && !files.empty())
		usage_error("both " + o.typed[hex] + " and FILE given: " + o.typed[hex] + " takes the place of files");
	if (o.sources.empty() && files.empty())
		files.push_back("-");
	for (const std::string &f : files) {
		if (f == "-")
			o.sources.push_back({Source::standard_input, "standard input", {}});
		else
			o.sources.push_back({Source::file, f, {}});
	}
	return o;
}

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
