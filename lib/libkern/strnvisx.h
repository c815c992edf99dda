/* SPDX-License-Identifier: BSD-2-Clause */
/* Bounded escaping of a counted run of bytes into a NUL-terminated text. */
#ifndef STRNVISX_H
#define STRNVISX_H

#include "strnvisx_flags.h"   /* STRNVISX_OCTAL, STRNVISX_TRIM, STRNVISX_BUFSIZE */
#include "strnvisx_version.h" /* VORN_VERSION_MAJOR, _MINOR, _PATCH, _STRING */

#ifdef __cplusplus
extern "C" {
#endif

/*
 * strnvisx - render src[0..slen) into dst[0..dlen) as a NUL-terminated text
 * @dst:   destination; only written, never read
 * @dlen:  capacity of @dst in bytes, the terminating NUL included
 * @src:   source bytes; need not be NUL-terminated, and any NUL in it is data
 * @slen:  number of source bytes
 * @flags: STRNVISX_OCTAL and/or STRNVISX_TRIM
 *
 * Each source byte becomes one unit: a backslash becomes two backslashes;
 * with STRNVISX_OCTAL a byte below 0x20 or above 0x7f becomes a backslash
 * and three octal digits; any other byte is copied.  With STRNVISX_TRIM,
 * NUL, space and 0xff bytes are first dropped from both ends of the source.
 *
 * A unit is written only when all of it fits.  Whenever @dlen is above 0
 * the text is NUL-terminated; if the units fill @dst exactly, the NUL
 * replaces the last byte written, so a cut-short text may end inside a
 * unit.  Nothing is written past the terminator, and no byte outside
 * src[0..slen) is read.  @dst and @src must not overlap.
 *
 * Returns 0 when the whole text and its NUL fit, -1 when the text was cut
 * short or @dlen is 0 (then @dst is left untouched).
 */
/* __SIZE_TYPE__ is size_t, from the compiler itself: a kernel tree built
 * with -nostdinc may have no <stddef.h>. */
int strnvisx(char *dst, __SIZE_TYPE__ dlen, const char *src, __SIZE_TYPE__ slen, int flags);

#ifdef __cplusplus
}
#endif

#endif /* STRNVISX_H */
