// strnvisx: render bytes the way the routine does, to see what a device
// string, a firmware field or a binary file turns into.  A client of libvorn:
// every byte of text comes from vornns_strnvisx.
#include <errno.h>
#include <fcntl.h>
#include <getopt.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "render.h"
#include "vorn.h"

namespace {

using vorn_cli::block_size;

const char usage[] =
	"usage: strnvisx [-o] [-t] [-w W] [-s N] [FILE ...]\n"
	"       strnvisx [-o] [-t] [-w W] [-s N] -x BYTES\n"
	"Render each FILE (\"-\" or none: standard input) as strnvisx renders it:\n"
	"backslashes doubled, optionally octal escapes and trimmed pad, and a newline.\n"
	"\n"
	"  -o, --octal      write bytes below 0x20 or above 0x7F as \\ooo\n"
	"  -t, --trim       drop NUL, space and 0xFF bytes from both ends first\n"
	"  -x, --hex BYTES  render BYTES, given in hexadecimal (\"20 41 0a\" or \"20410a\")\n"
	"  -w, --width W    split the input into records of W bytes, one line each\n"
	"  -s, --size N     render each record into a destination of exactly N bytes\n"
	"  -h, --help       print this help\n"
	"      --version    print the version\n"
	"\n"
	"Exit status: 0 if every text fit, 1 if one was cut short, 2 on bad usage or\n"
	"input.\n";

[[noreturn]] __attribute__((format(printf, 1, 2))) void fail(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	fputs("strnvisx: ", stderr);
	vfprintf(stderr, fmt, ap);
	fputc('\n', stderr);
	va_end(ap);
	exit(2);
}

// A decimal count from min to max: digits only, no sign, no spaces.
uint64_t parse_count(const char *what, const char *s, uint64_t min, uint64_t max)
{
	if (*s == '\0')
		fail("bad %s '': not a decimal number", what);
	uint64_t v = 0;
	bool over = false;
	for (const char *c = s; *c; c++) {
		if (*c < '0' || *c > '9')
			fail("bad %s '%s': not a decimal number", what, s);
		auto digit = static_cast<uint64_t>(*c - '0');
		if (v > (max - digit) / 10)
			over = true;
		else
			v = v * 10 + digit;
	}
	if (over)
		fail("bad %s '%s': out of range (at most %llu)", what, s,
		     static_cast<unsigned long long>(max));
	if (v < min)
		fail("bad %s '%s': out of range (at least %llu)", what, s,
		     static_cast<unsigned long long>(min));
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

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == ','; }

// Bytes as pairs of hex digits, which blanks may separate.
std::vector<unsigned char> parse_hex(const char *s)
{
	std::vector<unsigned char> bytes;
	for (const char *c = s; *c;) {
		if (is_blank(*c)) {
			c++;
			continue;
		}
		int hi = hex_digit(c[0]);
		if (hi < 0)
			fail("bad hex digit '%c' at offset %zu of '%s'", c[0], static_cast<size_t>(c - s), s);
		int lo = c[1] ? hex_digit(c[1]) : -1;
		if (lo < 0) {
			if (c[1] == '\0' || is_blank(c[1]))
				fail("bad hex bytes '%s': each byte needs two digits", s);
			fail("bad hex digit '%c' at offset %zu of '%s'", c[1], static_cast<size_t>(c + 1 - s), s);
		}
		bytes.push_back(static_cast<unsigned char>(hi << 4 | lo));
		c += 2;
	}
	return bytes;
}

// One input: a file, standard input or bytes from the command line.
struct Source {
	std::string name;
	int fd = -1;
	std::vector<unsigned char> bytes;
	size_t taken = 0;

