/* SPDX-License-Identifier: BSD-2-Clause */
/* The header is plain C, and C callers link either name of the routine.
 * STRNVISX_BUFSIZE sizes an array, holds the longest text exactly, and gives
 * SIZE_MAX, not a wrapped size, where 4 * slen + 1 does not fit. */
#include <stdint.h>
#include <string.h>

#ifdef CALL_VORN
#include "vorn.h"
#define ESCAPE vornns_strnvisx
#else
#include "strnvisx.h"
#define ESCAPE strnvisx
#endif

#define MOST ((SIZE_MAX - 1) / 4)
_Static_assert(STRNVISX_BUFSIZE(0) == 1, "an empty text still needs its NUL");
_Static_assert(STRNVISX_BUFSIZE(3) == 13, "four bytes a unit and the NUL");
_Static_assert(STRNVISX_BUFSIZE(MOST) == 4 * MOST + 1, "the largest slen that fits");
_Static_assert(STRNVISX_BUFSIZE(MOST + 1) == SIZE_MAX, "one more saturates");
_Static_assert(STRNVISX_BUFSIZE(SIZE_MAX) == SIZE_MAX, "as does the largest");
_Static_assert(STRNVISX_BUFSIZE(-1) == SIZE_MAX, "a negative count is a huge one");

int main(void)
{
	static const char field[] = "  ID\\7\n  ";
	/* Every byte a four-byte unit under STRNVISX_OCTAL. */
	static const char dense[] = "\x01\xff\x80\x1f\x00\x9b";
	char out[16];
	char most[STRNVISX_BUFSIZE(sizeof dense - 1)];

	if (ESCAPE(out, sizeof out, field, sizeof field - 1, STRNVISX_OCTAL | STRNVISX_TRIM) != 0)
		return 1;
	if (strcmp(out, "ID\\\\7\\012") != 0)
		return 2;
	if (ESCAPE(out, 4, field, sizeof field - 1, STRNVISX_TRIM) != -1 || strcmp(out, "ID\\") != 0)
		return 3;
	if (ESCAPE(most, sizeof most, dense, sizeof dense - 1, STRNVISX_OCTAL) != 0 ||
	    strlen(most) != sizeof most - 1)
		return 4;
	if (ESCAPE(most, sizeof most - 1, dense, sizeof dense - 1, STRNVISX_OCTAL) != -1)
		return 5;
	return 0;
}
