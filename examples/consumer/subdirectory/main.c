/* SPDX-License-Identifier: BSD-2-Clause */
/* A C program that builds vorn with add_subdirectory and links its static
 * archive: it prints fixed-width firmware fields as a table, each cut to a
 * column of 12 characters. */
#include <stdio.h>
#include <string.h>

#include <vorn.h>

struct field {
	const char *bytes;
	size_t len;
	int want;              /* 0, or -1 when the text is cut short */
	const char *want_text; /* the column */
};

int main(void)
{
	static const struct field fields[] = {
		{ "ACME\0\0\0\0", 8, 0, "ACME" },
		{ "  Board\\2\t\xff\xff", 12, 0, "Board\\\\2\\011" },
		{ "SN\x01\x02\x03\x04\x05", 7, -1, "SN\\001\\002" },
	};
	int bad = 0;

	for (size_t i = 0; i < sizeof fields / sizeof fields[0]; i++) {
		char column[13];
		int r = vornns_strnvisx(column, sizeof column, fields[i].bytes, fields[i].len,
					STRNVISX_OCTAL | STRNVISX_TRIM);

		printf("| %-12s |%s\n", column, r == 0 ? "" : " (cut)");
		if (r != fields[i].want || strcmp(column, fields[i].want_text) != 0) {
			printf("  got %d, want %d \"%s\"\n", r, fields[i].want, fields[i].want_text);
			bad = 1;
		}
	}
	return bad;
}
