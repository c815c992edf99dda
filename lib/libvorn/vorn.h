/* SPDX-License-Identifier: BSD-2-Clause */
/* libvorn: the kernel's strnvisx, exported under the name vornns_strnvisx. */
#ifndef LIBVORN_VORN_H
#define LIBVORN_VORN_H

#include <stddef.h>

#include "strnvisx_flags.h"   /* STRNVISX_OCTAL, STRNVISX_TRIM, STRNVISX_BUFSIZE */
#include "strnvisx_version.h" /* VORN_VERSION_MAJOR, _MINOR, _PATCH, _STRING */

#ifdef __cplusplus
extern "C" {
#endif

/*
 * vornns_strnvisx - render src[0..slen) into dst[0..dlen) as a NUL-terminated
 * text: backslashes doubled; with STRNVISX_OCTAL, bytes below 0x20 or above
 * 0x7f as a backslash and three octal digits; with STRNVISX_TRIM, NUL, space
 * and 0xff dropped from both ends first.  A unit is written only when all of
 * it fits, and if the units fill dst exactly the NUL replaces the last byte.
 * Returns 0 when the whole text and its NUL fit, -1 when it was cut short or
 * dlen is 0.  vornns_strnvisx(3) has the whole contract.
 */
int vornns_strnvisx(char *dst, size_t dlen, const char *src, size_t slen, int flags);

#ifdef __cplusplus
}
#endif

#endif /* LIBVORN_VORN_H */
