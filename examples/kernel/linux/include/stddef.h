/* SPDX-License-Identifier: BSD-2-Clause */
/* The boot test's C headers include <stddef.h> for size_t; a module compiles
 * without the compiler's headers (-nostdinc), so the kernel's own types
 * stand in for them here.  Only kbuild's C compilations see this folder;
 * the routine's own header needs none. */
#ifndef STRNVISX_KIT_STDDEF_H
#define STRNVISX_KIT_STDDEF_H
#include <linux/stddef.h>
#include <linux/types.h>
#endif
