/* SPDX-License-Identifier: BSD-2-Clause */
/* A C program built against the installed vorn package through pkg-config:
 *   cc main.c $(pkg-config --cflags --libs vorn)
 * It runs the examples of vornns_strnvisx(3) and checks what they give. */
#include <stdio.h>
#include <string.h>

#include <vorn.h>

static int check(const char *what, int got, const char *text, int want, const char *want_text)
{
	if (got == want && strcmp(text, want_text) == 0)
		return 0;
	printf("%s: got %d \"%s\", want %d \"%s\"\n", what, got, text, want, want_text);
	return 1;
}

int main(void)
{
	static const char id[] = "  AB\n\\  ";
	const int flags = STRNVISX_OCTAL | STRNVISX_TRIM;
	char out[16];
	int bad = 0;

	bad += check("fits", vornns_strnvisx(out, sizeof out, id, sizeof id - 1, flags), out, 0,
		     "AB\\012\\\\");
	bad += check("fills exactly", vornns_strnvisx(out, 6, id, sizeof id - 1, flags), out, -1,
		     "AB\\01");
	bad += check("stops short", vornns_strnvisx(out, 5, id, sizeof id - 1, flags), out, -1, "AB");
	if (bad == 0)
		printf("C consumer: %s\n", "AB\\012\\\\");
	return bad;
}
