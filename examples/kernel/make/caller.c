/* SPDX-License-Identifier: BSD-2-Clause */
/* A file of the tree, in C: it puts a device's model name into a log line. */
#include "strnvisx.h"

/* The model field of an identify block: 40 bytes, space-padded, maybe not
 * text at all.  line gets the field as safe text, cut short if it must. */
int format_model(char line[STRNVISX_BUFSIZE(40)], const char model[40])
{
	return strnvisx(line, STRNVISX_BUFSIZE(40), model, 40, STRNVISX_OCTAL | STRNVISX_TRIM);
}
