/* SPDX-License-Identifier: BSD-2-Clause */
// The hand-picked cases, each with its exact expected bytes and result:
// plain data, without a test framework or a library, so that the hosted
// suite and the test kernels run the same table.
#ifndef VORN_TESTS_CASES_H
#define VORN_TESTS_CASES_H

#include <stddef.h>

#include "strnvisx.h"

namespace vorn_test {

inline constexpr int OCT = STRNVISX_OCTAL;
inline constexpr int TRIM = STRNVISX_TRIM;

struct Case {
	const char *what;
	const char *src;    // hex bytes
	int flags;
	size_t dlen;
	const char *expect; // hex bytes written, the terminator included
	int result;
};

inline constexpr Case cases[] = {
	// capacity, empty source
	{"empty source", "", 0, 1, "00", 0},
	{"empty source, more room", "", OCT, 5, "00", 0},

	// units
	{"mixed, octal", "61 5c 0a 7f 80 ff 20", OCT, 32,
	 "61 5c 5c 5c 30 31 32 7f 5c 32 30 30 5c 33 37 37 20 00", 0},
	{"mixed, octal, exact fit with terminator", "61 5c 0a 7f 80 ff 20", OCT, 18,
	 "61 5c 5c 5c 30 31 32 7f 5c 32 30 30 5c 33 37 37 20 00", 0},
	{"mixed, octal, encoding fills dst", "61 5c 0a 7f 80 ff 20", OCT, 17,
	 "61 5c 5c 5c 30 31 32 7f 5c 32 30 30 5c 33 37 37 00", -1},
	{"mixed, octal, filled inside an escape", "61 5c 0a 7f 80 ff 20", OCT, 16,
	 "61 5c 5c 5c 30 31 32 7f 5c 32 30 30 5c 33 37 00", -1},
	{"mixed, octal, escape not begun", "61 5c 0a 7f 80 ff 20", OCT, 13,
	 "61 5c 5c 5c 30 31 32 7f 5c 32 30 30 00", -1},
	{"mixed, no options", "61 5c 0a 7f 80 ff 20", 0, 9, "61 5c 5c 0a 7f 80 ff 20 00", 0},
	{"mixed, no options, filled", "61 5c 0a 7f 80 ff 20", 0, 8, "61 5c 5c 0a 7f 80 ff 00", -1},
	{"octal escape fits", "01", OCT, 5, "5c 30 30 31 00", 0},
	{"octal escape fills dst", "01", OCT, 4, "5c 30 30 00", -1},
	{"octal escape, room 3", "01", OCT, 3, "00", -1},
	{"octal escape, room 2", "01", OCT, 2, "00", -1},
	{"backslash fits", "5c", 0, 3, "5c 5c 00", 0},
	{"backslash fills dst: lone backslash", "5c", 0, 2, "5c 00", -1},
	{"backslash, room 1", "5c", 0, 1, "00", -1},
	{"backslash under octal is doubled", "5c", OCT, 3, "5c 5c 00", 0},
	{"plain fits", "61 62", 0, 3, "61 62 00", 0},
	{"plain fills dst", "61 62", 0, 2, "61 00", -1},
	{"plain, room 1", "61 62", 0, 1, "00", -1},
	{"NUL in the source is data", "61 00 62", 0, 8, "61 00 62 00", 0},
	{"NUL in the source, octal", "61 00 62", OCT, 8, "61 5c 30 30 30 62 00", 0},
	{"octal range edges", "1f 20 7e 7f 80", OCT, 16, "5c 30 33 37 20 7e 7f 5c 32 30 30 00", 0},
	{"control bytes copied without octal", "00 01 1f 7f 80 fe ff", 0, 8,
	 "00 01 1f 7f 80 fe ff 00", 0},

	// trimming, with the walk-through of one call
	{"trim and octal", "20 41 0a 5c 20", OCT | TRIM, 16, "41 5c 30 31 32 5c 5c 00", 0},
	{"trim and octal, filled", "20 41 0a 5c 20", OCT | TRIM, 7, "41 5c 30 31 32 5c 00", -1},
	{"trim spaces", "20 20 61 62 20 20", TRIM, 16, "61 62 00", 0},
	{"trim keeps inner pad", "00 ff 20 61 20 62 00 ff 20", TRIM, 16, "61 20 62 00", 0},
	{"trim, inner 0xff escaped", "00 ff 20 61 ff 20 62 20 00", TRIM | OCT, 16,
	 "61 5c 33 37 37 20 62 00", 0},
	{"all pad", "00 ff 20 00", TRIM, 16, "00", 0},
	{"empty source, trim", "", TRIM, 16, "00", 0},
	{"tab is not pad", "20 09 20", TRIM, 16, "09 00", 0},
	{"0xfe is not pad", "fe", TRIM | OCT, 16, "5c 33 37 36 00", 0},
	{"0xdf and 0x01 are not pad", "df 01 20", TRIM, 16, "df 01 00", 0},
	{"trimmed source does not fit", "20 20 78 20", TRIM, 1, "00", -1},
	{"no trim without the option", "20 61 20", 0, 16, "20 61 20 00", 0},
	{"trimmed, then cut", "20 5c 61 20", TRIM, 3, "5c 5c 00", -1},
};

// Reading the table without a library, as the test kernels do: the bytes of
// a hex text into out, with their count; the count alone; and the most bytes
// any text of the table holds, for buffers sized when compiling.
inline size_t from_hex(const char *text, unsigned char *out)
{
	size_t n = 0;
	unsigned v = 0, digits = 0;
	for (const char *p = text;; ++p) {
		const char ch = *p;
		if (ch >= '0' && ch <= '9')
			v = v * 16 + static_cast<unsigned>(ch - '0'), ++digits;
		else if (ch >= 'a' && ch <= 'f')
			v = v * 16 + static_cast<unsigned>(ch - 'a' + 10), ++digits;
		else {
			if (digits != 0)
				out[n++] = static_cast<unsigned char>(v);
			v = digits = 0;
			if (ch == '\0')
				return n;
		}
	}
}

constexpr size_t hex_bytes(const char *text)
{
	size_t n = 0;
	for (bool in_byte = false; *text != '\0'; ++text) {
		const bool digit = *text != ' ';
		n += digit && !in_byte;
		in_byte = digit;
	}
	return n;
}

constexpr size_t longest_case()
{
	size_t most = 0;
	for (const Case &k : cases) {
		most = hex_bytes(k.src) > most ? hex_bytes(k.src) : most;
		most = hex_bytes(k.expect) > most ? hex_bytes(k.expect) : most;
	}
	return most;
}

} // namespace vorn_test

#endif
