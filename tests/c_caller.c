/* SPDX-License-Identifier: BSD-2-Clause */
/* The header is plain C, and C callers link either name of the routine. */
#include <string.h>

#ifdef CALL_VORN
#include "vorn.h"
#define ESCAPE vornns_strnvisx
#else
#include "strnvisx.h"
#define ESCAPE strnvisx
#endif

int main(void)
{
	static const char field[] = "  ID\\7\n  ";
	char out[16];

	if (ESCAPE(out, sizeof out, field, sizeof field - 1, STRNVISX_OCTAL | STRNVISX_TRIM) != 0)
		return 1;
	if (strcmp(out, "ID\\\\7\\012") != 0)
		return 2;
	if (ESCAPE(out, 4, field, sizeof field - 1, STRNVISX_TRIM) != -1 || strcmp(out, "ID\\") != 0)
		return 3;
	return 0;
}