	// Fills buf with up to cap bytes, as many as there are; eof is set
	// once the source has no more.
	size_t fill(unsigned char *buf, size_t cap, bool &eof)
	{
		if (fd < 0) {
			size_t n = bytes.size() - taken < cap ? bytes.size() - taken : cap;
			if (n != 0) // an empty vector's data() may be null
				memcpy(buf, bytes.data() + taken, n);
			taken += n;
			eof = taken == bytes.size();
			return n;
		}
		size_t got = 0;
		while (got < cap) {
			ssize_t r = read(fd, buf + got, cap - got);
			if (r > 0) {
				got += static_cast<size_t>(r);
			} else if (r == 0) {
				eof = true;
				break;
			} else if (errno != EINTR) {
				fail("cannot read %s: %s", name.c_str(), strerror(errno));
			}
		}
		return got;
	}
};

// Opens every file before anything is written, so that a bad name leaves
// the output empty.
Source open_file(const char *path)
{
	Source s;
	if (strcmp(path, "-") == 0) {
		s.name = "standard input";
		s.fd = STDIN_FILENO;
		return s;
	}
	s.name = path;
	s.fd = open(path, O_RDONLY | O_CLOEXEC);
	if (s.fd < 0)
		fail("cannot open %s: %s", path, strerror(errno));
	struct stat st;
	if (fstat(s.fd, &st) == 0 && S_ISDIR(st.st_mode))
		fail("cannot read %s: %s", path, strerror(EISDIR));
	return s;
}

struct Options {
	int flags = 0;
	uint64_t width = 0;         // 0: each source is one record
	uint64_t size = UINT64_MAX; // the destination's capacity: always enough
	std::vector<Source> sources;
};

Options parse_options(int argc, char **argv)
{
	static const option longs[] = {
		{"octal", no_argument, nullptr, 'o'},   {"trim", no_argument, nullptr, 't'},
		{"hex", required_argument, nullptr, 'x'}, {"width", required_argument, nullptr, 'w'},
		{"size", required_argument, nullptr, 's'}, {"help", no_argument, nullptr, 'h'},
		{"version", no_argument, nullptr, 'V'},  {nullptr, 0, nullptr, 0},
	};
	Options o;
	std::vector<Source> hex;
	opterr = 0;
	for (int c; (c = getopt_long(argc, argv, ":otx:w:s:h", longs, nullptr)) != -1;) {
		switch (c) {
		case 'o': o.flags |= STRNVISX_OCTAL; break;
		case 't': o.flags |= STRNVISX_TRIM; break;
		case 'x': {
			Source s;
			s.name = "hex bytes";
			s.bytes = parse_hex(optarg);
			hex.push_back(std::move(s));
			break;
		}
		case 'w': o.width = parse_count("width", optarg, 1, SIZE_MAX); break;
		case 's':
			o.size = parse_count("size", optarg, 0, SIZE_MAX);
			break;
		case 'h': fputs(usage, stdout); exit(0);
		case 'V': printf("strnvisx (vorn) %s\n", VORN_VERSION); exit(0);
		case ':': fail("option '%s' needs an argument (see strnvisx --help)", argv[optind - 1]);
		default:
			if (optopt)
				fail("unknown option '-%c' (see strnvisx --help)", optopt);
			fail("unknown option '%s' (see strnvisx --help)", argv[optind - 1]);
		}
	}
	if (!hex.empty() && optind < argc)
		fail("both -x and FILE given: -x takes the place of files");
	o.sources = std::move(hex);
	for (int i = optind; i < argc; i++)
		o.sources.push_back(open_file(argv[i]));
	if (o.sources.empty())
		o.sources.push_back(open_file("-"));
	return o;
}

} // namespace

int main(int argc, char **argv)
{
	Options o = parse_options(argc, argv);
	vorn_cli::Output out(STDOUT_FILENO);
	vorn_cli::Renderer render(out, o.flags, o.size);
	vorn_cli::Block block(block_size);
	int status = 0;

	for (Source &src : o.sources) {
		uint64_t record = 0; // records begun in this source
		bool open = false;   // a record is begun and not ended
		uint64_t left = 0;   // bytes still to come of the current record
		auto finish = [&] {
			vorn_cli::Outcome r = render.end();
			open = false;
			if (!r.cut)
				return;
			status = 1;
			// The note follows the text it is about, as on a terminal.
			out.flush();
			std::string where = src.name;
			if (o.width)
				where += ": record " + std::to_string(record);
			fprintf(stderr, "strnvisx: %s: text cut short to fit %llu bytes; the whole text needs %llu bytes with its terminator\n",
				where.c_str(), static_cast<unsigned long long>(o.size),
				static_cast<unsigned long long>(r.need));
		};
		for (bool eof = false; !eof;) {
			size_t n = src.fill(block.data(), block.size(), eof);
			for (const unsigned char *p = block.data(); n > 0;) {
				if (!open) {
					render.begin();
					open = true;
					left = o.width ? o.width : UINT64_MAX;
					record++;
				}
				size_t take = left < n ? static_cast<size_t>(left) : n;
				bool last = take == left || (eof && take == n);
				if (!render.add(p, take, last))
					fail("cannot hold back pad bytes: %s", strerror(render.error()));
				p += take;
				n -= take;
				left -= take;
				if (last)
					finish();
			}
			if (out.failed())
				break;
		}
		// Without a width an empty source is still one record, whose
		// text is empty.
		if (!open && !o.width && record == 0) {
			render.begin();
			open = true;
			record = 1;
		}
		// A source that ended with a full block ends its record here.
		if (open)
			finish();
		if (src.fd > STDIN_FILENO)
			close(src.fd);
	}
	if (!out.flush())
		fail("cannot write the output: %s", strerror(out.error()));
	return status;
}
