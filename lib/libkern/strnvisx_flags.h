/* SPDX-License-Identifier: BSD-2-Clause */
/* The option bits of strnvisx's flags, on their own: the kernel's header and
 * libvorn's both include this one, so a libvorn user gets the bits without a
 * declaration of the kernel's unprefixed name, which libvorn does not export. */
#ifndef LIBKERN_STRNVISX_FLAGS_H
#define LIBKERN_STRNVISX_FLAGS_H

/* Every other bit of flags is ignored. */
#define STRNVISX_OCTAL 0x20 /* bytes below 0x20 or above 0x7f become \ooo */
#define STRNVISX_TRIM 0x40  /* drop NUL, space and 0xff from both ends first */

#endif /* LIBKERN_STRNVISX_FLAGS_H */
