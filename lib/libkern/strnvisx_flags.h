/* SPDX-License-Identifier: BSD-2-Clause */
/* What callers of either name share, on its own: the option bits and the
 * size of a buffer that holds any text.  The kernel's header and libvorn's
 * both include this one, so a libvorn user gets them without a declaration
 * of the kernel's unprefixed name, which libvorn does not export. */
#ifndef STRNVISX_FLAGS_H
#define STRNVISX_FLAGS_H

/* Every other bit of flags is ignored. */
#define STRNVISX_OCTAL 0x20 /* bytes below 0x20 or above 0x7f become \ooo */
#define STRNVISX_TRIM 0x40  /* drop NUL, space and 0xff from both ends first */

/*
 * STRNVISX_BUFSIZE(slen) - a dlen that holds any text of slen source bytes
 * and its NUL, whatever the bytes and flags: 4 * slen + 1, since no unit is
 * longer than four bytes.  A constant expression when slen is one, so it can
 * size an array.  Where 4 * slen + 1 does not fit in a size_t, that is for
 * slen above (SIZE_MAX - 1) / 4, it gives SIZE_MAX, which no allocation
 * satisfies, rather than a wrapped, small size.  slen is evaluated twice.
 * size_t is named as __SIZE_TYPE__, which GCC and Clang predefine, since the
 * header includes nothing (a tree may build with -nostdinc); a compiler
 * without it is given it, e.g. -D__SIZE_TYPE__="unsigned long" (LP64).
 */
#define STRNVISX_BUFSIZE(slen)                                                   \
	((__SIZE_TYPE__)(slen) > ((__SIZE_TYPE__)-1 - 1) / 4 ? (__SIZE_TYPE__)-1 \
							     : 4 * (__SIZE_TYPE__)(slen) + 1)

#endif /* STRNVISX_FLAGS_H */
