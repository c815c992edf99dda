/* SPDX-License-Identifier: BSD-2-Clause */
/* A program of its own objects and libvorn.a alone, linked with
 * -z cet-report=error: started without the C library, whose start files
 * carry no CET marking here, it links only if libvorn's object has one. */
#include "vorn.h"

static void leave(long status)
{
	__asm__ volatile("syscall" : : "a"(60L), "D"(status) : "rcx", "r11", "memory");
	__builtin_unreachable();
}

/* The kernel starts it with the stack aligned for no call. */
__attribute__((force_align_arg_pointer)) void _start(void);
__attribute__((force_align_arg_pointer)) void _start(void)
{
	char out[8];
	int r = vornns_strnvisx(out, sizeof out, "\\\n", 2, STRNVISX_OCTAL);

	leave(r == 0 && out[0] == '\\' && out[1] == '\\' && out[2] == '\\' && out[3] == '0' &&
			      out[4] == '1' && out[5] == '2' && out[6] == '\0'
		      ? 0
		      : 1);
}
